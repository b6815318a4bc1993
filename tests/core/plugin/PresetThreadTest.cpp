// The audio thread renders notes while the UI thread loads patches and tones and restores a
// snapshot: run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "presets/PatchDocument.h"
#include "tests/core/plugin/PresetTestSupport.h"

namespace cv9::test {
namespace {
using iplug::test::HostMidi;
using nlohmann::json;

TEST(PresetThreads, AudioRunsWhilePatchesAndTonesLoad)
{
  PresetHost<PresetCorvel9> host;
  for (int i = 0; i < 3; ++i)
    host.WritePatch("p" + std::to_string(i) + ".cvp",
                    BuildPatchDocument([i](int idx) { return std::fmod(0.17 * (idx + i), 1.0); }, "1.0.23"));
  host.Request(json{{"operation", "captureSnapshot"}});
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    const std::vector<HostMidi> notes{{0, 0x90, 60, 100}, {8, 0x90, 64, 90}};
    const std::vector<HostMidi> offs{{0, 0x80, 60, 0}, {8, 0x80, 64, 0}};
    bool finite = true;
    while (!stop.load()) {
      const auto& out = host.Process(64, blocks.load() % 3 ? notes : offs);
      finite = finite && std::isfinite(out[0][0]) && std::isfinite(out[1][63]);
      blocks.fetch_add(1);
    }
    EXPECT_TRUE(finite);
  });
  for (int round = 0; round < 12; ++round) {
    const std::string path = "p" + std::to_string(round % 3) + ".cvp";
    EXPECT_EQ(host.Reply({{"operation", "loadPatch"}, {"path", path}})["status"], "ok");
    EXPECT_EQ(host.Reply({{"operation", "loadTone"}, {"slot", "lower"}, {"path", path}})["status"], "ok");
    EXPECT_EQ(host.Reply({{"operation", "restoreSnapshot"}})["status"], "ok");
    host.Tick();
  }
  while (blocks.load() < 30)
    std::this_thread::yield();
  stop.store(true);
  audio.join();
}

} // namespace
} // namespace cv9::test
