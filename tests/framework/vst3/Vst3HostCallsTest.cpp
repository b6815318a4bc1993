// What the plug-in tells the host from its ticks (run loop or shared thread): edits inside and
// outside a gesture, and two instances side by side.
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
