// The voices rendered in vector lanes (four and eight wide) against the plain voice loop: the same
// samples bit for bit on random note and parameter scripts at 1x, 2x and 4x oversampling.
#include "params/ParamIndex.h"
#include "engine/CpuFeatures.h"
#include "engine/ToneEngine.h"
#include "params/ParamDescriptor.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

using cv9::dsp::ToneEngine;

struct Rig {
  std::unique_ptr<ToneEngine> plain = std::make_unique<ToneEngine>();
  std::unique_ptr<ToneEngine> lanes = std::make_unique<ToneEngine>();

  template <class F>
  void both(F&& f)
  {
    f(*plain);
    f(*lanes);
  }
};

// Everything at its default, then a patch: the upper tone's own numbering.
void applyDefaults(ToneEngine& e)
{
  for (int index = cv9::kUpperToneBase + 1; index < cv9::kLowerToneBase; ++index)
    e.applyToneParameter(index, index, cv9::ParamDefaultNormalized(index));
  for (int index = cv9::kUpperPatchBase; index < cv9::kUpperPatchBase + cv9::kPatchBlockSize; ++index)
    e.applyPatchParameter(index, index, cv9::ParamDefaultNormalized(index));
}

std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }

// Plays a random script on both engines and returns the number of samples compared; fails at the
// first sample that differs.
void playScript(int width, double rate, std::uint32_t seed, const std::vector<std::pair<int, double>>& patch,
                bool randomParameters)
{
  Rig rig;
  rig.plain->setLaneWidth(1);
  rig.lanes->setLaneWidth(width);
  ASSERT_EQ(rig.lanes->laneWidth(), width);
  rig.both([&](ToneEngine& e) {
    e.prepare(rate);
    applyDefaults(e);
    for (const auto& [index, value] : patch)
      e.applyToneParameter(index, index, value);
    e.setPolyphony(24);
  });
  std::mt19937 rng(seed);
  auto uniform = [&rng] { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); };
  const int blockSize = static_cast<int>(rate / 1500.0);
  for (int block = 0; block < 300; ++block) {
    const int action = static_cast<int>(rng() % 10);
    const int note = 24 + static_cast<int>(rng() % 84);
    const double velocity = uniform();
    const int index = cv9::kUpperToneBase + 1 + static_cast<int>(rng() % (cv9::kToneBlockSize - 1));
    const double value = uniform();
    const double control = uniform() * 2.0 - 1.0;
    rig.both([&](ToneEngine& e) {
      if (action < 5)
        e.noteOn(note, velocity);
      else if (action < 8)
        e.noteOff(note);
      else if (action == 8 && randomParameters)
        e.applyToneParameter(index, index, value);
      else if (randomParameters)
        (block % 2 ? e.setPitchBend(control) : e.setPressure(0.5 + 0.5 * control));
    });
    for (int i = 0; i < blockSize; ++i) {
      const double noise = uniform() - 0.5;
      const double a = rig.plain->renderSample(noise);
      const double b = rig.lanes->renderSample(noise);
      ASSERT_EQ(bitsOf(a), bitsOf(b)) << "width " << width << " rate " << rate << " seed " << seed << " block " << block
                                      << " sample " << i << ": " << a << " vs " << b;
    }
  }
  // The lanes did the rendering (not the plain voice behind them).
  EXPECT_GT(rig.lanes->laneVoiceSamples(), 0u);
  if (!randomParameters) {
    EXPECT_GT(rig.lanes->laneVoiceSamples(), 20 * rig.lanes->plainVoiceSamples());
  }
  // The voices read back from the lanes hold the plain voices' state.
  for (int v = 0; v < ToneEngine::kNumVoices; ++v) {
    EXPECT_EQ(rig.plain->voice(v).active(), rig.lanes->voice(v).active()) << v;
    EXPECT_EQ(bitsOf(rig.plain->voice(v).lastFilterCutoff()), bitsOf(rig.lanes->voice(v).lastFilterCutoff())) << v;
    EXPECT_EQ(rig.plain->voice(v).vcf().coefficientUpdates(), rig.lanes->voice(v).vcf().coefficientUpdates()) << v;
  }
}

std::vector<int> widths()
{
  std::vector<int> w;
  if (cv9::dsp::kCpuHasAvx2)
    w.push_back(4);
  if (cv9::dsp::kCpuHasAvx512)
    w.push_back(8);
  return w;
}

// Upper-tone indexes and normalized values (the benchmark's busy patch and variations on it).
const std::vector<std::pair<int, double>> kBusy = {{22, 0.0}, {25, 1.0 / 3.0}, {59, 0.5},    {62, 0.5},
                                                   {53, 0.5}, {34, 0.3},       {38, 0.0447}, {39, 0.4669},
                                                   {33, 0.6}, {30, 0.9},       {29, 0.5409}};

TEST(VoiceLanes, MatchThePlainVoicesBitForBitOnRandomScripts)
{
  if (widths().empty())
    GTEST_SKIP() << "no vector extension on this machine";
  struct Case {
    const char* name;
    std::vector<std::pair<int, double>> patch;
    bool randomParameters;
  } cases[] = {
      {"defaults", {}, false},
      {"busy", kBusy, false},
      {"busy with parameter changes", kBusy, true},
      {"pulse and square, sync 2->1, high resonance", {{22, 0.5}, {25, 0.66}, {62, 1.0}, {30, 1.0}, {33, 0.8}}, true},
      {"defaults with parameter changes", {}, true},
  };
  std::uint32_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int width : widths())
      for (double rate : {48000.0, 96000.0, 192000.0})
        playScript(width, rate, seed++, c.patch, c.randomParameters);
  }
}

} // namespace
