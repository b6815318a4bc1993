// The three choruses, measured from rendered audio.
#include "fx/dsp/DigitalChorus.h"
#include "fx/dsp/StudioChorus.h"
#include "fx/dsp/SynthChorus.h"
#include "tests/fx/dsp/FxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace cv9::dsp::test {
namespace {

TEST(SynthChorus, AmountZeroIsBitExactAndWidthZeroIsMono)
{
  ScopedFlushDenormals ftz;
  const auto l = noise(20000, 1), r = noise(20000, 2);

  auto dry = makeEffect<SynthChorus>(48000, {{0, 1.0}, {1, 0.5}, {3, 0.0}});
  const Stereo a = run(*dry, l, r);
  EXPECT_EQ(a.left, l);
  EXPECT_EQ(a.right, r);

  auto mono = makeEffect<SynthChorus>(48000, {{2, 0.0}, {3, 1.0}});
  const Stereo b = run(*mono, l, r);
  EXPECT_EQ(b.left, b.right);
}

TEST(SynthChorus, NormalizationGivesUnityDcGainForModel60ModeI)
{
  // Steady DC passes line, filters and direct path alike: gain (input x wet + direct) x norm,
  // which is 1 exactly when the width does not exceed 1 (normalization 0.51685).
  ScopedFlushDenormals ftz;
  struct Case {
    double width;
    double gain;
  };
  for (const Case c : {Case{0.5, 1.0}, Case{1.0, 1.0 / (2.0 * 1.18 * 0.86 + 0.92) * (1.18 * 0.86 + 0.92)}}) {
    auto e = makeEffect<SynthChorus>(48000, {{2, c.width}});
    const Stereo out = run(*e, std::vector<double>(20000, 0.25));
    EXPECT_NEAR(out.left.back() / 0.25, c.gain, 1e-9) << "width knob " << c.width;
  }
}

TEST(SynthChorus, DelaySweepsBetweenItsLimitsAtTheModelRate)
{
  // Model "60" mode I at 48 kHz: delay 345.6 / clamp(1 +- 0.16) = 297.9 .. 411.4 samples at 0.51 Hz.
  // Impulses every 600 samples; the left output after each impulse is the left line alone, whose
  // centroid is the delay plus the two one-pole low-passes' delays (1 - c) / c each.
  ScopedFlushDenormals ftz;
  auto e = makeEffect<SynthChorus>(48000, {{3, 1.0}});
  const size_t spacing = 600, count = 260; // a little over three seconds
  std::vector<double> in(spacing * count, 0.0);
  for (size_t k = 0; k < count; ++k)
    in[k * spacing] = 1.0;
  const Stereo out = run(*e, in);

  const double cIn = 1.0 - std::exp(-2.0 * kPi * 7200.0 / 48000.0);
  const double cOut = 1.0 - std::exp(-2.0 * kPi * 5200.0 / 48000.0);
  const double filterDelay = (1.0 - cIn) / cIn + (1.0 - cOut) / cOut;
  std::vector<double> delays;
  for (size_t k = 1; k < count; ++k) {
    double m0 = 0, m1 = 0;
    for (size_t t = 200; t < spacing; ++t) {
      m0 += out.left[k * spacing + t];
      m1 += out.left[k * spacing + t] * static_cast<double>(t);
    }
    delays.push_back(m1 / m0 - filterDelay);
  }
  EXPECT_NEAR(*std::min_element(delays.begin(), delays.end()), 297.9, 1.5);
  EXPECT_NEAR(*std::max_element(delays.begin(), delays.end()), 411.4, 1.5);

  // Successive maxima are one LFO period apart: 1 / 0.51 s.
  std::vector<size_t> peaks;
  for (size_t k = 1; k + 1 < delays.size(); ++k) {
    if (delays[k] > 409.0 && delays[k] >= delays[k - 1] && delays[k] > delays[k + 1])
      peaks.push_back(k);
  }
  ASSERT_GE(peaks.size(), 2u);
  const double period = static_cast<double>((peaks[1] - peaks[0]) * spacing) / 48000.0;
  EXPECT_NEAR(period, 1.0 / 0.51, 0.03);
}

TEST(StudioChorus, ModeFourIsModeThreeWithAWetSignal4point5DbLouder)
{
  ScopedFlushDenormals ftz;
  const auto l = noise(30000, 3), r = noise(30000, 4);
  auto three = makeEffect<StudioChorus>(48000, {{0, 2.0 / 3.0}});
  auto four = makeEffect<StudioChorus>(48000, {{0, 1.0}});
  const Stereo a = run(*three, l, r), b = run(*four, l, r);
  const double ratio = std::pow(10.0, 4.5 / 20.0);
  double worst = 0.0;
  for (size_t i = 0; i < l.size(); ++i) {
    worst = std::max(worst, std::abs((b.left[i] - l[i]) - ratio * (a.left[i] - l[i])));
    worst = std::max(worst, std::abs((b.right[i] - r[i]) - ratio * (a.right[i] - r[i])));
  }
  EXPECT_LT(worst, 1e-12);
}

TEST(StudioChorus, ReadDistanceStaysInsideTheLineAtVeryHighRates)
{
  // At 600 kHz mode "1" asks for 6000 samples of a 4096-sample line: the read is held at 4092.
  ScopedFlushDenormals ftz;
  auto e = makeEffect<StudioChorus>(600000, {{0, 0.0}});
  const auto in = impulse(12000);
  const Stereo out = run(*e, in);
  size_t onset = 0;
  for (size_t i = 1; i < out.left.size() && onset == 0; ++i) {
    if (std::abs(out.left[i]) > 1e-6)
      onset = i;
  }
  EXPECT_GE(onset, 4000u);
  EXPECT_LE(onset, 4092u + 8u);
}

TEST(DigitalChorus, VoicesKnobSetsCountAndWetScaling)
{
  // Depth 0: every voice reads the base delay (7 ms = 336 samples), so an impulse returns
  // n / sqrt(n) = sqrt(n) for n voices, and unscaled for one voice.
  ScopedFlushDenormals ftz;
  struct Case {
    double knob;
    int voices;
  };
  for (const Case c : {Case{0.0, 1}, Case{0.5, 3}, Case{1.0, 4}}) {
    auto e = makeEffect<DigitalChorus>(48000, {{1, 0.0}, {4, 1.0}, {5, c.knob}});
    const Stereo out = run(*e, impulse(400));
    EXPECT_NEAR(out.left[336], std::sqrt(static_cast<double>(c.voices)), 1e-12) << "knob " << c.knob;
    EXPECT_NEAR(out.right[336], std::sqrt(static_cast<double>(c.voices)), 1e-12);
  }
}

TEST(DigitalChorus, OneVoiceSweepsFromTheBaseDelay)
{
  // One voice keeps its phase at 0 after reset: sin(0) = 0 puts the first read at base + depth / 2.
  ScopedFlushDenormals ftz;
  auto e = makeEffect<DigitalChorus>(48000, {{0, 0.0}, {1, 1.0}, {4, 1.0}, {5, 0.0}});
  const Stereo out = run(*e, impulse(1200));
  // Depth 15 ms = 720 samples: the impulse returns near 336 + 360 samples (the sweep is slow).
  const auto peak = std::max_element(out.left.begin() + 1, out.left.end(),
                                     [](double a, double b) { return std::abs(a) < std::abs(b); });
  EXPECT_NEAR(static_cast<double>(peak - out.left.begin()), 696.0, 4.0);
}

} // namespace
} // namespace cv9::dsp::test
