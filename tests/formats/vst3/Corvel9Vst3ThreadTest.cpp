// A host calling process() on one thread while state and controller calls come from another, and
// the changes that start on the audio thread, which reach the host from its blocks, with or without
// a run loop (this program runs under ThreadSanitizer in CI).
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "params/ParamIndex.h"
#include "presets/PatchDocument.h"
#include "tests/core/plugin/StateValueBlock.h"
#include "tests/formats/vst3/Corvel9Vst3TestSupport.h"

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
