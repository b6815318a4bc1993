// Memory running out inside a host call: the allocation hook fails the nth allocation of the
// call, for every n the call reaches (the whole state, its texts included, in getState and
// setState). No exception may reach the host (it would end it), the call
// answers a result (success when the plug-in got by, else kOutOfMemory or kInternalError, or
// kResultFalse from setState when the host's stream could not be read),
// whatever was half built is released (the sanitizer build checks for leaks), and the bundle
// still makes working instances afterwards.
#include <elf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "public.sdk/source/common/memorystream.h"
#include "tests/formats/vst3/Corvel9Vst3TestSupport.h"
#include "tests/support/AllocationHook.h"

namespace cv9::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// The walk over n stops at the first n the call no longer reaches. Beyond kDenseLimit only every
// kStride-th n is tried unless CV9_FAULT_SWEEP=full (each try builds an instance).
constexpr std::size_t kDenseLimit = 200;
constexpr std::size_t kStride = 53;

bool FullSweep()
{
  const char* v = std::getenv("CV9_FAULT_SWEEP");
  return v && std::string(v) == "full";
}

// One instance as far as a host has taken it before the call under test.
struct Instance {
  IComponent* component = nullptr;
  IAudioProcessor* processor = nullptr;
  bool initialized = false;
  bool active = false;

  ~Instance()
  {
    if (active)
      component->setActive(false);
    if (processor)
      processor->release();
    if (initialized)
      component->terminate();
    if (component)
      component->release();
  }
};

enum class Stage { kCreate, kInitialize, kSetupProcessing, kSetActive, kGetState, kSetState };

struct Fixture {
  iplug::test::TestSandbox sandbox;
  LoadedBundle bundle;
  TestHostContext context; // no run loop: initialize starts the shared tick thread
  std::vector<std::uint8_t> state;

  explicit Fixture(const std::string& binary) : bundle(binary)
  {
    PluginInstance source(bundle, &context);
    if (source.Ok() && source.Setup(48000.0, 64, true) == kResultOk)
      state = source.GetState();
  }

  tresult Create(Instance& in)
  {
    void* obj = nullptr;
    const tresult r = bundle.Factory()->createInstance(bundle.ClassId(), IComponent::iid, &obj);
    in.component = static_cast<IComponent*>(obj);
    return r;
  }

  static ProcessSetup Setup()
  {
    ProcessSetup setup{};
    setup.processMode = kRealtime;
    setup.symbolicSampleSize = kSample64;
    setup.maxSamplesPerBlock = 64;
    setup.sampleRate = 48000.0;
    return setup;
  }

  // Takes the instance through every stage before `stage` without failures, then runs `stage`.
  tresult Run(Instance& in, Stage stage, const std::function<void()>& arm)
  {
    const auto call = [&](Stage s, const std::function<tresult()>& f) {
      if (s == stage)
        arm();
      return f();
    };
    tresult r = call(Stage::kCreate, [&] { return Create(in); });
    if (stage == Stage::kCreate || r != kResultOk || !in.component)
      return r;
    r = call(Stage::kInitialize, [&] { return in.component->initialize(&context); });
    in.initialized = true;
    if (stage == Stage::kInitialize || r != kResultOk)
      return r;
    in.component->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&in.processor));
    ProcessSetup setup = Setup();
    r = call(Stage::kSetupProcessing, [&] { return in.processor->setupProcessing(setup); });
    if (stage == Stage::kSetupProcessing || r != kResultOk)
      return r;
    r = call(Stage::kSetActive, [&] { return in.component->setActive(true); });
    in.active = r == kResultOk;
    if (stage == Stage::kSetActive || r != kResultOk)
      return r;
    if (stage == Stage::kGetState) {
      MemoryStream out;
      return call(Stage::kGetState, [&] { return in.component->getState(&out); });
    }
    std::vector<std::uint8_t> copy = state;
    MemoryStream stream(copy.data(), static_cast<TSize>(copy.size()));
    return call(Stage::kSetState, [&] { return in.component->setState(&stream); });
  }
};

