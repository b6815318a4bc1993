// The shared numeric pieces: rational tanh, output decimators, the tone output filter and the
// per-sample table lookup.
#include "engine/FastTanh.h"
#include "core/params/ParamCurves.h"
#include "engine/HalfbandDecimator.h"
#include "engine/PointLookup.h"
#include "engine/ToneOutputFilter.h"
#include "engine/VoiceTables.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

using namespace cv9::dsp;

TEST(FastTanh, MatchesTanhClosely)
{
  EXPECT_NEAR(fastTanh(1.0), 0.76159416104, 1e-11);
  EXPECT_EQ(fastTanh(9.3), 1.0);
  EXPECT_EQ(fastTanh(-9.3), -1.0);
  EXPECT_EQ(fastTanh(0.0), 0.0);
  double previous = -1.0;
  for (double x = 0.0; x <= 9.2; x += 0.0005) {
    const double y = fastTanh(x);
    EXPECT_LE(std::fabs(y - std::tanh(x)), 2.1e-8) << "x=" << x;
    EXPECT_GE(y, previous) << "not monotonic at x=" << x;
    EXPECT_EQ(fastTanh(-x), -y);
    previous = y;
  }
  // The step where the approximation hands over to exactly 1.
  EXPECT_LT(1.0 - fastTanh(9.2), 2e-8);
}

namespace {

// Steady-state gain of one decimator for a sine at hz (input rate = factor x 48 kHz).
double decimatorGain(int factor, double hz)
{
  HalfbandDecimator d;
  const double inRate = 48000.0 * factor;
  std::vector<double> out;
  double in[4];
  for (int frame = 0; frame < 9600; ++frame) {
    for (int k = 0; k < factor; ++k) {
      const double t = (frame * factor + k) / inRate;
      in[k] = std::sin(2.0 * std::numbers::pi * hz * t);
    }
    out.push_back(d.process(in, factor));
  }
  std::vector<double> tail(out.begin() + 4800, out.end());
  // An alias of hz lands at |hz - 48000 k|; measure at the frequency it shows up at.
  double shown = std::fmod(hz, 48000.0);
  if (shown > 24000.0)
    shown = 48000.0 - shown;
  return cv9::test::toneAmplitude(tail, 48000.0, shown);
}

} // namespace

TEST(HalfbandDecimator, PassesTheAudioBandAndRejectsWhatWouldAlias)
{
  struct Case {
    int factor;
    double hz;
    double minGain;
    double maxGain;
  } cases[] = {
      {1, 1000.0, 0.999, 1.001},   {2, 1000.0, 0.99, 1.01},     {4, 1000.0, 0.99, 1.01},
      {2, 18000.0, 0.95, 1.05},    {4, 18000.0, 0.95, 1.05},
      {2, 40000.0, 0.0, 1e-3},     // would fold to 8 kHz
      {4, 40000.0, 0.0, 1e-3},     {4, 100000.0, 0.0, 1e-3}, // folds to 4 kHz
  };
  for (const Case& c : cases) {
    const double g = decimatorGain(c.factor, c.hz);
    EXPECT_GE(g, c.minGain) << c.factor << "x " << c.hz << " Hz";
    EXPECT_LE(g, c.maxGain) << c.factor << "x " << c.hz << " Hz";
  }
}

namespace {

std::complex<double> sectionResponse(const Biquad& s, double hz, double rate)
{
  const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / rate);
  return (s.b0 + s.b1 * z1 + s.b2 * z1 * z1) / (1.0 + s.a1 * z1 + s.a2 * z1 * z1);
}

} // namespace

TEST(ToneOutputFilter, ShelvesAndButterworthLowPassAsDesigned)
{
  const double rate = 96000.0;
  ToneOutputFilter filter;
  filter.design(rate);
  // DC passes only the low shelf's +8.78 dB.
  double y = 0.0;
  for (int i = 0; i < 200000; ++i)
    y = filter.process(1.0);
  EXPECT_NEAR(cv9::test::toDb(y), 8.78, 0.01);

  // Sections 4..7 form an eighth-order Butterworth: -3.01 dB at 0.45 of the rate, maximally flat
  // below (within 0.01 dB at a quarter of the corner).
  auto lowPassDb = [&](double hz) {
    std::complex<double> h = 1.0;
    for (std::size_t i = 3; i < 7; ++i)
      h *= sectionResponse(filter.sections()[i], hz, rate);
    return cv9::test::toDb(std::abs(h));
  };
  EXPECT_NEAR(lowPassDb(0.45 * rate), -3.01, 0.05);
  EXPECT_NEAR(lowPassDb(0.1125 * rate), 0.0, 0.01);

  // Measured through the whole chain: the presence peak's +2 dB at its centre, and the high shelf
  // with the low-pass well down at 30 kHz.
  auto measuredDb = [&](double hz) {
    ToneOutputFilter f;
    f.design(rate);
    std::vector<double> out;
    for (int i = 0; i < 48000; ++i)
      out.push_back(f.process(std::sin(2.0 * std::numbers::pi * hz * i / rate)));
    std::vector<double> tail(out.begin() + 24000, out.end());
    return cv9::test::toDb(cv9::test::toneAmplitude(tail, rate, hz));
  };
  EXPECT_NEAR(measuredDb(2553.23), 2.0, 0.6);
  EXPECT_LT(measuredDb(30000.0), -3.0);
}

TEST(PointLookup, BisectionAgreesWithTheLinearWalk)
{
  const std::span<const cv9::ParamPoint> tables[] = {kXModDepthPoints,    kAtFilterPoints,    kVcfEnvAttackPoints,
                                                     kVcfEnvLevelPoints,  kVcaAttackPoints,   kVcaReleasePoints,
                                                     cv9::kEnvSustainPoints, cv9::kVcfCutoffPoints};
  for (const auto& table : tables) {
    const double lo = table.front().x, hi = table.back().x;
    for (int i = -10; i <= 1010; ++i) {
      const double t = lo + (hi - lo) * i / 1000.0;
      ASSERT_EQ(lookupPoints(table, t), cv9::InterpolatePoints(table, t)) << t;
    }
    for (const auto& p : table)
      ASSERT_EQ(lookupPoints(table, p.x), cv9::InterpolatePoints(table, p.x)) << p.x;
  }
}
