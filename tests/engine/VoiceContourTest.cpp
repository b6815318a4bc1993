// The reference voice's contours and modulation routes, read from its own state sample by sample:
// the filter contour's retrigger floor, 4 ms bridge and scaled release, the amplifier contour's
// resume on a retrigger, the cross-mod depth and its 0.65 for negative values, the drift, what the
// LFO delay reaches, the aftertouch routes and the HI-range shelf.
#include "dsp/Biquad.h"
#include "engine/Voice.h"
#include "params/ParamInverses.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

using namespace cv9::dsp;

namespace {

constexpr double kRate = 48000.0;

std::unique_ptr<Voice> makeVoice(double rate = kRate)
{
  auto v = std::make_unique<Voice>();
  v->setVcfCutoff(30000.0);
  v->setVcfResonance(0.0);
  v->setVcaLevel(1.0);
  v->prepare(rate);
  return v;
}

// The filter contour of a voice whose cutoff knob sits at 5 Hz (0 % of its travel) and whose
// envelope amount is 50 %: the contour is the cutoff's place on the knob's travel over 50.
double contourOf(const Voice& v) { return cv9::VcfCutoffInverse(v.lastFilterCutoff()) * 100.0 / 50.0; }

std::unique_ptr<Voice> makeContourVoice()
{
  auto v = makeVoice();
  v->setVcfCutoff(5.0);
  v->setVcfEnvAmount(50.0);
  v->env1Filter().setDecay(20000.0);
  v->env1Filter().setSustain(0.0);
  v->env1Filter().setDynamicsTime(1.0); // the overshoot becomes negligible (exp(-4))
  v->prepare(kRate);
  return v;
}

} // namespace

TEST(VoiceContours, FilterBridgeAfterTheAttackAndScaledRelease)
{
  // Velocity 1 with dynamics: the filter copy peaks at 1.885, where the level curve (1.51) stands
  // above the attack curve's top (1). The change of curve is bridged: no step where the attack
  // ends, then the offset fades with 4 ms (1/e after 4 ms, gone after 30).
  auto v = makeContourVoice();
  v->env1Filter().setAttack(30.0);
  v->noteOn(60, 1.0, false);
  double before = 0.0;
  while (!v->env1Filter().isDecay()) {
    v->renderSample(0.0, 0.0, 0.0);
    if (!v->env1Filter().isDecay())
      before = contourOf(*v);
  }
  const double atBend = contourOf(*v);
  EXPECT_NEAR(atBend, before, 0.01);
  EXPECT_NEAR(before, 1.0, 1e-6);
  std::vector<double> after;
  for (int i = 0; i < static_cast<int>(0.03 * kRate); ++i) {
    v->renderSample(0.0, 0.0, 0.0);
    after.push_back(contourOf(*v));
  }
  const double settled = after.back(); // the level curve at the (slowly decaying) level
  EXPECT_NEAR(settled, 1.509, 0.01);
  const double at4ms = after[static_cast<std::size_t>(0.004 * kRate) - 1];
  EXPECT_NEAR((settled - at4ms) / (settled - atBend), std::exp(-1.0), 0.02);

  // A release during the attack continues from the contour there and falls in proportion to the
  // level curve from then on.
  auto r = makeContourVoice();
  r->env1Filter().setAttack(100.0);
  r->env1Filter().setRelease(200.0);
  r->noteOn(60, 0.5, false);
  for (int i = 0; i < static_cast<int>(0.03 * kRate); ++i)
    r->renderSample(0.0, 0.0, 0.0);
  const double beforeRelease = contourOf(*r);
  r->noteOff();
  r->renderSample(0.0, 0.0, 0.0);
  EXPECT_NEAR(contourOf(*r), beforeRelease, 0.01);
}

TEST(VoiceContours, RetriggeredAttackStartsFromItsFloor)
{
  // A retrigger without the reset: the envelope climbs from its sustain level again, on the attack
  // curve, which lies below the level curve there. The contour holds where it stood (the floor)
  // until the attack curve passes it, and never dips; a voice starting from silence starts at 0.
  auto v = makeContourVoice();
  v->env1Filter().setResetMode(false);
  v->env1Filter().setAttack(5.0);
  v->env1Filter().setDecay(100.0);
  v->env1Filter().setSustain(0.6);
  v->noteOn(60, 0.5, false);
  for (int i = 0; i < static_cast<int>(0.3 * kRate); ++i)
    v->renderSample(0.0, 0.0, 0.0);
  const double floor = contourOf(*v);
  v->env1Filter().setAttack(200.0);
  v->noteOn(62, 0.5, false);
  int held = 0;
  double previous = floor;
  for (int i = 0; v->env1Filter().isAttack(); ++i) {
    v->renderSample(0.0, 0.0, 0.0);
    const double c = contourOf(*v);
    ASSERT_GE(c, previous - 1e-9) << "attack sample " << i;
    held += std::fabs(c - floor) < 1e-9 ? 1 : 0;
    previous = c;
  }
  EXPECT_GT(floor, 0.3);
  EXPECT_GT(held, 100);     // the floor held while the attack curve stood below it
  EXPECT_GT(previous, 0.9); // and the attack went on to its top

  auto fresh = makeContourVoice();
  fresh->env1Filter().setAttack(200.0);
  fresh->noteOn(62, 0.5, false);
  fresh->renderSample(0.0, 0.0, 0.0);
  EXPECT_LT(contourOf(*fresh), 0.01);
}

