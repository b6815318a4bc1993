// What tone and patch parameters do to the engine, for the upper and the lower tone's indexes.
#include "engine/ToneEngine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace cv9::dsp;

namespace {

// One parameter change and its expected effect. upperIndex is the upper tone's index, and the
// lower tone's index is derived from it. patch chooses applyPatchParameter over
// applyToneParameter. read extracts the value, which must be within tolerance of expected; a
// tolerance of 0 demands an exact match.
struct Row {
  int upperIndex;
  double normalized;
  bool patch;
  std::function<double(const ToneEngine&)> read;
  double expected;
  double tolerance;
};

// Every voice-level row reads voice 31.
double voiceField(const ToneEngine& e, const std::function<double(const Voice&)>& f) { return f(e.voice(31)); }

} // namespace

TEST(ToneParameters, AppliedValues)
{
  using V = const Voice&;
  // Wraps a Voice reader into a ToneEngine reader so that voice-level and engine-level rows share
  // the Row type.
  const auto voice = [](std::function<double(V)> f) { return [f](const ToneEngine& e) { return voiceField(e, f); }; };
  const Row rows[] = {
      {33, 1.0, false, voice([](V v) { return v.vcfEnvAmount(); }), 82.34, 1e-9},
      {33, 0.2, false, voice([](V v) { return v.vcfEnvAmount(); }), 16.816, 1e-9},
      {38, 0.0, false, voice([](V v) { return v.env1().attackMs(); }), 2.5312, 1e-9},
      {38, 0.0, false, voice([](V v) { return v.env1Filter().attackMs(); }), 2.0, 0.0},
      {38, 0.5, false, voice([](V v) { return v.env1Filter().attackMs(); }), 206.625 * 1.4 * 0.68, 1e-9},
      {39, 0.5, false, voice([](V v) { return v.env1().decayMs(); }), 388.8438, 1e-9},
      {44, 1.0, false, voice([](V v) { return v.env2Filter().attackMs(); }), 25318.0, 0.05},
      {45, 0.5, false, voice([](V v) { return v.env2().decayMs(); }), 388.8438 * 0.64, 1e-9},
      {46, 0.5, false, voice([](V v) { return v.env2().sustain(); }), 0.3125, 1e-12},
      {47, 1.0, false, voice([](V v) { return v.env2Filter().releaseMs(); }), 19191.2292 * 0.87, 1e-9},
      {48, 1.0, false, voice([](V v) { return v.env2().keyFollow(); }), 1.021178, 1e-12},
      {50, 1.0, false, [](const ToneEngine& e) { return e.lfo().rate(); }, 64.0, 1e-9},
      {50, 1.0, false, [](const ToneEngine& e) { return e.lfo().randomRate(); }, 124.449, 1e-9},
      {25, 1.0, false, voice([](V v) { return static_cast<double>(v.vco2Wave()); }), 4.0, 0.0},
      {25, 1.0, false, [](const ToneEngine& e) { return e.sharedNoiseNeeded() ? 1.0 : 0.0; }, 1.0, 0.0},
      {22, 0.0, false, voice([](V v) { return static_cast<double>(v.vco1Wave()); }), 0.0, 0.0},
      {21, 1.0, false, voice([](V v) { return v.vco1Base(); }), 1760.0, 1e-9},
      {55, 1.0, false, voice([](V v) { return v.pulseWidthBase(); }), 0.0, 1e-12},    // V 0
      {55, 0.5, false, voice([](V v) { return v.pulseWidthBase(); }), 0.2442, 1e-4},  // V 25
      {55, 0.95, false, voice([](V v) { return v.pulseWidthBase(); }), 0.014, 1e-12}, // V 2.5
      {55, 0.0, false, voice([](V v) { return v.pulseWidthBase(); }), 0.5, 1e-12},    // V 50: square
      {63, 0.3, false, voice([](V v) { return v.env2Filter().dynamicsTimeAmount(); }), 0.3, 1e-12},
      {64, 0.26, false, voice([](V v) { return v.env1().dynamicsLevelAmount(); }), 0.342, 1e-12},
      {65, 1.0, false, voice([](V v) { return v.env2().resetMode() ? 1.0 : 0.0; }), 0.0, 0.0},
      {7, 0.75, true, [](const ToneEngine& e) { return static_cast<double>(e.assignMode()); }, 3.0, 0.0},
      {7, 0.25, true, [](const ToneEngine& e) { return static_cast<double>(e.assignMode()); }, 1.0, 0.0},
      {8, 0.4, true, [](const ToneEngine& e) { return e.unisonDetune(); }, 0.4, 1e-12},
      {9, 0.5, true, [](const ToneEngine& e) { return static_cast<double>(e.holdMode()); }, 1.0, 0.0},
      {6, 1.0, true, voice([](V v) { return static_cast<double>(v.octaveShift()); }), 2.0, 0.0},
  };
  // Runs each row for the upper tone and then again at the lower tone's index, with the same
  // expected value.
  for (bool lower : {false, true}) {
    for (const Row& row : rows) {
      auto engine = std::make_unique<ToneEngine>();
      engine->prepare(48000.0);
      // Lower-tone index = upper index + 164 for patch parameters and + 49 for tone parameters.
      // For example, tone index 33 becomes 82 and patch index 7 becomes 171.
      const int offset = row.patch ? 164 : 49;
      const int index = lower ? row.upperIndex + offset : row.upperIndex;
      if (row.patch)
        engine->applyPatchParameter(index, row.upperIndex, row.normalized);
      else
        engine->applyToneParameter(index, row.upperIndex, row.normalized);
      // Only the row for index 21 starts a note, at 69, on voice 31 before the change takes
      // effect; its expected base of 1760 is read with that note sounding.
      if (row.upperIndex == 21)
        engine->voice(31).noteOn(69, 1.0, false);
      engine->renderSample(0.0); // posted changes take effect
      EXPECT_NEAR(row.read(*engine), row.expected, row.tolerance)
          << "index " << index << " at " << row.normalized << (lower ? " (lower)" : "");
    }
  }
}

