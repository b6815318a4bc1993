// The headless host: delivery order through the real block driver, the manual clock, the state
// round trip, the sandbox, the fake page end to end, and rendering with level measurements.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/testhost/AudioMeasure.h"
#include "framework/testhost/HeadlessHost.h"
#include "tests/framework/testhost/TestPlug.h"

namespace iplug::test {
namespace {

using Host = HeadlessHost<TestPlugVST3>;

// Prepare records a parameter reset first, then activation, then the reset carrying rate and block
// size last; the host name passed in the options is what the plug-in later reports as its host.
TEST(HeadlessHost, PrepareInitializesThenResets)
{
  HeadlessHostOptions options;
  options.hostName = "Bitwig Studio";
  Host host(options);
  host.Prepare(96000.0, 128);
  // Calls returns a copy taken under the plug-in's mutex, so indexing it cannot race later
  // records.
  const auto calls = host.GetPlug().Calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front(), "OnParamReset(kReset)");
  // The size check above guarantees at least three entries, so size() - 2 is the entry just before
  // the last.
  EXPECT_EQ(calls[calls.size() - 2], "OnActivate(1)");
  EXPECT_EQ(calls.back(), "OnReset(96000,128)");
  EXPECT_EQ(host.GetPlug().GetHost(), kHostBitwig);
}

// Editor MIDI sent before a block is held and delivered at offset 0 ahead of the host's events.
TEST(HeadlessHost, EditorMidiThenHostMidiByOffsetThenBlock)
{
  Host host;
  host.Prepare(48000.0, 64);
  host.OpenEditor();
  host.View().Midi(0xB0, 1, 10);
  // Clearing here drops the editor's opening records, yet the editor MIDI still shows below, so it
  // was queued rather than delivered at once.
  host.GetPlug().ClearCalls();

  // Host events arrive unsorted. Expected order: offset 2, then 10, then 30. Events sharing an
  // offset keep their given order, so 90 precedes E0 at offset 2, and note-on 62 precedes note-off
  // 60 at offset 30.
  const HostMidi midi[] = {{30, 0x90, 62, 80}, {2, 0x90, 60, 80}, {30, 0x80, 60, 0}, {2, 0xE0, 0, 70}};
  // The SysEx at offset 10 is interleaved with the MIDI by offset and reported by its three-byte
  // size.
  const HostSysEx sysEx[] = {{10, {0xF0, 0x7E, 0xF7}}};
  const auto& out = host.Process(48, midi, sysEx);

  const std::vector<std::string> expected = {"Midi(0,B0,1,10)",   "Midi(2,90,60,80)", "Midi(2,E0,0,70)", "SysEx(10,3)",
                                             "Midi(30,90,62,80)", "Midi(30,80,60,0)", "ProcessBlock(48)"};
  // ProcessBlock is recorded only after every event of the block has been delivered.
  EXPECT_EQ(host.GetPlug().Calls(), expected);
  ASSERT_EQ(out.size(), 2u);
  // 0.5 is Level's default, which TestPlug writes into every output channel.
  EXPECT_DOUBLE_EQ(out[1][47], 0.5);
}

TEST(HeadlessHost, EffectInputsArriveWithMissingChannelsAsNull)
{
  // The effect edition takes a mono input as a null second channel.
  class InputPlug : public TestPlugVST3 {
  public:
    // TestConfig(false) builds the effect edition, with 2-2 channels and no MIDI.
    explicit InputPlug(const InstanceInfo& info) : TestPlugVST3(info, TestConfig(false)) {}
    void ProcessBlock(sample** inputs, sample** outputs, int nFrames) override
    {
      for (int i = 0; i < nFrames; ++i) {
        // A null input channel is marked by writing -1.0 instead of reading it.
        outputs[0][i] = inputs[0] ? inputs[0][i] : -1.0;
        outputs[1][i] = inputs[1] ? inputs[1][i] : -1.0;
      }
    }
  };
  HeadlessHost<InputPlug> host;
  host.Prepare(48000.0, 8);
  std::vector<sample> left(8, 0.25);
  // The empty span stands for a channel the host does not supply, and reaches the plug-in as a
  // null pointer.
  const std::span<sample> inputs[] = {left, {}};
  const auto& out = host.Process(8, {}, {}, {}, inputs);
  EXPECT_DOUBLE_EQ(out[0][7], 0.25);
  EXPECT_DOUBLE_EQ(out[1][7], -1.0);
}

TEST(HeadlessHost, RenderJoinsBlocksWithoutGapsOrRepeats)
{
  // Each output sample is its frame number since activation, so a dropped, repeated or zeroed
  // block shows as a break in the ramp.
  class RampPlug : public TestPlugVST3 {
  public:
    explicit RampPlug(const InstanceInfo& info) : TestPlugVST3(info) {}
    void ProcessBlock(sample**, sample** outputs, int nFrames) override
    {
      // mFrame survives across blocks and renders, so the ramp keeps counting from activation.
      for (int i = 0; i < nFrames; ++i, ++mFrame) {
        outputs[0][i] = static_cast<double>(mFrame);
        outputs[1][i] = -static_cast<double>(mFrame);
      }
    }

  private:
    long mFrame = 0;
  };
  HeadlessHost<RampPlug> host;
  // Without Prepare there is no block size or channel set, so Render returns no channels at all.
  EXPECT_TRUE(host.Render(1.0).empty()) << "nothing renders before Prepare";
  host.Prepare(1000.0, 64);
  // 0.2505 s at 1 kHz rounds to 251 frames: three full blocks and a short one.
  const auto rendered = host.Render(0.2505);
  ASSERT_EQ(rendered.size(), 2u);
  ASSERT_EQ(rendered[0].size(), 251u);
  ASSERT_EQ(rendered[1].size(), 251u);
  for (std::size_t i = 0; i < 251; ++i) {
    ASSERT_EQ(rendered[0][i], static_cast<double>(i)) << "frame " << i;
    ASSERT_EQ(rendered[1][i], -static_cast<double>(i)) << "frame " << i;
  }
  // A zero-length render still returns the channels, each with no frames.
  EXPECT_EQ(host.Render(0.0)[0].size(), 0u);
  // 0.001 s at 1 kHz is one frame, and it carries 251, the frame right after the previous render.
  EXPECT_EQ(host.Render(0.001)[0].front(), 251.0) << "the next render continues the stream";
}

TEST(AudioMeasure, PeakAndRms)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<sample> samples;
    double peak, rms;
  };
  // The empty case expects 0 for both measures rather than a division by zero.
  const Case cases[] = {
      {{}, 0.0, 0.0},
      {{0.0, 0.0}, 0.0, 0.0},
      {{0.5, -0.75, 0.25}, 0.75, std::sqrt((0.25 + 0.5625 + 0.0625) / 3.0)},
      {{-1.0, 1.0, -1.0, 1.0}, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Peak(c.samples), c.peak);
    EXPECT_DOUBLE_EQ(Rms(c.samples), c.rms);
  }
  // A NaN anywhere, even after a larger sample, must not pass for a level.
  const std::vector<sample> broken = {2.0, nan, 0.1};
  EXPECT_TRUE(std::isnan(Peak(broken)));
  EXPECT_TRUE(std::isnan(Rms(broken)));

  // A full-scale sine over whole periods: peak 1, RMS 1/sqrt(2) (tolerance: sampled, not analytic).
  std::vector<sample> sine(4800);
  // 100 Hz at 48 kHz is 480 samples per period, so 4800 samples hold exactly ten periods.
  for (std::size_t i = 0; i < sine.size(); ++i)
    sine[i] = std::sin(2.0 * std::numbers::pi * 100.0 * static_cast<double>(i) / 48000.0);
  EXPECT_NEAR(Peak(sine), 1.0, 1e-9);
  EXPECT_NEAR(Rms(sine), std::sqrt(0.5), 1e-9);
}

