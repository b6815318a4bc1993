// High-pass and ladder filters: coefficients, resonance curves, both stage paths, and the
// responses measured on sine and impulse inputs.
#include "engine/HighpassFilter.h"
#include "engine/LadderFilter.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace cv9::dsp;

TEST(HighpassFilter, CutoffLimitsAndDcBlocking)
{
  HighpassFilter h;
  h.prepare(48000.0);
  h.setCutoff(0.2);
  EXPECT_EQ(h.cutoff(), 1.0);
  h.setCutoff(40000.0);
  EXPECT_EQ(h.cutoff(), 0.49 * 48000.0);
  h.setCutoff(100.0);
  EXPECT_DOUBLE_EQ(h.coefficient(), std::exp(-2.0 * std::numbers::pi * 100.0 / 48000.0));
  double y = 0.0;
  for (int i = 0; i < 48000; ++i)
    y = h.process(1.0);
  EXPECT_LT(std::fabs(y), 1e-6);
}

TEST(LadderFilter, StepsPerSampleByRate)
{
  struct Case {
    double rate;
    int steps;
  } cases[] = {{22050, 8}, {44100, 4}, {48000, 4}, {88200, 2}, {96000, 2}, {176400, 1}, {192000, 1}, {0, 4}};
  for (const Case& c : cases) {
    LadderFilter f;
    f.prepare(c.rate);
    f.setCutoffAndResonance(500.0, 0.0);
    EXPECT_EQ(f.stepsPerSample(), c.steps) << c.rate;
  }
}

