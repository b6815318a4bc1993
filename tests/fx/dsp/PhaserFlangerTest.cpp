// Phaser and flanger, measured from rendered audio: static notches, LFO rates, through-zero.
#include "fx/dsp/Flanger.h"
#include "fx/dsp/Phaser.h"
#include "tests/fx/dsp/FxTestSupport.h"

#include <complex>
#include <gtest/gtest.h>

namespace cv9::dsp::test {
namespace {

double steadyGainDb(EffectBase& e, double hz, double sampleRate)
{
  e.reset();
  const auto in = sine(hz, sampleRate, 24000);
  const Stereo out = run(e, in);
  return toDb(toneAmplitude(out.left, hz, sampleRate, 12000, 12000));
}

TEST(Phaser, StaticResponseMatchesTheAllPassChain)
{
  // Depth 0, feedback 0, mix 1: output = (A(z)^n + 1) / 2 with every section at the centre.
  // Stages x = 0.5 gives 4 sections, Center x = 0.5 gives 894.4 Hz.
  ScopedFlushDenormals ftz;
  const double sr = 48000, centre = 200.0 * std::sqrt(20.0), sharp = 0.5;
  auto p = makeEffect<Phaser>(sr, {{1, 0.0}, {2, 0.0}, {3, 0.5}, {4, 0.5}, {6, 1.0}});
  const double w0 = 2.0 * kPi * centre / sr;
  const double alpha = std::sin(w0) / (2.0 * sharp);
  const double a = (1.0 - alpha) / (1.0 + alpha), b = -(1.0 + a) * std::cos(w0);
  auto analyticDb = [&](double hz) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * hz / sr);
    const std::complex<double> ap = (a + b * z1 + z1 * z1) / (1.0 + b * z1 + a * z1 * z1);
    return toDb(std::abs((std::pow(ap, 4) + 1.0) / 2.0));
  };
  for (double hz : {100.0, 300.0, 600.0, 894.4, 1500.0, 3000.0, 8000.0}) {
    const double expected = analyticDb(hz);
    if (expected < -30.0)
      continue;
    EXPECT_NEAR(steadyGainDb(*p, hz, sr), expected, 0.5) << hz << " Hz";
  }
  // The notches lie where the chain's phase is an odd multiple of pi: one per section.
  int notches = 0;
  for (double hz = 5.0; hz < 23900.0; hz *= 1.0005) {
    const double here = analyticDb(hz);
    if (here < -20.0 && analyticDb(hz * 1.0005) > here && analyticDb(hz / 1.0005) > here) {
      const double measured = steadyGainDb(*p, hz, sr);
      if (here > -60.0) {
        EXPECT_NEAR(measured, here, 1.0) << "notch at " << hz;
      } else {
        EXPECT_LT(measured, -50.0) << "notch at " << hz;
      }
      ++notches;
    }
  }
  EXPECT_EQ(notches, 4); // four second-order sections
}

// Delay of the flanger's wet tap over time, from impulses read back through colour +1, mix 1
// with the dry half removed.
std::vector<double> flangerDelays(Flanger& f, double sampleRate, double seconds, size_t spacing)
{
  const size_t n = static_cast<size_t>(seconds * sampleRate);
  std::vector<double> in(n, 0.0);
  for (size_t i = 0; i < n; i += spacing)
    in[i] = 1.0;
  const Stereo out = run(f, in);
  std::vector<double> delays;
  for (size_t k = 0; k + spacing < n; k += spacing) {
    double m0 = 0, m1 = 0;
    for (size_t t = 1; t < spacing; ++t) {
      m0 += out.left[k + t];
      m1 += out.left[k + t] * static_cast<double>(t);
    }
    delays.push_back(m1 / m0);
  }
  return delays;
}

double periodOf(const std::vector<double>& d, double stepSeconds)
{
  // Time between the first two maxima of a triangle sampled every stepSeconds.
  double hi = 0;
  for (double v : d)
    hi = std::max(hi, v);
  std::vector<size_t> peaks;
  for (size_t k = 1; k + 1 < d.size(); ++k) {
    if (d[k] > hi * 0.995 && d[k] >= d[k - 1] && d[k] > d[k + 1] && (peaks.empty() || k > peaks.back() + 3))
      peaks.push_back(k);
  }
  return peaks.size() >= 2 ? static_cast<double>(peaks[1] - peaks[0]) * stepSeconds : 0.0;
}

