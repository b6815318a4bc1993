// The 20 ms timer tick: the processor's queued values and MIDI go to the page in the order they
// came, then OnIdle runs; the manual clock moves 20 ms per tick.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/testhost/HeadlessHost.h"
#include "tests/framework/testhost/TestPlug.h"

namespace iplug::test {
namespace {

using Host = HeadlessHost<TestPlugVST3>;

TEST(OnTimer, DrainsInOrderThenCallsOnIdle)
{
  Host host;
  host.Prepare(48000.0, 64);
  host.OpenEditor();
  auto& plug = host.GetPlug();
  plug.mPageLogSize = [&host] { return host.Page().Entries().size(); };
  host.Page().Clear();
  plug.ClearCalls();

  plug.SetParameterValueFromHost(kGain, 1.0, 0);
  plug.SetParameterValueFromHost(kLevel, 0.25, 5);
  plug.SetParameterValueFromHost(kMode, 0.5, 9);
  IMidiMsg note;
  note.mStatus = 0x90;
  note.mData1 = 60;
  note.mData2 = 100;
  ASSERT_TRUE(plug.SendMidiMsgFromProcessor(note));

  host.Tick();
  const auto& page = host.Page().Entries();
  ASSERT_EQ(page.size(), 4u);
  EXPECT_EQ(page[0].script, "SPVFD(3, 1.000000)");
  EXPECT_EQ(page[1].script, "SPVFD(0, 0.250000)");
  EXPECT_EQ(page[2].script, "SPVFD(1, 0.500000)");
  EXPECT_EQ(page[3].script, "SMMFD(144, 60, 100)");
  // OnIdle ran last, when all four were on the page.
  EXPECT_EQ(plug.Calls().back(), "OnIdle(page=4)");
}

TEST(OnTimer, FullEchoQueueDropsTheNewestValues)
{
  Host host;
  host.OpenEditor();
  auto& plug = host.GetPlug();
  host.Page().Clear();
  // Alternate two values so that no point equals the current one.
  const int pushes = IPlugAPIBase::kParamChangeFromProcessorCapacity + 10;
  for (int i = 0; i < pushes; ++i)
    plug.SetParameterValueFromHost(kLevel, (i % 2) ? 0.25 : 0.75, 0);
  EXPECT_DOUBLE_EQ(plug.GetParam(kLevel)->Value(), 0.25) << "the parameter itself keeps the last value";

  host.Tick();
  const auto echoes = host.Page().OfKind("SPVFD");
  ASSERT_EQ(echoes.size(), static_cast<std::size_t>(IPlugAPIBase::kParamChangeFromProcessorCapacity));
  EXPECT_DOUBLE_EQ(echoes.front().doubles[0], 0.75);
  EXPECT_DOUBLE_EQ(echoes.back().doubles[0], 0.25);
}

TEST(OnTimer, RunsWithoutAnEditorAndDropsTheEchoes)
{
  Host host;
  auto& plug = host.GetPlug();
  plug.SetParameterValueFromHost(kLevel, 0.9, 0);
  host.Tick();
  EXPECT_EQ(plug.Calls().back(), "OnIdle(page=0)");
  // Opening the editor later does not replay old echoes.
  host.OpenEditor();
  host.Page().Clear();
  host.Tick();
  EXPECT_TRUE(host.Page().OfKind("SPVFD").empty());
}

TEST(OnTimer, ClockAdvancesTwentyMillisecondsPerTick)
{
  Host host;
  auto& plug = host.GetPlug();
  auto idleCount = [&plug] {
    int n = 0;
    for (const auto& c : plug.Calls())
      n += c.rfind("OnIdle", 0) == 0 ? 1 : 0;
    return n;
  };
  const std::int64_t t0 = cv9::platform::SteadyMs();
  host.Tick(3);
  EXPECT_EQ(cv9::platform::SteadyMs() - t0, 60);
  EXPECT_EQ(idleCount(), 3);

  struct Step {
    int advanceMs;
    int ticksAfter;
  };
  // 50 ms: two ticks and 10 ms towards the next; 10 ms more completes it; 19 ms does not.
  const Step steps[] = {{50, 5}, {10, 6}, {19, 6}, {1, 7}};
  for (const Step& s : steps) {
    host.Advance(s.advanceMs);
    EXPECT_EQ(idleCount(), s.ticksAfter) << "after advancing " << s.advanceMs << " ms";
  }
  EXPECT_EQ(cv9::platform::SteadyMs() - t0, 60 + 80);
}

} // namespace
} // namespace iplug::test
