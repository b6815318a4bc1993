// Voice pitch, mixer law, glide, cutoff mapping and tremolo, read from the voice's own fields
// where the value is a formula and from its rendered output where it is a behaviour.
#include "engine/Voice.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace cv9::dsp;

namespace {

std::unique_ptr<Voice> makeVoice(double rate = 48000.0)
{
  auto v = std::make_unique<Voice>();
  v->setVcfCutoff(30000.0);
  v->setVcfResonance(0.0);
  v->setVcaLevel(1.0);
  v->prepare(rate);
  return v;
}

} // namespace

TEST(Voice, PitchOfBothOscillators)
{
  struct Case {
    int note;
    int vco1Range;
    int vco2Range;
    double fineCents;
    double vco1Hz;
    double vco2Hz;
  } cases[] = {
      {69, 0, 3, 0.0, 440.0, 440.0},
      {69, 0, 1, 0.0, 440.0, 110.0},
      {69, 2, 5, 0.0, 1760.0, 1760.0},
      {69, -2, 2, 0.0, 110.0, 220.0},
      {69, 0, 3, 50.0, 440.0, 440.0 * std::exp2(0.5 / 12.0)},
      {57, 0, 4, -25.0, 220.0, 440.0 * std::exp2(-0.25 / 12.0)},
  };
  for (const Case& c : cases) {
    auto v = makeVoice();
    v->setVco1Range(c.vco1Range);
    v->setVco2Range(c.vco2Range);
    v->setVco2Fine(c.fineCents);
    v->noteOn(c.note, 1.0, false);
    EXPECT_NEAR(v->vco1Base(), c.vco1Hz, 1e-9) << c.note;
    EXPECT_NEAR(v->vco2Base(), c.vco2Hz, 1e-9) << c.note << " range " << c.vco2Range;
  }
  // LOW: floor(position * 50) - 72 clamped to -72..-24; HI from its own table.
  auto low = makeVoice();
  low->setVco2Range(0);
  low->setVco2Fine(50.0); // position 1
  low->noteOn(69, 1.0, false);
  EXPECT_NEAR(low->vco2Base(), 440.0 * std::exp2(-24.0 / 12.0), 1e-9);
  low->setVco2Fine(-50.0); // position 0
  EXPECT_NEAR(low->vco2Base(), 440.0 * std::exp2(-72.0 / 12.0), 1e-9);
  low->setVco2Range(6);
  EXPECT_NEAR(low->vco2Base(), 440.0 * std::exp2(23.9 / 12.0), 1e-9);
  low->setVco2Fine(0.0); // position 0.5
  EXPECT_NEAR(low->vco2Base(), 440.0 * std::exp2(48.89 / 12.0), 1e-9);

  // Key follow select VCO-1 with key follow 0: VCO1 plays one pitch on every key, VCO2 follows.
  auto kf = makeVoice();
  kf->setVcoKeyFollowSel(0);
  kf->setVcoKeyFollow(0.0);
  kf->noteOn(40, 1.0, false);
  const double vco1At40 = kf->vco1Base();
  const double vco2At40 = kf->vco2Base();
  kf->noteOn(88, 1.0, false);
  EXPECT_DOUBLE_EQ(kf->vco1Base(), vco1At40);
  EXPECT_NEAR(kf->vco2Base() / vco2At40, 16.0, 1e-9);
}

TEST(Voice, MixLaw)
{
  // a = kVcoMixPoints at x; levels (1 - a)/N and a/N with N the 2.55-norm.
  struct Case {
    double x;
    double a;
  } cases[] = {{0.0, 0.0}, {0.5, 0.553077}, {1.0, 1.0}, {0.25, 0.296895}};
  for (const Case& c : cases) {
    Voice v;
    v.setVcoMix(c.x);
    const double n = std::pow(std::pow(1.0 - c.a, 2.55) + std::pow(c.a, 2.55), 1.0 / 2.55);
    EXPECT_NEAR(v.vco1Level(), (1.0 - c.a) / n, 1e-12) << c.x;
    EXPECT_NEAR(v.vco2Level(), c.a / n, 1e-12) << c.x;
  }
  Voice half;
  half.setVcoMix(0.5);
  EXPECT_NEAR(half.vco1Level(), 0.6752, 1e-4);
  EXPECT_NEAR(half.vco2Level(), 0.8356, 1e-4);
}