TEST(Flanger, UnsetRateRunsAtPointThreeHertzAndKnobRateFollowsTheSampleRate)
{
  ScopedFlushDenormals ftz;
  struct Case {
    double sampleRate;
    double rateKnob; // negative: never set
    double hz;
  };
  for (const Case c : {Case{48000, -1, 0.3}, Case{96000, std::log(20.0) / std::log(160.0), 1.0}}) {
    auto f = std::make_unique<Flanger>();
    f->prepare(c.sampleRate);
    if (c.rateKnob >= 0)
      f->setParam(0, c.rateKnob);
    f->setParam(1, 0.5); // one octave each way
    f->setParam(3, 0.5); // 2.45 ms
    f->setParam(5, 1.0);
    const size_t spacing = static_cast<size_t>(c.sampleRate / 100.0);
    const auto d = flangerDelays(*f, c.sampleRate, 2.5 / c.hz + 0.2, spacing);
    EXPECT_NEAR(periodOf(d, 0.01), 1.0 / c.hz, 0.03 / c.hz) << c.sampleRate;
  }
}

TEST(Flanger, DepthZeroNotchesFollowTheColour)
{
  // Manual at its minimum: 0.5 ms = 24 samples at 48 kHz. Colour +1 adds the delayed copy
  // (notches at odd multiples of 1 / 2 tau), colour -1 subtracts it (notches at multiples of 1 / tau).
  ScopedFlushDenormals ftz;
  struct Case {
    double colour;
    double notchHz;
    double peakHz;
  };
  for (const Case c : {Case{0.0, 1000.0, 2000.0}, Case{0.0, 3000.0, 4000.0}, Case{1.0, 2000.0, 1000.0}}) {
    auto f = makeEffect<Flanger>(48000, {{1, 0.0}, {3, 0.0}, {5, 1.0}, {6, c.colour}});
    EXPECT_LT(steadyGainDb(*f, c.notchHz, 48000), -60.0) << c.notchHz;
    EXPECT_NEAR(steadyGainDb(*f, c.peakHz, 48000), 0.0, 0.01) << c.peakHz;
  }
}

TEST(Flanger, ThroughZeroAtDepthZeroGivesTheDelayedSignalOrSilence)
{
  ScopedFlushDenormals ftz;
  const auto in = noise(4000, 11);
  auto plus = makeEffect<Flanger>(48000, {{1, 0.0}, {3, 0.0}, {5, 1.0}, {6, 0.0}, {7, 1.0}});
  auto minus = makeEffect<Flanger>(48000, {{1, 0.0}, {3, 0.0}, {5, 1.0}, {6, 1.0}, {7, 1.0}});
  const Stereo a = run(*plus, in), b = run(*minus, in);
  for (size_t i = 24; i < in.size(); ++i) {
    ASSERT_NEAR(a.left[i], in[i - 24], 1e-12) << i;
    ASSERT_EQ(b.left[i], 0.0) << i;
  }
}

TEST(Phaser, UnsetRateRunsAtPointFourHertz)
{
  // The swept notch moves the output level of a steady tone; its envelope repeats at the LFO rate.
  ScopedFlushDenormals ftz;
  auto p = makeEffect<Phaser>(48000, {{1, 1.0}, {6, 1.0}});
  const size_t n = 48000 * 6;
  const auto in = sine(1000.0, 48000, n);
  const Stereo out = run(*p, in);
  std::vector<double> level;
  for (size_t k = 0; k + 480 <= n; k += 480)
    level.push_back(toneAmplitude(out.left, 1000.0, 48000, k, 480));
  // Correlate the level with itself shifted by whole 10 ms steps; the best lag is the period.
  size_t best = 0;
  double bestScore = -1e300;
  for (size_t lag = 150; lag < 400; ++lag) {
    double s = 0;
    for (size_t k = 0; k + lag < level.size(); ++k)
      s -= std::abs(level[k] - level[k + lag]);
    s /= static_cast<double>(level.size() - lag);
    if (s > bestScore) {
      bestScore = s;
      best = lag;
    }
  }
  EXPECT_NEAR(static_cast<double>(best) * 0.01, 2.5, 0.03);
}

} // namespace
} // namespace cv9::dsp::test