// polyphonyFromChoice maps choice 0 to 8, 1 to 12 and 4 to 24, and out-of-range choices such as 7
// or -3 fall back to 8.
TEST(ToneParameters, ChoicesAndNoOps)
{
  EXPECT_EQ(polyphonyFromChoice(0.0), 8);
  EXPECT_EQ(polyphonyFromChoice(1.0), 12);
  EXPECT_EQ(polyphonyFromChoice(4.0), 24);
  EXPECT_EQ(polyphonyFromChoice(7.0), 8);
  EXPECT_EQ(polyphonyFromChoice(-3.0), 8);

  // Any wave other than Noise clears the shared-noise flag again.
  auto engine = std::make_unique<ToneEngine>();
  engine->prepare(48000.0);
  // Value 1.0 selects the wave that sets the shared-noise flag (compare the index-25 rows above);
  // 0.0 then selects Triangle.
  engine->applyToneParameter(25, 25, 1.0);
  engine->applyToneParameter(25, 25, 0.0);
  EXPECT_FALSE(engine->sharedNoiseNeeded());
  EXPECT_EQ(engine->voice(0).vco2Wave(), OscWaveform::Triangle);

  // Reserved (17 and 66) and unknown indexes change nothing.
  auto before = std::make_unique<ToneEngine>();
  before->prepare(48000.0);
  for (int index : {17, 66, 115, 500, -1}) {
    // 66 = 17 + 49 is reserved index 17 in its lower-tone form, so it is passed with an upper
    // index of 17. Each index is also tried as a patch parameter.
    engine->applyToneParameter(index, index == 66 ? 17 : index, 1.0);
    engine->applyPatchParameter(index, index, 1.0);
  }
  EXPECT_EQ(engine->voice(0).vcfEnvAmount(), before->voice(0).vcfEnvAmount());
  EXPECT_EQ(engine->polyphony(), before->polyphony());
  EXPECT_EQ(engine->assignMode(), before->assignMode());
}
