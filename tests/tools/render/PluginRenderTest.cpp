// Renders through the plug-in class, measured on the audio: MIDI at its sample offsets, the slot
// parameters and the tempo reaching the rack (an arpeggiator, a synced delay), recorded audio
// through the effect-only edition; and the effects options.
#include "fx/dsp/EffectType.h"
#include "params/ParamIndex.h"
#include "io/WholeFile.h"
#include "tools/render/FxRenderOptions.h"
#include "tools/render/NoteScript.h"
#include "tools/render/PluginRenderer.h"
#include "tests/support/SourceTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace cv9::render {
namespace {

TEST(FxRenderOptions, ValuesAreChecked)
{
  struct Case {
    const char* text;
    bool ok;
  };
  for (const Case c :
       {Case{"1=4", true}, Case{"5=12", true}, Case{"0=4", false}, Case{"6=1", false}, Case{"1=13", false},
        Case{"1=-1", false}, Case{"1", false}, Case{"x=1", false}, Case{"1=4x", false}}) {
    FxRenderOptions options;
    std::string error;
    EXPECT_EQ(parseFxSlotType(c.text, options, error), c.ok) << c.text;
  }
  for (const Case c : {Case{"120", true}, Case{"87.5", true}, Case{"0", false}, Case{"1000", false}, Case{"nan", false},
                       Case{"", false}}) {
    FxRenderOptions options;
    std::string error;
    EXPECT_EQ(parseFxTempo(c.text, options, error), c.ok) << c.text;
  }
}

// Frames where the level (RMS over 5 ms windows) rises from below 10 % to above 30 % of the
// render's highest window level: the onsets of separate notes.
std::vector<long long> onsets(const std::vector<double>& x, double rate)
{
  const auto window = static_cast<std::size_t>(0.005 * rate);
  std::vector<double> level;
  for (std::size_t start = 0; start + window <= x.size(); start += window) {
    double sum = 0.0;
    for (std::size_t i = start; i < start + window; ++i)
      sum += x[i] * x[i];
    level.push_back(std::sqrt(sum / static_cast<double>(window)));
  }
  const double top = level.empty() ? 0.0 : *std::max_element(level.begin(), level.end());
  std::vector<long long> found;
  bool quiet = true;
  for (std::size_t w = 0; w < level.size(); ++w) {
    if (quiet && level[w] > 0.3 * top) {
      found.push_back(static_cast<long long>(w * window));
      quiet = false;
    } else if (!quiet && level[w] < 0.1 * top) {
      quiet = true;
    }
  }
  return found;
}

TEST(PluginRender, NotesStartAtTheirSampleOffsets)
{
  // Silence until the note, whatever block it falls in: the envelope starts from 0 at the note's
  // frame, so the first sound is one frame later.
  for (double time : {0.1, 0.30001, 0.4567}) {
    Performance p;
    addNote(p, time, 60, 1.0, 0.2);
    const StereoAudio out = renderInstrument(p, 0.6, RenderSetup{});
    const auto first = std::find_if(out.left.begin(), out.left.end(), [](double v) { return v != 0.0; });
    EXPECT_EQ(first - out.left.begin(), std::llround(time * 48000.0) + 1) << time;
  }
}

TEST(PluginRender, AnArpeggiatorSlotTurnsAHeldChordIntoSeveralOnsets)
{
  // A three-note chord held for two seconds: one onset as it is; with the arpeggiator in slot 1
  // (set through its "FX 1 Type" parameter) stepping "1/16" at half gate at the host's 120 BPM,
  // one onset per step while the chord is held.
  Performance chord;
  for (int note : {60, 64, 67})
    addNote(chord, 0.05, note, 0.9, 2.0);
  RenderSetup setup;
  // The filter open, ENV2 at once to full sustain and a short release: each step stands apart.
  setup.sets = {{29, 1.0}, {44, 0.0}, {46, 1.0}, {47, 0.1}};
  const StereoAudio plain = renderInstrument(chord, 2.0, setup);
  EXPECT_EQ(onsets(plain.left, 48000.0).size(), 1u);

  setup.slotTypes[0] = dsp::kFxArpeggiator;
  setup.sets.emplace_back(FxValueParam(0, 2), 3.0 / 11.0);          // rate "1/16"
  setup.sets.emplace_back(FxValueParam(0, 3), (0.5 - 0.05) / 0.95); // gate 50 %
  const StereoAudio arpeggiated = renderInstrument(chord, 2.0, setup);
  const auto steps = onsets(arpeggiated.left, 48000.0);
  // The first step with the chord, the others on the host's sixteenths (a 5 ms window of
  // detection either way): 0.05 s, then 0.125 s, 0.25 s, ... up to 1.875 s.
  ASSERT_EQ(steps.size(), 16u);
  EXPECT_NEAR(static_cast<double>(steps[0]), 2400.0, 480.0);
  for (std::size_t i = 1; i < steps.size(); ++i)
    EXPECT_NEAR(static_cast<double>(steps[i]), 6000.0 * static_cast<double>(i), 240.0) << "step " << i;
}

TEST(PluginRender, SyncedDelayFromSlotParametersEchoesAtTheTempo)
{
  // The effect-only edition with slot 2 a synced "1/4" Delay at full mix: at 90 BPM and 48 kHz an
  // impulse comes back 32000 samples later, at the level the bypassed slot lets it through with.
  RenderSetup setup;
  FxRenderOptions options;
  std::string error;
  ASSERT_TRUE(parseFxSlotType("2=4", options, error));
  ASSERT_TRUE(parseFxTempo("90", options, error));
  setup.slotTypes[1] = options.slotTypes[1];
  setup.tempo = options.tempo;
  setup.sets = {{FxValueParam(1, 0), 0.0},
                {FxValueParam(1, 1), 9.0 / 11.0},
                {FxValueParam(1, 4), 0.0},
                {FxValueParam(1, 6), 0.5},
                {FxValueParam(1, 7), 1.0}};
  StereoAudio input;
  input.sampleRate = 48000;
  input.left.assign(40000, 0.0);
  input.right.assign(40000, 0.0);
  input.left[2000] = input.right[2000] = 1.0; // after the start-up duck

  const StereoAudio echoed = renderEffects(input, setup);
  setup.sets.emplace_back(FxBypassParam(1), 1.0);
  const StereoAudio bypassed = renderEffects(input, setup);
  const double direct = bypassed.left[2000];
  EXPECT_GT(direct, 0.1);
  EXPECT_NEAR(echoed.left[34000], direct, 1e-9);
  EXPECT_NEAR(echoed.right[34000], direct, 1e-9);
  EXPECT_LT(std::fabs(echoed.left[2000]), 1e-9) << "full mix: no direct sound";
  EXPECT_LT(std::fabs(bypassed.left[34000]), 1e-3 * direct) << "bypassed: no echo";
}

TEST(PluginRender, TheDemoPhrasePeaksBetweenMinusSixAndMinusOneDbfs)
{
  // The run command's demo, rendered as it renders it (the default patch, its own length): loud
  // enough to hear, with headroom to full scale.
  std::string script, error;
  ASSERT_TRUE(ReadTextFile((cv9::test::SourceDir() / "tools/render/demo-notes.txt").string(), script));
  Performance demo;
  ASSERT_TRUE(parseNoteScript(script, demo, error)) << error;
  const StereoAudio out = renderInstrument(demo, defaultRenderSeconds(demo), RenderSetup{});
  double peak = 0.0;
  for (std::size_t i = 0; i < out.left.size(); ++i)
    peak = std::max({peak, std::fabs(out.left[i]), std::fabs(out.right[i])});
  const double db = 20.0 * std::log10(peak);
  EXPECT_GE(db, -6.0);
  EXPECT_LE(db, -1.0);
}

} // namespace
} // namespace cv9::render
