// What the plug-in tells the host from its ticks (run loop or shared thread): edits inside and
// outside a gesture, changes that started on the audio thread, and two instances side by side.
#include <cstdio>

#include "framework/vst3/Vst3HostNotifications.h"
#include "tests/framework/vst3/Vst3TestFixture.h"

namespace iplug::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

TEST(Vst3HostCalls, TicksRunOnTheHostRunLoopEvery20Ms)
{
  const int threadsBefore = ThreadCount();
  HostedPlugin h(SynthBinary());
  ASSERT_TRUE(h.plug.Ok());
  EXPECT_EQ(h.runLoop.TimerCount(), 1u);
  EXPECT_EQ(h.runLoop.LastInterval(), 20u);
  EXPECT_EQ(ThreadCount(), threadsBefore); // no thread of our own beside a run loop
}

TEST(Vst3HostCalls, EditsOutsideAGestureAreWrappedAndGesturesAreNot)
{
  HostedPlugin h(SynthBinary());
  ASSERT_EQ(h.plug.Setup(48000.0, 64, true), kResultOk);
  h.plug.Handler().Take();

  SendController(h.plug, 119); // "Mode" set outside a gesture on the next tick
  h.runLoop.FireTimers();
  EXPECT_EQ(h.plug.Handler().Take(), (std::vector<std::string>{"begin(1)", "perform(1,0.5000)", "end(1)"}));
  EXPECT_DOUBLE_EQ(h.plug.Controller()->getParamNormalized(kTestMode), 0.5);

  SendController(h.plug, 118); // a knob gesture on "Level"
  h.runLoop.FireTimers();
  EXPECT_EQ(h.plug.Handler().Take(), (std::vector<std::string>{"begin(0)", "perform(0,0.2500)", "end(0)"}));

  SendController(h.plug, 117); // every value re-sent, then one restart for all
  h.runLoop.FireTimers();
  const auto calls = h.plug.Handler().Take();
  ASSERT_EQ(calls.size(), 3u * kTestNumParams + 1u);
  EXPECT_EQ(calls[4], "perform(1,0.5000)");
  EXPECT_EQ(calls.back(), "restart(4)");
}

// Controller 114 in a block: "Cutoff" and "Gain" change on the next tick of the host's run loop
// as a change that started on the audio thread. The host learns them from the output parameter
// changes of its next block, once each, and hears nothing of them through its component handler,
// however many ticks follow; the editor's gesture of the same tick stays an edit on its thread.
TEST(Vst3HostCalls, ChangesFromTheAudioThreadLeaveThroughProcess)
{
  HostedPlugin h(SynthBinary());
  ASSERT_EQ(h.plug.Setup(48000.0, 64, true), kResultOk);
  h.plug.Handler().Take();
  TestParameterChanges changes;
  changes.Add(kMidiBase + 114, 0, 51 / 127.0);
  changes.Add(kMidiBase + 118, 0, 1.0);
  ASSERT_EQ(h.plug.Process(16, nullptr, &changes), kResultOk);
  h.runLoop.FireTimers();
  EXPECT_EQ(h.plug.Handler().Take(), (std::vector<std::string>{"begin(0)", "perform(0,0.2500)", "end(0)"}));

  for (int tick = 0; tick < 2 * Vst3HostNotifications::kQuietTicks; ++tick) {
    ASSERT_EQ(h.plug.Process(16), kResultOk);
    h.runLoop.FireTimers();
  }
  EXPECT_TRUE(h.plug.Handler().Take().empty());
  IEditController* controller = h.plug.Controller();
  const std::vector<std::pair<ParamID, double>> learned = {{kTestCutoff, controller->getParamNormalized(kTestCutoff)},
                                                           {kTestGain, controller->getParamNormalized(kTestGain)}};
  EXPECT_EQ(h.plug.TakeOutChangeLog(), learned);
  EXPECT_NEAR(learned[0].second, 51 / 127.0, 1e-3);

  // A state restored before the next block supersedes a change still waiting for it.
  const std::vector<std::uint8_t> state = h.plug.GetState();
  changes.Clear();
  changes.Add(kMidiBase + 114, 0, 1.0);
  ASSERT_EQ(h.plug.Process(16, nullptr, &changes), kResultOk);
  h.runLoop.FireTimers();
  ASSERT_EQ(h.plug.SetState(state), kResultOk);
  ASSERT_EQ(h.plug.Process(16), kResultOk);
  EXPECT_TRUE(h.plug.TakeOutChangeLog().empty());
  EXPECT_EQ(controller->getParamNormalized(kTestCutoff), learned[0].second);
}