TEST(VoiceContours, AmplifierResumesOnARetrigger)
{
  // Reset mode off: a new note on a voice at its sustain restarts the attack from the level it has;
  // the contour resumes from there (no dip to the attack curve at that level, which sits far
  // below: 0.35 at 0.7).
  auto v = makeVoice();
  v->setVco1Wave(OscWaveform::Triangle);
  v->env2().setResetMode(false);
  v->env2().setDynamicsOn(false);
  v->env2().setAttack(100.0);
  v->env2().setDecay(20.0);
  v->env2().setSustain(0.7);
  v->noteOn(69, 1.0, false);
  std::vector<double> out;
  for (int i = 0; i < static_cast<int>(1.0 * kRate); ++i)
    out.push_back(v->renderSample(0.0, 0.0, 0.0));
  ASSERT_EQ(v->env2().stage(), EnvelopeStage::Sustain);
  const double sustained = cv9::test::rms(out, out.size() - 960, out.size());
  v->noteOn(69, 1.0, false);
  out.clear();
  for (int i = 0; i < static_cast<int>(0.2 * kRate); ++i)
    out.push_back(v->renderSample(0.0, 0.0, 0.0));
  double loudest = 0.0;
  for (std::size_t w = 0; w + 480 <= out.size(); w += 480) {
    EXPECT_GT(cv9::test::rms(out, w, w + 480), 0.97 * sustained) << "window " << w / 480;
    loudest = std::max(loudest, cv9::test::rms(out, w, w + 480));
  }
  EXPECT_GT(loudest, 1.3 * sustained); // up to the peak, then back to the sustain
}

TEST(VoiceModulation, CrossModDepthAndItsNegativeSide)
{
  // Cross mod at full (3.95 octaves): VCO1's exponent is the mean of VCO2's last two saturated
  // outputs times the depth, and 0.65 of that where it is negative.
  auto v = makeVoice();
  v->setCrossMod(1.0);
  v->setVcoMix(0.5);
  v->noteOn(48, 1.0, false);
  const double vco2Level = 0.894 * 1.3130352854993315;
  double h0 = 0.0, h1 = 0.0;
  int positive = 0, negative = 0;
  for (int i = 0; i < 4800; ++i) {
    v->renderSample(0.0, 0.0, 0.0);
    double xo = (h0 + h1) * 0.5 * 3.95;
    xo = xo < 0.0 ? xo * 0.65 : xo;
    const double exponent = std::log2(v->vco1().increment() * kRate / v->vco1Base());
    ASSERT_NEAR(exponent, xo, 2e-4) << "sample " << i; // the drift: up to 0.2 cent
    if (xo > 0.5)
      ++positive;
    else if (xo < -0.5)
      ++negative;
    h1 = h0;
    h0 = std::tanh(v->vco2().lastOutput()) * vco2Level;
  }
  EXPECT_GT(positive, 100);
  EXPECT_GT(negative, 100);
}

TEST(VoiceModulation, DriftStepsEvery64SamplesWithinItsDepth)
{
  // The drift moves the pitch every 64 samples only; a normal voice's two oscillators differ by at
  // most 0.2 cent, a stacked unison voice (3 cents) wanders by up to 3 cents more in common.
  auto v = makeVoice();
  v->seedDrift(5);
  v->setStackDrift(3.0);
  v->noteOn(60, 1.0, false);
  double last = 0.0;
  int changes = 0;
  double widest = 0.0, apart = 0.0;
  const int samples = 64 * 400;
  for (int i = 0; i < samples; ++i) {
    v->renderSample(0.0, 0.0, 0.0);
    const double cents1 = 1200.0 * std::log2(v->vco1().increment() * kRate / v->vco1Base());
    const double cents2 = 1200.0 * std::log2(v->vco2().increment() * kRate / v->vco2Base());
    if (i > 0 && cents1 != last) {
      EXPECT_EQ(i % 64, 0) << "the drift moved at sample " << i;
      ++changes;
    }
    last = cents1;
    widest = std::max(widest, std::fabs(cents1));
    apart = std::max(apart, std::fabs(cents1 - cents2));
  }
  EXPECT_EQ(changes, samples / 64 - 1);
  EXPECT_LE(widest, 3.2);
  EXPECT_LE(apart, 0.4);
  EXPECT_GT(apart, 0.0);
}

