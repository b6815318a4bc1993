// The engine's numeric pieces: output decimators, the tone output filter and the search of the
// breakpoint tables.
#include "params/ParamCurves.h"
#include "engine/HalfbandDecimator.h"
#include "engine/ToneOutputFilter.h"
#include "engine/VoiceTables.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

using namespace cv9::dsp;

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
      {1, 1000.0, 0.999, 1.001}, {2, 1000.0, 0.99, 1.01},  {4, 1000.0, 0.99, 1.01},
      {2, 18000.0, 0.95, 1.05},  {4, 18000.0, 0.95, 1.05}, {2, 40000.0, 0.0, 1e-3}, // would fold to 8 kHz
      {4, 40000.0, 0.0, 1e-3},   {4, 100000.0, 0.0, 1e-3},                          // folds to 4 kHz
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

TEST(PointLookup, EstimatedSegmentsGiveTheSameValues)
{
  // The contour tables interpolated from an estimated index, over their range and beyond it (the
  // decay reshaping shares the release table's spacing).
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> anywhere(-0.2, 1.2);
  std::vector<double> us{std::numeric_limits<double>::quiet_NaN(), 0.0, 0.05, 1.0};
  for (int i = 0; i < 50000; ++i)
    us.push_back(anywhere(random));
  for (const auto& p : kVcaReleasePoints) {
    us.push_back(std::nextafter(p.x, -1.0));
    us.push_back(std::nextafter(p.x, 2.0));
  }
  for (const double u : us) {
    ASSERT_EQ(cv9::InterpolatePointsFrom(kVcaReleasePoints, u, fineThenCoarseIndex(u)),
              cv9::InterpolatePoints(kVcaReleasePoints, u))
        << u;
    ASSERT_EQ(cv9::InterpolatePointsFrom(kVcaAttackPoints, u, evenTwentiethsIndex(u)),
              cv9::InterpolatePoints(kVcaAttackPoints, u))
        << u;
  }
}

TEST(PointLookup, BisectionAgreesWithTheLinearWalk)
{
  // A repeated x (a jump) must end its segment at the first of the two points, as the walk does.
  static constexpr std::array<cv9::ParamPoint, 5> jumps = {{{0, 0}, {50, 1}, {50, 10}, {50.5, 3}, {100, 4}}};
  const std::span<const cv9::ParamPoint> tables[] = {kXModDepthPoints,
                                                     kAtFilterPoints,
                                                     kVcfEnvAttackPoints,
                                                     kVcfEnvLevelPoints,
                                                     kVcaAttackPoints,
                                                     kVcaReleasePoints,
                                                     cv9::kEnvSustainPoints,
                                                     cv9::kVcfCutoffPoints,
                                                     cv9::kBalancePoints,
                                                     cv9::kLfo1RatePoints,
                                                     jumps};
  std::mt19937_64 random(7);
  for (const auto& table : tables) {
    const double lo = table.front().x, hi = table.back().x;
    std::uniform_real_distribution<double> anywhere(lo - (hi - lo) * 0.1, hi + (hi - lo) * 0.1);
    std::vector<double> ts{std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()};
    for (int i = -10; i <= 1010; ++i)
      ts.push_back(lo + (hi - lo) * i / 1000.0);
    for (int i = 0; i < 20000; ++i)
      ts.push_back(anywhere(random));
    for (const auto& p : table) {
      ts.push_back(p.x);
      ts.push_back(std::nextafter(p.x, -1e300));
      ts.push_back(std::nextafter(p.x, 1e300));
    }
    std::uniform_int_distribution<std::size_t> anyIndex(0, table.size() + 2);
    for (const double t : ts) {
      const std::size_t walked = cv9::FirstPointReaching(table, &cv9::ParamPoint::x, t);
      ASSERT_EQ(cv9::FirstPointReachingSorted(table, &cv9::ParamPoint::x, t), walked) << t;
      // A search from an estimate lands on the same point wherever it starts.
      ASSERT_EQ(cv9::FirstPointReachingFrom(table, t, anyIndex(random)), walked) << t;
      // The same search ordered by y, where the y column rises too.
      if (std::is_sorted(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.y < b.y; })) {
        ASSERT_EQ(cv9::FirstPointReachingSorted(table, &cv9::ParamPoint::y, t * 0.01),
                  cv9::FirstPointReaching(table, &cv9::ParamPoint::y, t * 0.01))
            << t;
      }
    }
  }
}
