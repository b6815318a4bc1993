// High-pass and ladder filters: coefficients, resonance curves, both stage paths, and the
// responses measured on sine and impulse inputs.
#include "engine/HighpassFilter.h"
#include "engine/LadderFilter.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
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
  // Above 288 kHz one step every few samples, so that the ladder runs near 192 kHz.
  struct Case {
    double rate;
    int steps, samplesPerStep;
    double stepRate;
  } cases[] = {{22050, 8, 1, 176400},  {44100, 4, 1, 176400},  {48000, 4, 1, 192000},  {88200, 2, 1, 176400},
               {96000, 2, 1, 192000},  {176400, 1, 1, 176400}, {192000, 1, 1, 192000}, {352800, 1, 2, 176400},
               {384000, 1, 2, 192000}, {705600, 1, 4, 176400}, {768000, 1, 4, 192000}, {0, 4, 1, 192000}};
  for (const Case& c : cases) {
    LadderFilter f;
    f.prepare(c.rate);
    f.setCutoffAndResonance(500.0, 0.0);
    EXPECT_EQ(f.stepsPerSample(), c.steps) << c.rate;
    EXPECT_EQ(f.samplesPerStep(), c.samplesPerStep) << c.rate;
    EXPECT_EQ(f.stepRate(), c.stepRate) << c.rate;
  }
  // The top of the range follows the host's rate up to 48 kHz, whatever the oversampling.
  struct Limit {
    double rate, baseRate, limit;
  } limits[] = {{44100, 0, 44100},      {176400, 44100, 44100}, {88200, 44100, 44100},
                {192000, 48000, 48000}, {192000, 0, 48000},     {384000, 96000, 48000}};
  for (const Limit& l : limits) {
    LadderFilter f;
    f.prepare(l.rate, l.baseRate);
    f.setCutoffAndResonance(1e9, 0.0);
    EXPECT_EQ(f.limitRate(), l.limit) << l.rate << " on " << l.baseRate;
    EXPECT_EQ(f.cutoff(), 0.49 * l.limit) << l.rate << " on " << l.baseRate;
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

TEST(LadderFilter, SelfOscillationAlikeAtEveryRate)
{
  // Full resonance, an impulse: at 384 and 768 kHz (4x on 96 and 192 kHz hosts) the ladder rings at
  // the pitch and level of its 192 kHz steps at 48 kHz, read every 8th and 16th sample. Stepped once
  // per sample, its feedback came round sooner than its curves allow for, and with its jitter drawn
  // per sample it rang 10-54 cents away, its level off by more than 0.5 dB at five of the six.
  // Within 0.5 cents (the pitch search's resolution) and 0.5 dB (the output smoothing at 5 kHz at
  // 48 kHz: 0.3 dB).
  for (double cutoff : {300.0, 2000.0, 5000.0}) {
    const auto ring = [cutoff](double rate, double baseRate) {
      LadderFilter f;
      f.prepare(rate, baseRate);
      const int every = static_cast<int>(rate / 48000.0);
      std::vector<double> out;
      for (int i = 0; i < static_cast<int>(rate * 0.4); ++i) {
        f.setCutoffAndResonance(cutoff, 1.0);
        const double y = f.process(i < every ? 0.1 : 0.0);
        if (i % every == every - 1)
          out.push_back(y);
      }
      return std::vector<double>(out.begin() + out.size() / 4, out.end());
    };
    const auto at48 = ring(48000.0, 48000.0);
    const double hz = cv9::test::peakFrequency(at48, 48000.0, 0.9 * cutoff, 1.3 * cutoff, cutoff / 200.0);
    const double level = cv9::test::toneAmplitude(at48, 48000.0, hz);
    ASSERT_GT(level, 0.01) << cutoff;
    for (double rate : {384000.0, 768000.0}) {
      const auto x = ring(rate, rate / 4.0);
      const double here = cv9::test::peakFrequency(x, 48000.0, 0.9 * cutoff, 1.3 * cutoff, cutoff / 200.0);
      EXPECT_NEAR(cv9::test::centsBetween(here, hz), 0.0, 0.5) << cutoff << " Hz at " << rate;
      EXPECT_NEAR(cv9::test::toDb(cv9::test::toneAmplitude(x, 48000.0, here) / level), 0.0, 0.5)
          << cutoff << " Hz at " << rate;
    }
  }
}

TEST(LadderFilter, RingsAsAt192kHzStepsOnHostsOf88And176kHz)
{
  // Full resonance, an impulse: on 88.2 and 176.4 kHz hosts the ladder steps at 176.4 kHz, and rang
  // 1.6 cents flat of its 192 kHz steps at 300 Hz and 32 at 13 kHz, its threshold elsewhere too.
  // Its step coefficient and feedback corrected for the step rate, it rings within 2 cents of 1x on
  // 48 kHz (the correction's own residue stays under about 1.3 cents), and within 0.5 dB (the output
  // smoothing carried over from 48 kHz meets that exactly only at the resonance's own frequency).
  struct Rate {
    double rate, hostRate;
  } const rates[] = {{88200.0, 88200.0}, {176400.0, 88200.0}, {352800.0, 88200.0}, {705600.0, 176400.0}};
  // The pitch read at 48 kHz, or every so many samples at 88.2 kHz; the level at the full rate.
  const auto ring = [](double rate, double hostRate, double cutoff, double& level) {
    LadderFilter f;
    f.prepare(rate, hostRate);
    const double readRate = rate == 48000.0 ? rate : 88200.0;
    const int every = static_cast<int>(rate / readRate);
    std::vector<double> out;
    for (int i = 0; i < static_cast<int>(rate * 0.5); ++i) {
      f.setCutoffAndResonance(cutoff, 1.0);
      out.push_back(f.process(i < every ? 0.1 : 0.0));
    }
    const std::vector<double> tail(out.end() - static_cast<std::ptrdiff_t>(rate * 0.1), out.end());
    std::vector<double> read;
    for (std::size_t i = 0; i < tail.size(); i += static_cast<std::size_t>(every))
      read.push_back(tail[i]);
    const double hz = cv9::test::peakFrequency(read, readRate, 0.8 * cutoff, 1.4 * cutoff, cutoff / 300.0);
    level = cv9::test::toneAmplitude(tail, rate, hz);
    return hz;
  };
  for (double cutoff : {300.0, 2000.0, 5000.0, 8000.0, 12000.0}) {
    double level48 = 0.0;
    const double at48 = ring(48000.0, 48000.0, cutoff, level48);
    ASSERT_GT(level48, 0.01) << cutoff;
    for (const Rate& r : rates) {
      double level = 0.0;
      const double hz = ring(r.rate, r.hostRate, cutoff, level);
      EXPECT_NEAR(cv9::test::centsBetween(hz, at48), 0.0, 2.0) << cutoff << " Hz at " << r.rate;
      EXPECT_NEAR(cv9::test::toDb(level / level48), 0.0, 0.5) << cutoff << " Hz at " << r.rate;
    }
  }
}
