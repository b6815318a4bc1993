// The fast sine, cosine, exponential and rotating phasors that drive modulation stay within 1e-9
// of libm; the lane forms give exactly what the single forms give.
#include "fx/dsp/ModulationMath.h"

#include "fx/dsp/StereoPair.h"

#include <gtest/gtest.h>

#include <cmath>

namespace cv9::dsp::test {
namespace {

TEST(ModulationMath, WithinOneBillionthOfLibm)
{
  // Phases run over [0, 3 pi) (an LFO phase plus pi); the range here is wider.
  double sinErr = 0, cosErr = 0;
  for (int i = -200000; i <= 200000; ++i) {
    const double x = i * 1e-4 * 3.3;
    sinErr = std::max(sinErr, std::abs(fx::fastSin(x) - std::sin(x)));
    cosErr = std::max(cosErr, std::abs(fx::fastCos(x) - std::cos(x)));
  }
  for (int i = 0; i <= 100000; ++i) {
    const double w = i * 1e-5 * 3.141592653589793;
    double s = 0, c = 0;
    fx::fastSinCosHalfTurn(w, s, c);
    sinErr = std::max(sinErr, std::abs(s - std::sin(w)));
    cosErr = std::max(cosErr, std::abs(c - std::cos(w)));
  }
  EXPECT_LT(sinErr, 1e-9);
  EXPECT_LT(cosErr, 1e-9);
  EXPECT_EQ(fx::fastSin(0.0), 0.0);
}

TEST(ModulationMath, RotatingPhasorFollowsTheSineOfItsPhase)
{
  // LFO rates from the slowest to the fastest the effects use, at 48 kHz and at 768 kHz.
  struct Case {
    double hz;
    double sampleRate;
  };
  for (const Case c : {Case{0.05, 48000}, Case{0.41, 768000}, Case{6.0, 48000}, Case{120.0, 8000}}) {
    const double increment = 2.0 * 3.141592653589793 * c.hz / c.sampleRate;
    double phase = 0.3;
    fx::SinePhasor lfo;
    lfo.setIncrement(increment);
    lfo.sync(phase);
    double worst = 0.0;
    for (int i = 0; i < 3000000; ++i) {
      phase += increment;
      const bool wrapped = phase >= 2.0 * 3.141592653589793;
      if (wrapped)
        phase -= 2.0 * 3.141592653589793;
      lfo.follow(phase, wrapped);
      worst = std::max(worst, std::abs(lfo.s - std::sin(phase)));
    }
    EXPECT_LT(worst, 1e-9) << c.hz << " Hz at " << c.sampleRate;
  }
}

TEST(ModulationMath, ExponentialOfASweepWithinOneBillionthOfLibm)
{
  // The Phaser sweeps 2^x over [-3, 3] octaves; the range here is wider.
  double worst = 0.0;
  for (int i = -1200000; i <= 1200000; ++i) {
    const double x = i * 1e-5;
    worst = std::max(worst, std::abs(fx::fastExp2(x) - std::exp2(x)));
  }
  EXPECT_LT(worst, 1e-9);
  EXPECT_EQ(fx::fastExp2(0.0), 1.0);
  EXPECT_EQ(fx::fastExp2(3.0), 8.0);
  EXPECT_EQ(fx::fastExp2(-3.0), 0.125);
}

TEST(ModulationMath, PhasorLanesMatchSinglePhasorsBitForBit)
{
  // Eight lanes at different rates, wrapped as the reverb networks wrap them, over more than one
  // 4096-step resynchronisation and several wraps.
  double phase[8], increment[8];
  fx::SinePhasorLanes lanes;
  fx::SinePhasor single[8];
  for (int k = 0; k < 8; ++k) {
    phase[k] = k * 3.141592653589793 / 4.0;
    increment[k] = 2.0 * 3.141592653589793 * (0.4 + 37.0 * k) / 48000.0;
    lanes.setIncrement(k, increment[k]);
    lanes.sync(k, phase[k]);
    single[k].setIncrement(increment[k]);
    single[k].sync(phase[k]);
  }
  for (int i = 0; i < 20000; ++i) {
    bool wrapped[8];
    for (int k = 0; k < 8; ++k) {
      phase[k] += increment[k];
      wrapped[k] = phase[k] > 2.0 * 3.141592653589793;
      if (wrapped[k])
        phase[k] -= 2.0 * 3.141592653589793;
      single[k].follow(phase[k], wrapped[k]);
    }
    lanes.follow(phase, wrapped);
    for (int k = 0; k < 8; ++k)
      ASSERT_EQ(lanes.s[k], single[k].s) << "lane " << k << " step " << i;
  }
}

TEST(ModulationMath, PairSoftClipMatchesTheScalarOneBitForBit)
{
  // Both lanes, across the rational's range and past the +-9.2 clamps.
  for (int i = -12000; i <= 12000; ++i) {
    const double x = i * 1e-3 + 1e-7;
    const fx::Pair y = fx::fastTanh(fx::pairOf(x, -0.5 * x));
    ASSERT_EQ(y[0], fastTanh(x)) << x;
    ASSERT_EQ(y[1], fastTanh(-0.5 * x)) << x;
  }
}

} // namespace
} // namespace cv9::dsp::test