TEST(HeadlessHost, TimeInfoReachesTheProcessorAndTheUIThread)
{
  Host host;
  // SetTimeInfo works before Prepare, and GetTempo answers from it as well as GetTimeInfo.
  host.SetTimeInfo(132.5, 17.25, true);
  const ITimeInfo info = host.GetPlug().GetTimeInfo();
  EXPECT_DOUBLE_EQ(info.mTempo, 132.5);
  EXPECT_DOUBLE_EQ(info.mPPQPos, 17.25);
  EXPECT_TRUE(info.mTransportIsRunning);
  EXPECT_DOUBLE_EQ(host.GetPlug().GetTempo(), 132.5);
  // A fresh temporary host with no time info set reports 120.
  EXPECT_DOUBLE_EQ(Host().GetPlug().GetTempo(), 120.0) << "default before any block";
}

TEST(HeadlessHost, TickAdvancesTheClockAndRunsTheTimer)
{
  Host host;
  // SteadyMs reads the host's manual clock, which starts at a fixed value and moves only on Tick.
  const std::int64_t t0 = cv9::platform::SteadyMs();
  EXPECT_EQ(t0, kHeadlessClockStartMs);
  host.Tick();
  EXPECT_EQ(cv9::platform::SteadyMs(), t0 + 20);
  // The editor is closed here, so OnIdle records a page size of 0.
  EXPECT_EQ(host.GetPlug().Calls().back(), "OnIdle(page=0)");
}