// Hosts whose blocks do not take output parameter changes still learn such a change, as an edit
// on their own thread: one whose blocks pass no list on the next tick, one that stopped calling
// process once it has been quiet for kQuietTicks ticks; a list with room for one parameter takes
// the second value in the next block.
TEST(Vst3HostCalls, ChangesFromTheAudioThreadReachHostsThatTakeNoneFromProcess)
{
  struct Host {
    const char* name;
    bool blocks;      // the host keeps calling process
    bool offersList;  // its blocks pass an output list
    std::size_t room; // queues its list holds
    int ticksToEdits; // ticks after the change's until the host is told by edits (0: never)
  };
  const Host hosts[] = {
      {"blocks without an output list", true, false, 0, 1},
      {"no blocks", false, true, 0, Vst3HostNotifications::kQuietTicks},
      {"a list with room for one", true, true, 1, 0},
  };
  for (const Host& host : hosts) {
    SCOPED_TRACE(host.name);
    HostedPlugin h(SynthBinary());
    ASSERT_EQ(h.plug.Setup(48000.0, 64, true), kResultOk);
    TestParameterChanges changes;
    changes.Add(kMidiBase + 114, 0, 51 / 127.0);
    ASSERT_EQ(h.plug.Process(16, nullptr, &changes), kResultOk);
    h.runLoop.FireTimers(); // the change
    h.plug.Handler().Take();
    h.plug.TakeOutChangeLog();
    h.plug.OfferOutChanges(host.offersList);
    h.plug.OutChanges().SetCapacity(host.room > 0 ? host.room : 100);

    int ticks = 0;
    std::vector<std::string> calls;
    std::vector<std::pair<ParamID, double>> learned;
    while (calls.empty() && ticks < 2 * Vst3HostNotifications::kQuietTicks) {
      if (host.blocks) {
        ASSERT_EQ(h.plug.Process(16), kResultOk);
      }
      for (const auto& point : h.plug.TakeOutChangeLog())
        learned.push_back(point);
      h.runLoop.FireTimers();
      ++ticks;
      calls = h.plug.Handler().Take();
    }
    const double cutoff = h.plug.Controller()->getParamNormalized(kTestCutoff);
    const double gain = h.plug.Controller()->getParamNormalized(kTestGain);
    if (host.ticksToEdits > 0) {
      EXPECT_EQ(ticks, host.ticksToEdits);
      char perform[2][64];
      std::snprintf(perform[0], sizeof perform[0], "perform(2,%.4f)", cutoff);
      std::snprintf(perform[1], sizeof perform[1], "perform(3,%.4f)", gain);
      EXPECT_EQ(calls, (std::vector<std::string>{"begin(2)", perform[0], "end(2)", "begin(3)", perform[1], "end(3)"}));
      EXPECT_TRUE(learned.empty());
    } else {
      EXPECT_TRUE(calls.empty());
      EXPECT_EQ(learned, (std::vector<std::pair<ParamID, double>>{{kTestCutoff, cutoff}, {kTestGain, gain}}));
    }
    // Told once: nothing of it comes out of later blocks.
    h.plug.OfferOutChanges(true);
    ASSERT_EQ(h.plug.Process(16), kResultOk);
    EXPECT_TRUE(h.plug.TakeOutChangeLog().empty());
  }
}

TEST(Vst3HostCalls, TwoInstancesWorkSideBySide)
{
  LoadedBundle bundle(SynthBinary());
  TestRunLoop runLoop;
  TestHostContext context(&runLoop);
  PluginInstance a(bundle, &context);
  PluginInstance b(bundle, &context);
  ASSERT_TRUE(a.Ok() && b.Ok());
  ASSERT_EQ(a.Setup(48000.0, 64, true), kResultOk);
  ASSERT_EQ(b.Setup(44100.0, 64, false), kResultOk);
  TestParameterChanges changes;
  changes.Add(kTestLevel, 0, 0.1);
  TestEventList notes;
  notes.AddNoteOn(0, 0, 69, 1.0f);
  a.Process(64, &notes, &changes);
  b.Process(64, &notes);
  EXPECT_NEAR(Peak(a.Out()[0], 64), 0.1, 0.01);
  EXPECT_NEAR(Peak(b.Out()[0], 64), 0.5, 0.02);

  SendController(a, 119);
  runLoop.FireTimers();
  EXPECT_EQ(a.Handler().Take().size(), 3u);
  EXPECT_TRUE(b.Handler().Take().empty());
}

} // namespace
} // namespace iplug::test