TEST(Voice, GlideCoefficientAndFirstNote)
{
  auto v = makeVoice(48000.0);
  v->setGlideTime(0.04); // n = 0.04 ms * 48 / ln 10 < 1: off
  v->noteOn(60, 1.0, false);
  v->renderSample(0.0, 0.0, 0.0);
  EXPECT_EQ(v->glideCoefficient(), 1.0);

  auto g = makeVoice(48000.0);
  g->setGlideTime(100.0);
  g->noteOn(48, 1.0, false); // the first note starts on its pitch
  EXPECT_EQ(g->glideCurrent(), 48.0);
  g->renderSample(0.0, 0.0, 0.0);
  EXPECT_NEAR(g->glideCoefficient(), 1.0 - std::exp(-std::log(10.0) / 4800.0), 1e-15);
  g->noteOn(60, 1.0, false);
  // 90 % of the interval at the glide time.
  for (int i = 0; i < 4800; ++i)
    g->renderSample(0.0, 0.0, 0.0);
  EXPECT_NEAR(g->glideCurrent(), 48.0 + 0.9 * 12.0, 0.01);
}

TEST(Voice, CutoffMapping)
{
  // Envelope amount 0: the cutoff is the smoothed control value, no floors.
  auto plain = makeVoice();
  plain->setVcfCutoff(2.0);
  plain->prepare(48000.0);
  plain->noteOn(60, 1.0, false);
  plain->renderSample(0.0, 0.0, 0.0);
  EXPECT_EQ(plain->lastFilterCutoff(), 2.0);

  // 30000 Hz with a positive envelope stays 30000; INV pulls it down on the percent scale.
  for (bool inverted : {false, true}) {
    auto v = makeVoice();
    v->setVcfEnvAmount(40.0);
    v->setVcfEnvPolarity(inverted);
    v->noteOn(60, 1.0, false);
    for (int i = 0; i < 2000; ++i)
      v->renderSample(0.0, 0.0, 0.0);
    if (inverted)
      EXPECT_LT(v->lastFilterCutoff(), 3000.0);
    else
      EXPECT_NEAR(v->lastFilterCutoff(), 30000.0, 1e-6);
  }
}

TEST(Voice, TremoloReachesItsFloor)
{
  // VCA LFO amount 1: the gain at the LFO's bottom is 1e-7 of the top.
  auto top = makeVoice();
  auto bottom = makeVoice();
  for (Voice* v : {top.get(), bottom.get()}) {
    v->setVcaLfoAmount(1.0);
    v->env2().setSustain(1.0);
    v->noteOn(60, 1.0, false);
  }
  double a = 0.0, b = 0.0;
  for (int i = 0; i < 9600; ++i) {
    a = std::max(a, std::fabs(top->renderSample(0.0, 1.0, 0.0)));
    b = std::max(b, std::fabs(bottom->renderSample(0.0, -1.0, 0.0)));
  }
  EXPECT_GT(a, 0.05);
  EXPECT_NEAR(b / a, 1e-7, 2e-8);
}

TEST(Voice, InactiveWhenEnv2Ends)
{
  // ENV2 idles while the filter envelope's release still runs: the voice stops anyway.
  auto v = makeVoice();
  v->env2().setRelease(1.0);
  v->env1Filter().setRelease(5000.0);
  v->noteOn(60, 1.0, false);
  for (int i = 0; i < 4800; ++i)
    v->renderSample(0.0, 0.0, 0.0);
  v->noteOff();
  for (int i = 0; i < 4800 && v->active(); ++i)
    v->renderSample(0.0, 0.0, 0.0);
  EXPECT_FALSE(v->active());
  EXPECT_TRUE(v->env1Filter().isRelease());
  EXPECT_EQ(v->renderSample(0.0, 0.0, 0.0), 0.0);
}
