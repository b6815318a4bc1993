// The real-time audio thread's entry points allocate nothing and take no lock: blocks with notes,
// controllers, pitch bend, pressure and SysEx, at every oversampling factor, across a change of
// the factor, with an arpeggiator in the chain, and across effect types chosen by automation. What
// an instance holds with every slot Off stays within its bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <pthread.h>

#include "params/ParamIndex.h"
#include "tests/core/plugin/CcMapTestSupport.h"
#include "tests/core/plugin/CountingHostBinding.h"
#include "tests/core/plugin/PluginTestSupport.h"
#include "tests/support/AllocationHook.h"

#if !defined(__SANITIZE_THREAD__)
// Counts the mutex locks of the current thread while a scope asks for it. The C library's own
// entry point does the locking, so this wraps every std::mutex and pthread lock in the program.
namespace {
thread_local bool tCountLocks = false;
thread_local std::size_t tLocks = 0;
} // namespace
extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
  using LockFn = int (*)(pthread_mutex_t*);
  static const LockFn real = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
  if (tCountLocks)
    ++tLocks;
  return real(mutex);
}
#define CV9_COUNT_LOCKS 1
#endif

namespace cv9::test {
namespace {

class ScopedLockCounter {
public:
#ifdef CV9_COUNT_LOCKS
  ScopedLockCounter() : mStart(tLocks) { tCountLocks = true; }
  ~ScopedLockCounter() { tCountLocks = false; }
  std::size_t Locks() const { return tLocks - mStart; }

private:
  std::size_t mStart;
#else
  std::size_t Locks() const { return 0; }
#endif
};

#ifdef CV9_COUNT_LOCKS
TEST(Corvel9Allocation, LockCounterSeesAMutex)
{
  std::mutex m;
  ScopedLockCounter counter;
  {
    std::lock_guard<std::mutex> lock(m);
  }
  EXPECT_EQ(counter.Locks(), 1u);
}
#endif

using Host = PluginHost<Corvel9>;
using iplug::test::HostMidi;
using iplug::test::HostSysEx;

TEST(Corvel9Allocation, AudioPathAllocatesNothingAndTakesNoLock)
{
  struct Case {
    double oversampling;
    int slotType;
    int keyMode;
  } cases[] = {{0, 0, 0}, {1, 1, 3}, {2, 4, 2}, {0, 12, 1}, {2, 12, 3}};
  // Built before counting: the host copies nothing while it runs a block.
  std::vector<HostMidi> midi;
  for (int i = 0; i < 48; ++i)
    midi.push_back({i * 5, static_cast<std::uint8_t>(0x90 | (i % 3)), static_cast<std::uint8_t>(36 + i), 100});
  midi.push_back({3, 0xB0, 1, 90});
  midi.push_back({4, 0xB0, 7, 100});
  midi.push_back({5, 0xB0, 31, 60});
  midi.push_back({6, 0xB0, 64, 127});
  midi.push_back({7, 0xE0, 10, 70});
  midi.push_back({8, 0xD0, 40, 0});
  midi.push_back({9, 0xC0, 3, 0});
  midi.push_back({200, 0xB0, 123, 0});
  std::vector<HostMidi> offs;
  for (int i = 0; i < 48; ++i)
    offs.push_back({i, 0x80, static_cast<std::uint8_t>(36 + i), 0});
  // The longest message the host SysEx ring takes.
  std::vector<std::uint8_t> sysExBytes(Corvel9Core::kMaxHostSysExBytes, 0x11);
  sysExBytes.front() = 0xF0;
  sysExBytes.back() = 0xF7;
  const std::vector<HostSysEx> sysEx{{2, sysExBytes}};

  for (const Case& c : cases) {
    Host host(48000.0, 256);
    host.SetRenderingOffline(false);
    host.SetPlain(kParamOversampling, c.oversampling);
    host.SetPlain(FxTypeParam(2), c.slotType);
    host.SetPlain(kParamKeyMode, c.keyMode);
    host.SetTimeInfo(128.0, 0.0, true);
    host.Process(256); // takes the posted changes
    CountingHostBinding binding;
    host.P().SetHostBinding(&binding);
    std::size_t allocations = 0;
    std::size_t locks = 0;
    for (int b = 0; b < 6; ++b) {
      // Half way, the oversampling factor changes: the audio thread takes it at the next block.
      if (b == 3)
        host.SetPlain(kParamOversampling, c.oversampling == 2 ? 0 : c.oversampling + 1);
      ScopedAllocationCounter counter;
      ScopedLockCounter lockCounter;
      host.Process(256, midi, sysEx);
      host.Process(256);
      host.Process(256, offs);
      allocations += counter.Allocations();
      locks += lockCounter.Locks();
    }
    EXPECT_NE(host.P().Oversampling(), 1 << static_cast<int>(c.oversampling)) << "the factor changed in the window";
    host.P().SetHostBinding(&host.Binding());
    EXPECT_EQ(allocations, 0u) << c.oversampling << "/" << c.slotType;
    EXPECT_EQ(locks, 0u) << c.oversampling << "/" << c.slotType;
    EXPECT_EQ(binding.midiOut, 6 * static_cast<int>(midi.size() + offs.size()));
  }
}

TEST(Corvel9Allocation, CcMappingAllocatesNothingAndTakesNoLock)
{
  // Every knob mode, a shared controller, a slot knob, an action, and learn capturing.
  std::vector<HostMidi> midi;
  for (int i = 0; i < 64; ++i) {
    const auto v = static_cast<std::uint8_t>((i * 37) % 128);
    midi.push_back({i, 0xB0, 20, v});
    midi.push_back({i, 0xB0, 21, static_cast<std::uint8_t>(127 - v)});
  }
  for (const char* mode : {"jump", "pickup", "scaling"}) {
    for (bool learn : {false, true}) {
      CcHost host(48000.0, 256);
      host.SetRenderingOffline(false);
      host.SetPlain(FxTypeParam(0), 3);
      host.P().UseKnobMode(mode);
      host.P().SetParamCc(kParamDynamicsSens, 20);
      host.P().SetParamCc(kParamBalance, 20);
      host.P().SetParamCc(FxValueParam(0, 2), 21);
      host.P().SetParamCc(kUpperToneBase + kToneVcfCutoff, 21);
      host.P().SetActionCc(1, 21);
      if (learn) {
        host.P().Request(R"({"op":"setActive","active":true})");
        host.P().Request(R"({"op":"selectTarget","paramIdx":40})");
      }
      host.Process(256);
      CountingHostBinding binding;
      host.P().SetHostBinding(&binding);
      std::size_t allocations = 0;
      std::size_t locks = 0;
      {
        ScopedAllocationCounter counter;
        ScopedLockCounter lockCounter;
        for (int b = 0; b < 4; ++b)
          host.Process(256, midi);
        allocations = counter.Allocations();
        locks = lockCounter.Locks();
      }
      host.P().SetHostBinding(&host.Binding());
      EXPECT_EQ(allocations, 0u) << mode << (learn ? " learning" : "");
      EXPECT_EQ(locks, 0u) << mode << (learn ? " learning" : "");
    }
  }
}

TEST(Corvel9Allocation, AutomatedTypeSwitchesAllocateNothingAndNeedNoTick)
{
  // Real time: host automation chooses each type in turn (the audio thread) and no idle tick ever
  // runs; the plug-in's own thread makes the chosen type's memory. Between blocks the test waits
  // (at most 2 s) while the slot waits for it.
  constexpr int kBlock = 64;
  Host host(48000.0, kBlock);
  host.SetRenderingOffline(false);
  for (int s = 0; s < kNumFxSlots; ++s)
    host.SetPlain(FxTypeParam(s), 0);
  host.Process(kBlock);
  dsp::FxSlot* slot = host.P().Rack().slot(3);
  const iplug::IParam* typeParam = host.P().GetParam(FxTypeParam(3));
  std::size_t allocations = 0, locks = 0;
  for (int type : {10, 4, 12, 11, 1, 0, 6, 3, 10, 2, 0}) {
    const std::vector<iplug::test::HostAutomation> point{{FxTypeParam(3), 0, typeParam->ToNormalized(type)}};
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0;
         b < 40 || (slot->waitingForInstance() && std::chrono::steady_clock::now() - start < std::chrono::seconds(2));
         ++b) {
      {
        ScopedAllocationCounter counter;
        ScopedLockCounter lockCounter;
        if (b == 0)
          host.Process(kBlock, {}, {}, point);
        else
          host.Process(kBlock);
        allocations += counter.Allocations();
        locks += lockCounter.Locks();
      }
      if (slot->waitingForInstance())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(slot->waitingForInstance()) << type;
    EXPECT_EQ(slot->active(), slot->effectForType(type)) << type << ": the chosen type runs";
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(locks, 0u);
}

TEST(Corvel9Allocation, AnInstanceWithEverySlotOffHoldsLittleHeap)
{
  const std::size_t before = LiveHeapBytes();
  {
    Host host(48000.0, 256);
    for (int s = 0; s < kNumFxSlots; ++s)
      host.SetPlain(FxTypeParam(s), 0);
    host.Process(256);
    host.Process(256);
    host.Tick();
    const double mb = static_cast<double>(LiveHeapBytes() - before) / (1 << 20);
    std::printf("heap of an instance with every slot Off: %.2f MB\n", mb);
    EXPECT_LT(mb, 4.0);
  }
}

} // namespace
} // namespace cv9::test