// A fresh instance of the bundle still plays: a note gives finite, audible output.
void ExpectAWorkingInstance(Fixture& f, bool fx)
{
  TestRunLoop runLoop;
  TestHostContext context(&runLoop);
  PluginInstance plug(f.bundle, &context);
  ASSERT_TRUE(plug.Ok());
  ASSERT_EQ(plug.Setup(48000.0, 64, true), kResultOk);
  iplug::test::TestEventList notes;
  notes.AddNoteOn(0, 0, 60, 1.0f);
  std::vector<std::vector<double>> input(2, std::vector<double>(64, 0.25));
  double peak = 0.0;
  for (int block = 0; block < 20; ++block) {
    ASSERT_EQ(plug.Process(64, block == 0 ? &notes : nullptr, nullptr, fx ? &input : nullptr), kResultOk);
    for (const auto& channel : plug.Out())
      for (double s : channel) {
        ASSERT_TRUE(std::isfinite(s));
        peak = std::max(peak, std::fabs(s));
      }
  }
  EXPECT_GT(peak, 1e-4);
}

TEST(Corvel9Vst3Faults, MemoryRunningOutInAnyHostCallIsAnsweredNotThrown)
{
  const bool full = FullSweep();
  for (const std::string& binary : {InstrumentBinary(), FxBinary()}) {
    SCOPED_TRACE(binary);
    Fixture f(binary);
    ASSERT_TRUE(f.bundle.Ok());
    ASSERT_FALSE(f.state.empty());
    const std::pair<Stage, const char*> stages[] = {{Stage::kCreate, "createInstance"},
                                                    {Stage::kInitialize, "initialize"},
                                                    {Stage::kSetupProcessing, "setupProcessing"},
                                                    {Stage::kSetActive, "setActive"},
                                                    {Stage::kGetState, "getState"},
                                                    {Stage::kSetState, "setState"}};
    for (const auto& [stage, name] : stages) {
      const std::size_t dense = full ? std::numeric_limits<std::size_t>::max() : kDenseLimit;
      const int failures = ForEachAllocationToFail(dense, kStride, [&](std::size_t n) {
        bool reached = false;
        tresult result = kResultOk;
        {
          Instance in;
          std::optional<cv9::test::ScopedAllocationFailure> failure;
          result = f.Run(in, stage, [&] { failure.emplace(n); });
          reached = failure && failure->Reached();
        }
        if (reached) {
          EXPECT_TRUE(result == kResultOk || result == kResultTrue || result == kResultFalse ||
                      result == kOutOfMemory || result == kInternalError)
              << name << " with allocation " << n << " failing answered " << result;
        }
        return reached;
      });
      // Activation makes effect memory only for the slots' types, and the default sound has every
      // slot Off: it may allocate nothing.
      if (stage != Stage::kSetActive) {
        EXPECT_GT(failures, 0) << name << " allocates nothing?";
      }
      RecordProperty(name, failures);
    }
    ExpectAWorkingInstance(f, binary == FxBinary());
  }
}

// The size of the module's own thread-local block (its PT_TLS segment; 0 without one).
std::uint64_t ThreadLocalBytes(const std::string& binary)
{
  std::ifstream in(binary, std::ios::binary);
  Elf64_Ehdr header{};
  if (!in.read(reinterpret_cast<char*>(&header), sizeof header))
    return ~std::uint64_t{0};
  std::uint64_t bytes = 0;
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr segment{};
    in.seekg(static_cast<std::streamoff>(header.e_phoff + static_cast<std::uint64_t>(i) * header.e_phentsize));
    if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment))
      return ~std::uint64_t{0};
    if (segment.p_type == PT_TLS)
      bytes += segment.p_memsz;
  }
  return bytes;
}

// A loaded library's thread-locals are allocated on each thread's first touch, by the C library,
// which ends the process when that allocation fails: on the host's audio thread or in any call.
// The module therefore keeps none.
TEST(Corvel9Vst3Faults, TheModuleKeepsNoThreadLocals)
{
  for (const std::string& binary : {InstrumentBinary(), FxBinary()})
    EXPECT_EQ(ThreadLocalBytes(binary), 0u) << binary;
}

} // namespace
} // namespace cv9::test