TEST(HeadlessHost, StateRoundTrip)
{
  std::vector<std::uint8_t> saved;
  {
    Host host;
    host.OpenEditor();
    host.View().SetParam(kLevel, 0.42);
    host.View().SetParam(kMode, 1.0);
    host.View().SetParam(kCutoff, 0.25);
    // Gain is set through the host path, so the state covers values that did not come from the
    // page.
    host.GetPlug().SetParameterValueFromHost(kGain, 0.75, 0);
    saved = host.SaveState();
    ASSERT_FALSE(saved.empty());
  }
  Host restored;
  restored.OpenEditor();
  // The page log is cleared so only what LoadState produces is left to inspect.
  restored.Page().Clear();
  // LoadState answers the bytes consumed, which here is the whole chunk.
  EXPECT_EQ(restored.LoadState(saved), static_cast<int>(saved.size()));
  const auto& plug = restored.GetPlug();
  EXPECT_DOUBLE_EQ(plug.GetParam(kLevel)->Value(), 0.42);
  // Normalized 1.0 on a three-value enum is the last index, 2.
  EXPECT_DOUBLE_EQ(plug.GetParam(kMode)->Value(), 2.0);
  // Cutoff is linear: 20 + 0.25 × (20000 − 20) = 5015.
  EXPECT_DOUBLE_EQ(plug.GetParam(kCutoff)->Value(), 5015.0);
  // Gain runs from −60 to 12 dB: −60 + 0.75 × 72 = −6.
  EXPECT_DOUBLE_EQ(plug.GetParam(kGain)->Value(), -6.0);
  // Saving right after the restore must reproduce the same bytes.
  EXPECT_EQ(restored.SaveState(), saved);
  EXPECT_EQ(restored.Binding().Count(RecordingBinding::EKind::kInform), 0) << "a restore informs nobody";

  // A truncated chunk: the plug-in's own answer comes back.
  saved.resize(saved.size() - 1);
  // With one byte missing, the last double fails to read, so ReadTestPlugState returns −1 before
  // setting any parameter.
  EXPECT_EQ(restored.LoadState(saved), -1);
}

TEST(HeadlessHost, SandboxIsInPlaceBeforeConstructionAndGoneAfter)
{
  // The variable is captured before the host exists, so its restoration can be checked afterwards.
  const char* before = std::getenv("XDG_CONFIG_HOME");
  const std::string previous = before ? before : "<unset>";
  std::filesystem::path root;
  bool seededFileSeen = false;
  {
    HeadlessHostOptions options;
    // The seed runs before the plug-in is constructed, which is why its file is already visible at
    // construction.
    options.seed = [](const TestSandbox& sandbox) {
      std::filesystem::create_directories(sandbox.ConfigHome() / "Test");
      std::ofstream(sandbox.ConfigHome() / "Test" / "preferences.json") << "{}";
    };
    Host host(options);
    root = host.Sandbox().Root();
    EXPECT_EQ(host.GetPlug().ConfigHomeAtConstruction(), host.Sandbox().ConfigHome().string());
    seededFileSeen = std::filesystem::exists(std::filesystem::path(host.GetPlug().ConfigHomeAtConstruction()) / "Test" /
                                             "preferences.json");
    // rfind(root, 0) == 0 is a prefix test: every listed variable must lie under the sandbox root.
    for (const char* var :
         {"TEMP", "TMP", "TMPDIR", "HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"}) {
      const char* value = std::getenv(var);
      ASSERT_NE(value, nullptr) << var;
      EXPECT_EQ(std::string(value).rfind(root.string(), 0), 0u) << var << " points outside the sandbox";
    }
  }
  EXPECT_TRUE(seededFileSeen);
  // Destroying the host removes the sandbox directory and puts XDG_CONFIG_HOME back.
  EXPECT_FALSE(std::filesystem::exists(root));
  const char* after = std::getenv("XDG_CONFIG_HOME");
  EXPECT_EQ(after ? std::string(after) : std::string("<unset>"), previous);
}

TEST(HeadlessHost, EditorOpensLoadsAndCloses)
{
  Host host;
  void* handle = host.OpenEditor();
  EXPECT_NE(handle, nullptr);
  // Opening the editor runs the init function, which loads the plug-in's HTML exactly once.
  ASSERT_EQ(host.View().Loads().size(), 1u);
  EXPECT_EQ(host.View().Loads()[0].text, "<html>test</html>");
  EXPECT_EQ(host.Page().Messages(-1).size(), 1u);
  EXPECT_EQ(host.View().Parent(), &host.Parent());
  // With no parent given, the host builds one sized to the editor's own width and height.
  EXPECT_EQ(host.Parent().width, host.GetPlug().GetEditorWidth()) << "the default parent fits the editor";
  EXPECT_EQ(host.Parent().height, host.GetPlug().GetEditorHeight());
  // 500 × 350 lies within the configured 200..800 by 150..600, so the view takes the new size as
  // given.
  host.ResizeParent(500, 350);
  EXPECT_EQ(host.View().LastBounds().width, 500.f);
  EXPECT_EQ(host.Parent().width, 500);
  EXPECT_EQ(host.Parent().height, 350);
  host.CloseEditor();
  EXPECT_FALSE(host.View().IsOpen());
  // SetParam reports failure when no page is open.
  EXPECT_FALSE(host.View().SetParam(kLevel, 0.1)) << "no page while the editor is closed";

  // A given parent is what the plug-in's window handle points at.
  host.OpenEditor(FakeParent{1280, 900, 1.5});
  // The handle passed to the view is the FakeParent itself, so it can be cast back and read.
  const auto* parent = static_cast<const FakeParent*>(host.View().Parent());
  EXPECT_EQ(parent->width, 1280);
  EXPECT_EQ(parent->height, 900);
  EXPECT_EQ(parent->dpi, 1.5);
}

} // namespace
} // namespace iplug::test