TEST(LadderFilter, ResonanceCurves)
{
  struct Case {
    double r;
    double k0;
    double b;
    double blend;
    double makeup;
  } cases[] = {
      {0.0, 0.136, 1.0, 0.0, 0.0},  {0.5, 3.31, 0.3355, 0.0, 0.0}, {0.6, 3.734, 0.2537, -1, 0.0},
      {1.0, 4.2, 0.1304, 1.0, 1.0}, {1.5, 4.2, 0.1304, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    LadderFilter f;
    f.prepare(48000.0);
    f.setCutoffAndResonance(1000.0, c.r);
    EXPECT_NEAR(f.baseFeedback(), c.k0, 1e-12) << c.r;
    EXPECT_NEAR(f.baseCompensation(), c.b, 1e-12) << c.r;
    if (c.blend >= 0.0) {
      EXPECT_NEAR(f.blendWeight(), c.blend, 1e-12) << c.r;
    }
    EXPECT_NEAR(f.makeupWeight(), c.makeup, 1e-12) << c.r;
  }
  // Where the blend and the makeup start (calc: r about 0.539 and 0.795).
  auto firstAbove = [](auto weight) {
    for (double r = 0.0; r <= 1.0; r += 0.0005) {
      LadderFilter f;
      f.prepare(48000.0);
      f.setCutoffAndResonance(1000.0, r);
      if (weight(f) > 0.0)
        return r;
    }
    return 2.0;
  };
  EXPECT_NEAR(firstAbove([](const LadderFilter& f) { return f.blendWeight(); }), 0.539, 0.002);
  EXPECT_NEAR(firstAbove([](const LadderFilter& f) { return f.makeupWeight(); }), 0.795, 0.002);
  // Jitter only above 0.6.
  LadderFilter j;
  j.prepare(48000.0);
  j.setCutoffAndResonance(1000.0, 0.6);
  EXPECT_EQ(j.jitterDepth(), 0.0);
  j.setCutoffAndResonance(1000.0, 1.0);
  EXPECT_NEAR(j.jitterDepth(), 0.012, 1e-15);
}

TEST(LadderFilter, CoefficientLimits)
{
  LadderFilter f;
  f.prepare(48000.0);
  f.setCutoffAndResonance(0.4 * 48000.0, 1.0); // from 0.4 of the rate the feedback is gone
  EXPECT_EQ(f.feedback(), 0.0);
  f.setCutoffAndResonance(0.2, 0.0);
  EXPECT_EQ(f.cutoff(), 1.0);
  f.setCutoffAndResonance(1e9, 0.0);
  EXPECT_EQ(f.cutoff(), 0.49 * 48000.0);
  for (double rate : {22050.0, 48000.0, 192000.0}) {
    LadderFilter g;
    g.prepare(rate);
    g.setCutoffAndResonance(1e9, 1.0);
    EXPECT_LE(g.stepCoefficient(), 0.9) << rate;
  }
  // Steady settings at r <= 0.6: no recomputation although the jitter keeps stepping.
  LadderFilter s;
  s.prepare(48000.0);
  s.setCutoffAndResonance(800.0, 0.6);
  const auto updates = s.coefficientUpdates();
  for (int i = 0; i < 1000; ++i)
    s.setCutoffAndResonance(800.0, 0.6);
  EXPECT_EQ(s.coefficientUpdates(), updates);
  s.setCutoffAndResonance(800.0, 0.61);
  s.setCutoffAndResonance(800.0, 0.61);
  EXPECT_EQ(s.coefficientUpdates(), updates + 2);
}

namespace {

// Gain of the ladder for a small sine (linear region) at hz.
double ladderGain(double rate, double cutoff, double resonance, double hz)
{
  LadderFilter f;
  f.prepare(rate);
  const int n = static_cast<int>(rate * 0.4);
  std::vector<double> out;
  for (int i = 0; i < n; ++i) {
    f.setCutoffAndResonance(cutoff, resonance);
    out.push_back(f.process(0.01 * std::sin(2.0 * std::numbers::pi * hz * i / rate)));
  }
  std::vector<double> tail(out.begin() + n / 2, out.end());
  return cv9::test::toneAmplitude(tail, rate, hz) / 0.01;
}

double minus3dbPoint(double rate, double cutoff)
{
  double lo = 0.2 * cutoff, hi = 1.5 * cutoff;
  for (int i = 0; i < 14; ++i) {
    const double mid = 0.5 * (lo + hi);
    (cv9::test::toDb(ladderGain(rate, cutoff, 0.0, mid)) > -3.0103 ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

} // namespace

TEST(LadderFilter, OpenLoopResponse)
{
  // Resonance 0: DC gain 1 and -3 dB near 0.63 of the set cutoff, much the same at 48, 96 and 192 kHz.
  for (double rate : {48000.0, 96000.0, 192000.0}) {
    LadderFilter f;
    f.prepare(rate);
    double y = 0.0;
    for (int i = 0; i < static_cast<int>(rate); ++i) {
      f.setCutoffAndResonance(1000.0, 0.0);
      y = f.process(0.01);
    }
    EXPECT_NEAR(y / 0.01, 1.0, 1e-6) << rate;
  }
  for (double cutoff : {300.0, 1000.0, 3000.0}) {
    const double at48 = minus3dbPoint(48000.0, cutoff);
    EXPECT_NEAR(at48 / cutoff, 0.63, 0.03) << cutoff;
    EXPECT_NEAR(minus3dbPoint(96000.0, cutoff) / at48, 1.0, 0.02) << cutoff;
    EXPECT_NEAR(minus3dbPoint(192000.0, cutoff) / at48, 1.0, 0.02) << cutoff;
  }
}

TEST(LadderFilter, SelfOscillatesNearTheCutoff)
{
  // Full resonance: an impulse rings on at about 1.13 x 300 Hz .. 1.045 x 5 kHz (+-6 % for the
  // cutoff jitter's wander).
  struct Case {
    double cutoff;
    double ratio;
  } cases[] = {{300.0, 1.135}, {1000.0, 1.115}, {2000.0, 1.10}, {3000.0, 1.085}, {5000.0, 1.045}};
  for (double rate : {48000.0, 192000.0}) {
    for (const Case& c : cases) {
      LadderFilter f;
      f.prepare(rate);
      std::vector<double> out;
      const int n = static_cast<int>(rate * 0.6);
      for (int i = 0; i < n; ++i) {
        f.setCutoffAndResonance(c.cutoff, 1.0);
        out.push_back(f.process(i == 0 ? 0.1 : 0.0));
      }
      std::vector<double> tail(out.begin() + n / 3, out.end());
      ASSERT_GT(cv9::test::rms(tail, 0, tail.size()), 0.01) << "no oscillation at " << c.cutoff;
      const double hz = cv9::test::peakFrequency(tail, rate, 0.8 * c.cutoff, 1.4 * c.cutoff, c.cutoff / 100.0);
      EXPECT_NEAR(hz / c.cutoff, c.ratio, 0.06 * c.ratio) << c.cutoff << " Hz at " << rate;
    }
  }
}
