// The audio thread renders while the UI thread runs the idle tick, page changes and state
// restores: run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/params/ParamIndex.h"
#include "tests/core/plugin/PluginTestSupport.h"

namespace cv9::test {
namespace {

using Host = PluginHost<Corvel9>;
using iplug::test::HostMidi;

TEST(Corvel9Threads, AudioRunsWhileTheUiThreadWorks)
{
  Host host(48000.0, 64);
  host.OpenEditor();
  const std::vector<std::uint8_t> state = host.SaveState();
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};

  std::thread audio([&] {
    std::vector<HostMidi> notes{{0, 0x90, 60, 100}, {10, 0xB0, 31, 40}, {20, 0xB0, 7, 90}, {30, 0xE0, 0, 80}};
    std::vector<HostMidi> offs{{0, 0x80, 60, 0}};
    bool finite = true;
    while (!stop.load())
    {
      const auto& out = host.Process(64, blocks.load() % 2 ? offs : notes);
      finite = finite && std::isfinite(out[0][0]) && std::isfinite(out[1][63]);
      blocks.fetch_add(1);
    }
    EXPECT_TRUE(finite);
  });

  const int ui[] = {kParamMaster, kParamBalance, kParamKeyMode, kParamOversampling, kUpperToneBase + kToneVcfCutoff,
                    FxTypeParam(1), FxValueParam(1, 2), kParamPatchVolume, CcMapParam(3)};
  for (int round = 0; round < 60; ++round)
  {
    for (int idx : ui)
      host.View().SetParam(idx, (round % 7) / 6.0);
    host.Tick();
    if (round % 10 == 0)
      host.LoadState(state);
  }
  while (blocks.load() < 50)
    std::this_thread::yield();
  stop.store(true);
  audio.join();
  EXPECT_GE(blocks.load(), 50);
}

} // namespace
} // namespace cv9::test
