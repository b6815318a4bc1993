// The fast sine, cosine and rotating phasor that drive modulation stay within 1e-9 of libm.
#include "fx/dsp/ModulationMath.h"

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

} // namespace
} // namespace cv9::dsp::test
