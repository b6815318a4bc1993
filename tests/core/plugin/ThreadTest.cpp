// The audio thread renders in real time (and automates an effect type, made by the plug-in's own
// thread) while the UI thread runs the idle tick, page changes, state restores and MIDI learn: run
// under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "params/ParamIndex.h"
#include "tests/core/plugin/CcMapTestSupport.h"

namespace cv9::test {
namespace {

using Host = PluginHost<Corvel9>;
using iplug::test::HostMidi;
using iplug::test::HostSysEx;

TEST(Corvel9Threads, AudioRunsWhileTheUiThreadWorks)
{
  Host host(48000.0, 64);
  host.SetRenderingOffline(false);
  ASSERT_NEAR(host.P().GetParam(FxTypeParam(3))->ToNormalized(10), 10 / 15.0, 1e-12); // type / 15
  host.OpenEditor();
  const std::vector<std::uint8_t> state = host.SaveState();
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};

  std::thread audio([&] {
    std::vector<HostMidi> notes{{0, 0x90, 60, 100}, {10, 0xB0, 31, 40}, {20, 0xB0, 7, 90}, {30, 0xE0, 0, 80}};
    std::vector<HostMidi> offs{{0, 0x80, 60, 0}};
    // Host automation of slot 3's type every eighth block: the plug-in's effect-memory thread makes
    // what it chooses.
    std::vector<iplug::test::HostAutomation> typePoint{{FxTypeParam(3), 0, 0.0}};
    const std::vector<iplug::test::HostAutomation> none;
    bool finite = true;
    while (!stop.load()) {
      const int b = blocks.load();
      typePoint[0].normalized = (b / 8 % 13) / 15.0;
      const auto& out = host.Process(64, b % 2 ? offs : notes, {}, b % 8 == 0 ? typePoint : none);
      finite = finite && std::isfinite(out[0][0]) && std::isfinite(out[1][63]);
      blocks.fetch_add(1);
    }
    EXPECT_TRUE(finite);
  });

  const int ui[] = {
      kParamMaster,   kParamBalance,      kParamKeyMode,     kParamOversampling, kUpperToneBase + kToneVcfCutoff,
      FxTypeParam(1), FxValueParam(1, 2), kParamPatchVolume, CcMapParam(3)};
  for (int round = 0; round < 60; ++round) {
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

TEST(Corvel9Threads, ControllersMoveParametersWhileTheUiThreadLearns)
{
  CcHost host(48000.0, 64);
  host.OpenEditor();
  host.P().SetActionCc(1, 21);
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};

  std::thread audio([&] {
    std::vector<HostMidi> midi;
    for (int i = 0; i < 16; ++i) {
      const auto v = static_cast<std::uint8_t>((i * 41) % 128);
      midi.push_back({i, 0xB0, 20, v});
      midi.push_back({i, 0xB0, 21, static_cast<std::uint8_t>(127 - v)});
    }
    while (!stop.load()) {
      host.Process(64, midi);
      blocks.fetch_add(1);
    }
  });

  const char* modes[] = {"jump", "pickup", "scaling"};
  for (int round = 0; round < 60; ++round) {
    host.P().UseKnobMode(modes[round % 3]);
    host.P().SetParamCc(kParamBalance, round % 2 ? 20 : 21);
    host.P().SetParamCc(FxValueParam(1, 2), 20);
    host.View().SetParam(FxTypeParam(1), (round % 5) / 12.0);
    if (round % 6 == 0) {
      host.P().Request(R"({"op":"setActive","active":true})");
      host.P().Request(R"({"op":"selectTarget","paramIdx":30})");
    } else if (round % 6 == 3)
      host.P().Request(R"({"op":"setActive","active":false})");
    host.Tick();
    if (round % 20 == 19)
      host.P().Request(R"({"op":"clearAll"})");
  }
  while (blocks.load() < 50)
    std::this_thread::yield();
  stop.store(true);
  audio.join();
  EXPECT_GE(blocks.load(), 50);
}

TEST(Corvel9Threads, HostSysExArrivesWhileTheIdleTickTakesIt)
{
  Host host(48000.0, 64);
  host.OpenEditor();
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    // A dump from the unit through the host's MIDI input: WSF and DATs, each to be acknowledged.
    std::vector<std::uint8_t> wsf = {0xF0, 0x41, 0x40, 0x00, 0x20, 'M', 'K', 'S', '-', '8', '0', 0x00, 0xF7};
    std::vector<std::uint8_t> dat(255, 0x00);
    dat[0] = 0xF0;
    dat[1] = 0x41;
    dat[2] = 0x42;
    dat[4] = 0x20;
    dat[254] = 0xF7;
    const std::vector<HostSysEx> sysEx{{0, wsf}, {8, dat}, {16, dat}};
    while (!stop.load()) {
      host.Process(64, {}, sysEx);
      blocks.fetch_add(1);
    }
  });
  while (blocks.load() < 50)
    host.Tick();
  for (int round = 0; round < 50; ++round)
    host.Tick();
  stop.store(true);
  audio.join();
  host.Tick();
  const auto log = host.LogMessages();
  EXPECT_EQ(std::count(log.begin(), log.end(), "HostSysExFallback: first sysex accepted from host MIDI in (13 bytes)"),
            1);
}

// Ducks asked for on the UI thread (page edits of an effect type) while the audio thread asks for
// its own (automation of a type): the duck only ever lowers the output. The input is a
// Nyquist-rate square of 0.5 through an empty rack at unit gain; the DC blocker passes it with a
// gain of 2 / (1 + c), about 1.0013, and 0.51 leaves room for its transients.
TEST(Corvel9Threads, DuckRequestsFromTwoThreadsNeverAmplify)
{
  Host host(44100.0, 64);
  for (int s = 0; s < kNumFxSlots; ++s)
    host.SetPlain(FxTypeParam(s), 0);
  host.SetPlain(kParamMaster, 0.0);
  for (int b = 0; b < 100; ++b) // the gain settles, the start-up duck ends
    host.Process(64);

  std::atomic<bool> stop{false};
  std::thread ui([&] {
    for (int i = 0; !stop.load(std::memory_order_relaxed); ++i)
      host.P().requestOutputDuck(i % 2 ? 0.02 : 0.004);
  });
  double worst = 0.0;
  double left[64];
  double right[64];
  for (int b = 0; b < 3000; ++b) {
    host.P().requestOutputDuck(b % 3 ? 0.01 : 0.001);
    for (int i = 0; i < 64; ++i)
      left[i] = right[i] = i % 2 ? 0.5 : -0.5;
    host.P().ProcessOutputStage(left, right, 64);
    for (int i = 0; i < 64; ++i)
      worst = std::max({worst, std::fabs(left[i]), std::fabs(right[i])});
  }
  stop.store(true);
  ui.join();
  EXPECT_LT(worst, 0.51);
}

} // namespace
} // namespace cv9::test