TEST(VoiceModulation, LfoDelayReachesOnlyPitchAndFilter)
{
  // LFO delay 500 ms: during it the LFO moves neither the pitch nor the cutoff, while pulse-width
  // modulation from LFO-1 and the tremolo follow the LFO from the first sample.
  auto at = [](double lfo) {
    auto v = makeVoice();
    v->setVcfCutoff(1000.0);
    v->setVco1Wave(OscWaveform::Pulse);
    v->setVcoModLfo(2.0);
    v->setVcfLfoAmount(1.0);
    v->setPwmSource(1);
    v->setPwmAmount(1.0);
    v->setVcaLfoAmount(0.5);
    v->lfoFade().setDelay(500.0);
    v->noteOn(60, 1.0, false);
    double out = 0.0;
    for (int i = 0; i < 2400; ++i)
      out = std::max(out, std::fabs(v->renderSample(0.0, lfo, 0.0)));
    return std::vector<double>{v->vco1().increment(), v->lastFilterCutoff(), v->vco1().pulseWidth(), out};
  };
  const auto up = at(1.0), down = at(-1.0);
  EXPECT_NEAR(up[0] / down[0], 1.0, 1e-5);    // pitch: only the drift's 0.2 cent apart at most
  EXPECT_EQ(up[1], down[1]);                  // cutoff
  EXPECT_GT(std::fabs(up[2] - down[2]), 0.5); // pulse width
  EXPECT_GT(up[3], 1.2 * down[3]);            // tremolo: louder at the LFO's top
}

TEST(VoiceModulation, AftertouchRoutes)
{
  // "VCO": pressure x sensitivity x 2 semitones of LFO2 vibrato on both oscillators; "VCF": the
  // cutoff raised by the aftertouch table's octaves (2.845 at 50 %), the pitch left alone.
  for (int mode : {0, 1}) {
    auto v = makeVoice();
    v->setVcfCutoff(500.0);
    v->setAftertouchMode(mode);
    v->setAftertouchSens(1.0);
    v->setPressure(0.5);
    v->noteOn(60, 1.0, false);
    auto still = makeVoice();
    still->setVcfCutoff(500.0);
    still->noteOn(60, 1.0, false);
    for (int i = 0; i < 4800; ++i) {
      v->renderSample(0.0, 0.0, 1.0);
      still->renderSample(0.0, 0.0, 1.0);
    }
    const double cents1 = 1200.0 * std::log2(v->vco1().increment() / still->vco1().increment());
    const double cents2 = 1200.0 * std::log2(v->vco2().increment() / still->vco2().increment());
    const double octaves = std::log2(v->lastFilterCutoff() / still->lastFilterCutoff());
    if (mode == 0) {
      EXPECT_NEAR(cents1, 100.0, 1e-6);
      EXPECT_NEAR(cents2, 100.0, 1e-6);
      EXPECT_NEAR(octaves, 0.0, 1e-9);
    } else {
      EXPECT_NEAR(cents1, 0.0, 1e-6);
      EXPECT_NEAR(octaves, 2.845, 1e-9);
    }
  }
}

TEST(VoiceModulation, HiRangeShelfOnVco2Only)
{
  // VCO2 in HI at its lowest position (23.9 semitones up) against VCO2 at 2' (24 up): the same
  // harmonics but for the HI range's shelf (16 kHz, -5 dB), as designed at the internal rate.
  // Up to 16 kHz: above, toward the top of the ladder's range (23.5 kHz at every rate), its own
  // saturation products (the same in both, not shelved) are as loud as these weak high harmonics
  // and fill the shelf in.
  const double rate = 192000.0;
  auto harmonicDb = [&](int range, double fine, double hz) {
    auto v = makeVoice(rate);
    v->setVcoMix(1.0);
    v->setVco2Range(range);
    v->setVco2Fine(fine);
    v->noteOn(45, 1.0, false);
    std::vector<double> out;
    for (int i = 0; i < static_cast<int>(0.3 * rate); ++i)
      out.push_back(v->renderSample(0.0, 0.0, 0.0));
    const double f0 = v->vco2Base();
    return cv9::test::toDb(cv9::test::toneAmplitude(std::vector<double>(out.begin() + out.size() / 3, out.end()), rate,
                                                    std::round(hz / f0) * f0));
  };
  Biquad shelf;
  designBiquad(shelf, BiquadType::HighShelf, 16000.0, -5.0, 0.707, rate);
  for (double hz : {880.0, 8000.0, 12000.0, 16000.0}) {
    const double measured = harmonicDb(6, -50.0, hz) - harmonicDb(5, 0.0, hz);
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / rate);
    const double designed = cv9::test::toDb(
        std::abs((shelf.b0 + shelf.b1 * z1 + shelf.b2 * z1 * z1) / (1.0 + shelf.a1 * z1 + shelf.a2 * z1 * z1)));
    EXPECT_NEAR(measured, designed, 0.4) << hz << " Hz";
  }
}
