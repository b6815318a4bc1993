// Audio processing on one thread while the UI thread moves parameters, posts MIDI, ticks the timer
// and saves state; run under ThreadSanitizer in CI.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "framework/testhost/HeadlessHost.h"
#include "tests/framework/testhost/TestPlug.h"

namespace iplug::test {
namespace {

TEST(HeadlessHostStress, AudioAndUIThreadsTogether)
{
  HeadlessHost<TestPlugVST3> host;
  host.Prepare(48000.0, 64);
  host.OpenEditor();

  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    int i = 0;
    while (!stop.load(std::memory_order_relaxed) || blocks.load() < 200) {
      // Level is also set from the page at the same time: both threads write one parameter.
      const HostAutomation points[] = {{kCutoff, 0, (i % 10) / 10.0}, {kLevel, 0, (i % 3) / 3.0}};
      const HostMidi midi[] = {{i % 64, 0x90, 60, 100}};
      const auto& out = host.Process(64, midi, {}, points);
      ASSERT_GE(out[0][63], 0.0);
      ASSERT_LE(out[0][63], 1.0);
      host.GetPlug().SendMidiMsgFromProcessor(IMidiMsg{0, 0x80, 60, 0});
      blocks.fetch_add(1);
      ++i;
    }
  });

  for (int i = 0; i < 300; ++i) {
    host.View().SetParam(kLevel, (i % 7) / 7.0);
    host.View().Midi(0xB0, 1, i % 128);
    host.Tick();
    if (i % 50 == 0) {
      EXPECT_FALSE(host.SaveState().empty());
    }
  }
  stop.store(true);
  audio.join();
  host.Tick();

  EXPECT_GE(blocks.load(), 200);
  EXPECT_FALSE(host.Page().OfKind("SPVFD").empty()) << "host automation echoed to the page";
  for (const auto& e : host.Page().Entries())
    EXPECT_TRUE(e.ok) << e.script;
}

} // namespace
} // namespace iplug::test
