// A host calling process() on one thread while state and controller calls come from another (and
// never wait while the plug-in's own thread makes effects), an automated effect type heard though
// the host's run loop never runs, and the changes that start on the audio thread, which reach the
// host from its blocks, with or without a run loop (this program runs under ThreadSanitizer in CI).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "params/ParamIndex.h"
#include "presets/PatchDocument.h"
#include "tests/core/plugin/StateValueBlock.h"
#include "tests/formats/vst3/Corvel9Vst3TestSupport.h"
#include "tests/support/AllocationHook.h"

namespace cv9::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

TEST(Corvel9Vst3Threads, ProcessBesideStateAndControllerCalls)
{
  iplug::test::TestSandbox sandbox;
  LoadedBundle bundle(InstrumentBinary());
  ASSERT_TRUE(bundle.Ok()) << bundle.Error();
  TestHostContext noRunLoop; // the shared tick thread runs beside both
  PluginInstance plug(bundle, &noRunLoop);
  ASSERT_EQ(plug.Setup(48000.0, 128, false), kResultOk);
  const auto state = plug.GetState();

  std::atomic<bool> uiDone{false};
  std::thread audio([&] {
    iplug::test::TestEventList events;
    iplug::test::TestParameterChanges changes;
    for (int block = 0; block < 200 || !uiDone.load(); ++block) {
      events.Clear();
      changes.Clear();
      if (block % 16 == 0)
        events.AddNoteOn(0, 0, 48 + block % 24, 0.8f);
      if (block % 16 == 8)
        events.AddNoteOff(0, 0, 48 + (block - 8) % 24);
      changes.Add(5, 0, (block % 10) / 10.0);
      changes.Add(kMidiBase + 1, 0, (block % 128) / 127.0);
      plug.Process(128, &events, &changes);
    }
  });

  for (int i = 0; i < 40; ++i) {
    plug.SetState(state);
    plug.GetState();
    plug.Controller()->setParamNormalized(static_cast<ParamID>(i % kNumParams), 0.5);
    plug.Controller()->getParamNormalized(static_cast<ParamID>(i % kNumParams));
    ParameterInfo info{};
    plug.Controller()->getParameterInfo(i, info);
  }
  uiDone.store(true);
  audio.join();
  SUCCEED();
}

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A real-time host that offers a run loop and never runs it (its UI thread never ticks): an
// effect type automated in one of its blocks is still heard, made by the plug-in's own thread,
// within the bound of core/plugin/EffectMemoryThread.h (10 ms fade-out plus the making of one
// effect, a few ms). The test allows 250 ms, for sanitizer builds on a loaded machine; before, the
// type was never heard. The blocks run about as fast as real time; the instance whose type stays
// Off renders the same blocks, and the first block that differs is where the type is heard.
TEST(Corvel9Vst3Threads, AnAutomatedTypeIsHeardThoughTheHostsRunLoopNeverRuns)
{
  constexpr int kBlock = 64;
  for (int type : {10, 4, 1, 11}) { // Reverb, Delay, Synth Chorus, Pitch Chorus
    iplug::test::TestSandbox sandbox;
    LoadedBundle bundle(FxBinary());
    ASSERT_TRUE(bundle.Ok()) << bundle.Error();
    TestRunLoop neverRun;
    TestHostContext context(&neverRun);
    PluginInstance wet(bundle, &context);
    PluginInstance dry(bundle, &context);
    ASSERT_EQ(wet.Setup(48000.0, kBlock, true), kResultOk);
    ASSERT_EQ(dry.Setup(48000.0, kBlock, true), kResultOk);
    std::vector<std::vector<double>> input(2, std::vector<double>(kBlock));
    iplug::test::TestParameterChanges start;
    for (int s = 0; s < kNumFxSlots; ++s)
      start.Add(FxTypeParam(s), 0, 0.0);
    start.Add(FxValueParam(0, 7), 0, 1.0); // the Delay's and the Reverb's mix: all effect
    iplug::test::TestParameterChanges point;
    point.Add(FxTypeParam(0), 0, type / 15.0);
    constexpr int kPointBlock = 20;
    Clock::time_point pointTime{};
    double heardAfterMs = -1.0;
    for (int b = 0; b < 3000 && heardAfterMs < 0.0; ++b) {
      for (int i = 0; i < kBlock; ++i) {
        const double t = (b * kBlock + i) / 48000.0;
        input[0][static_cast<std::size_t>(i)] = input[1][static_cast<std::size_t>(i)] =
            0.4 * std::sin(2 * M_PI * 330 * t);
      }
      if (b == kPointBlock)
        pointTime = Clock::now();
      wet.Process(kBlock, nullptr, b == 0 ? &start : b == kPointBlock ? &point : nullptr, &input);
      dry.Process(kBlock, nullptr, b == 0 ? &start : nullptr, &input);
      if (wet.Out() != dry.Out()) {
        ASSERT_GE(b, kPointBlock) << type;
        heardAfterMs = MsSince(pointTime);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("type %d heard %.1f ms after its point\n", type, heardAfterMs);
    EXPECT_GE(heardAfterMs, 0.0) << type << ": never heard";
    EXPECT_LT(heardAfterMs, 250.0) << type;
    EXPECT_EQ(neverRun.TimerCount(), 2u) << "each instance took the offered run loop, which never runs";
  }
}

// While the audio thread switches every slot's type every 21 ms and memory is slow to come (every
// allocation of 64 KB or more off the test's thread waits 150 ms, as on a machine that pages), the
// controller and state calls of the host's thread take no longer than they do without: making an
// effect holds no lock they take. The bound, 50 ms, leaves room for sanitizer builds and a loaded
// machine; a call that waited for one effect's memory would take 150 ms or more.
TEST(Corvel9Vst3Threads, ControllerAndStateCallsWaitForNoEffectBeingMade)
{
  iplug::test::TestSandbox sandbox;
  LoadedBundle bundle(FxBinary());
  ASSERT_TRUE(bundle.Ok()) << bundle.Error();
  TestHostContext noRunLoop; // the plug-in's own tick thread runs the idle tick beside both
  PluginInstance plug(bundle, &noRunLoop);
  ASSERT_EQ(plug.Setup(48000.0, 128, false), kResultOk);
  const std::vector<std::uint8_t> state = plug.GetState();
  IEditController* controller = plug.Controller();

  ScopedSlowAllocations slow(64 * 1024, 150);
  std::atomic<bool> done{false};
  std::thread audio([&] {
    const int types[] = {10, 0, 4, 11, 1, 3, 6, 2};
    iplug::test::TestParameterChanges changes;
    for (int block = 0; !done.load(); ++block) {
      changes.Clear();
      if (block % 8 == 0)
        for (int s = 0; s < kNumFxSlots; ++s)
          changes.Add(FxTypeParam(s), 0, types[(block / 8 + s) % 8] / 15.0);
      plug.Process(128, nullptr, &changes);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });

  double worstControllerMs = 0.0, worstStateMs = 0.0;
  int calls = 0;
  const Clock::time_point begin = Clock::now();
  while ((calls < 100 || slow.Slowed() < 6) && MsSince(begin) < 20000.0) {
    const auto id = static_cast<ParamID>(calls % kNumParams);
    Clock::time_point t = Clock::now();
    controller->setParamNormalized(id, (calls % 10) / 10.0);
    controller->getParamNormalized(id);
    worstControllerMs = std::max(worstControllerMs, MsSince(t));
    t = Clock::now();
    if (calls % 10 == 0)
      plug.SetState(state);
    else
      plug.GetState();
    worstStateMs = std::max(worstStateMs, MsSince(t));
    ++calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  done.store(true);
  audio.join();
  std::printf("%d calls beside %zu slowed allocations: controller at most %.2f ms, state at most %.2f ms\n", calls,
              slow.Slowed(), worstControllerMs, worstStateMs);
  EXPECT_GE(slow.Slowed(), 6u) << "effects were made and freed meanwhile";
  EXPECT_LT(worstControllerMs, 50.0);
  EXPECT_LT(worstStateMs, 50.0);
}

void AppendText(std::vector<std::uint8_t>& b, const std::string& text)
{
  const auto n = static_cast<std::uint32_t>(text.size());
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  b.insert(b.end(), text.begin(), text.end());
}

// The changes that start on the audio thread and finish on a tick (controller 31, unmapped, sets
// "Bend Range"; an MKS-80 parameter message; a patch step by controller 21) reach the host as
// output parameter changes of its blocks, and none as an edit through its component handler, whose
// every call is on the host's thread: for a host without a run loop (the plug-in ticks on its own
// thread while the host's thread processes every 5 ms) and for one whose run loop ticks between
// its blocks on the same thread.
struct HostKind {
  const char* name;
  bool runLoop;
};

void PrintTo(const HostKind& kind, std::ostream* os) { *os << kind.name; }

class Corvel9Vst3AudioThreadChanges : public testing::TestWithParam<HostKind> {};

TEST_P(Corvel9Vst3AudioThreadChanges, ReachTheHostAsOutputParameterChanges)
{
  iplug::test::TestSandbox sandbox;
  const std::filesystem::path library = sandbox.Documents() / "Corvel-9";
  std::filesystem::create_directories(library);
  for (const auto& [name, tune] : {std::pair{"A.cvp", 0.1}, std::pair{"B.cvp", 0.2}})
    std::ofstream(library / name)
        << BuildPatchDocument([tune](int i) { return i == kParamTune ? tune : 0.5; }, "1.0.23").dump();

  LoadedBundle bundle(InstrumentBinary());
  ASSERT_TRUE(bundle.Ok()) << bundle.Error();
  TestRunLoop runLoop;
  TestHostContext context(GetParam().runLoop ? &runLoop : nullptr);
  PluginInstance plug(bundle, &context);
  ASSERT_EQ(plug.Setup(48000.0, 64, true), kResultOk);
  // The project's state: patch A is current, controller 21 steps to the next patch.
  std::vector<std::uint8_t> state = plug.GetState();
  state.resize(kStateValueBlockBytes);
  AppendText(state, R"({"patch":{"path":"A.cvp"}})");
  AppendText(state, "");
  AppendText(state, "");
  AppendText(state, R"({"ccActions":{"patchNext":21},"v":2})");
  ASSERT_EQ(plug.SetState(state), kResultOk);
  plug.Handler().Take();

  IEditController* controller = plug.Controller();
  std::vector<double> before(kNumParams);
  for (int p = 0; p < kNumParams; ++p)
    before[static_cast<std::size_t>(p)] = controller->getParamNormalized(static_cast<ParamID>(p));
  // What the host learned from output parameter changes, and its component handler's calls.
  std::map<ParamID, double> learned;
  std::vector<std::pair<std::string, std::thread::id>> calls;
  const auto takeHostsView = [&] {
    for (const auto& [id, value] : plug.TakeOutChangeLog())
      learned[id] = value;
    for (auto& call : plug.Handler().TakeWithThreads())
      calls.push_back(std::move(call));
  };
  // Blocks, each followed by a tick of the host's run loop or 5 ms for the plug-in's own ticks,
  // until the controller reports `done` (400 blocks at most).
  const auto processUntil = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 400 && !done(); ++i) {
      plug.Process(64);
      if (GetParam().runLoop)
        runLoop.FireTimers();
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      takeHostsView();
    }
    return done();
  };
  const auto moved = [&](int p) {
    return controller->getParamNormalized(static_cast<ParamID>(p)) != before[static_cast<std::size_t>(p)];
  };

  const int bendRange = kUpperPatchBase + kPatchBendRange;
  iplug::test::TestParameterChanges bend;
  bend.Add(kMidiBase + 31, 0, 50 / 127.0);
  iplug::test::TestEventList sysex;
  const std::vector<std::uint8_t> ipr = {0xF0, 0x41, 0x36, 0x00, 0x20, 0x20, 0x01,
                                         0x18, 0x40, 0x19, 0x7F, 0x02, 0x02, 0xF7};
  sysex.AddSysEx(0, ipr);
  ASSERT_EQ(plug.Process(64, &sysex, &bend), kResultOk);
  ASSERT_TRUE(processUntil([&] { return moved(bendRange) && moved(29) && moved(30) && moved(51); }));
  EXPECT_NEAR(controller->getParamNormalized(bendRange), 0.5, 1e-9);

  iplug::test::TestParameterChanges step;
  step.Add(kMidiBase + 21, 0, 1.0);
  ASSERT_EQ(plug.Process(64, nullptr, &step), kResultOk);
  ASSERT_TRUE(processUntil([&] { return std::fabs(controller->getParamNormalized(kParamTune) - 0.2) < 1e-9; }));
  // More blocks and ticks than a host that stopped processing would be given, then a call of the
  // host's on its own thread.
  processUntil([] { return false; });
  controller->getParamNormalized(0);
  takeHostsView();

  int changed = 0;
  for (int p = 0; p < kNumParams; ++p) {
    if (!moved(p))
      continue;
    ++changed;
    const double now = controller->getParamNormalized(static_cast<ParamID>(p));
    ASSERT_EQ(learned.count(static_cast<ParamID>(p)), 1u) << p;
    EXPECT_NEAR(learned[static_cast<ParamID>(p)], now, 1e-4) << p;
  }
  EXPECT_GE(changed, 5);
  for (const auto& [call, thread] : calls) {
    EXPECT_EQ(thread, std::this_thread::get_id()) << call;
    EXPECT_FALSE(call.starts_with("begin(") || call.starts_with("perform(") || call.starts_with("end(")) << call;
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, Corvel9Vst3AudioThreadChanges,
                         testing::Values(HostKind{"NoRunLoop", false}, HostKind{"RunLoop", true}),
                         [](const testing::TestParamInfo<HostKind>& info) { return std::string(info.param.name); });

} // namespace
} // namespace cv9::test
