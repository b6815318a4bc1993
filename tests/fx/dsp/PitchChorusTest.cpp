// The pitch chorus, measured from rendered audio.
#include "fx/dsp/PitchChorus.h"
#include "tests/fx/dsp/FxTestSupport.h"

#include <gtest/gtest.h>

namespace cv9::dsp::test {
namespace {

TEST(PitchChorus, FiftyCentsUpAndDownPerVoice)
{
  // Voice A (left) +50 cents: ratio 1.029302; voice B (right) -50 cents: ratio 0.971532. Inside a
  // grain a tap reads at the ratio; the crossfades every 1024 samples join taps that lie
  // 1024 |ratio - 1| samples apart (30 for +50 cents). A tone whose cycle is that offset joins
  // seamlessly and comes out at f x ratio (for other tones the output splits into lines
  // sr / 1024 = 46.9 Hz apart around f, the usual two-tap shifter sound).
  ScopedFlushDenormals ftz;
  for (const double ratio : {1.029302, 0.971532}) {
    const bool up = ratio > 1.0;
    auto p = makeEffect<PitchChorus>(
        48000, {{0, up ? 1.0 : 0.0}, {1, up ? 1.0 : 0.0}, {2, 0.0}, {3, 0.0}, {4, 0.0}, {7, 1.0}});
    const double f = 48000.0 / (1024.0 * std::abs(ratio - 1.0));
    const Stereo out = run(*p, sine(f, 48000, 144000));
    EXPECT_NEAR(zeroCrossingFrequency(out.left, 48000, 48000, 96000), f * ratio, 0.1) << ratio;
  }
}

TEST(PitchChorus, RatioStaysOneUntilAPitchValueArrives)
{
  ScopedFlushDenormals ftz;
  auto p = makeEffect<PitchChorus>(48000, {{7, 1.0}});
  const Stereo out = run(*p, sine(1000.0, 48000, 96000));
  EXPECT_NEAR(zeroCrossingFrequency(out.left, 48000, 48000, 48000), 1000.0, 0.2);
  EXPECT_NEAR(zeroCrossingFrequency(out.right, 48000, 48000, 48000), 1000.0, 0.2);
}

TEST(PitchChorus, RatioOneIsADelayedCopyWithWindowRipple)
{
  // Both taps 1024 samples back; their sine windows sum to between 1 and sqrt(2) (0..+3 dB).
  ScopedFlushDenormals ftz;
  auto p = makeEffect<PitchChorus>(48000, {{0, 0.5}, {1, 0.5}, {2, 0.0}, {4, 0.0}, {7, 1.0}});
  const Stereo out = run(*p, sine(1500.0, 48000, 20000));
  double lo = 1e9, hi = 0.0;
  for (size_t k = 4096; k + 32 <= 20000; k += 32) {
    const double a = toneAmplitude(out.left, 1500.0, 48000, k, 32);
    lo = std::min(lo, a);
    hi = std::max(hi, a);
  }
  EXPECT_NEAR(lo, 1.0, 0.03); // the 32-sample measuring window rounds off the minimum
  EXPECT_NEAR(hi, std::sqrt(2.0), 0.02);
}

TEST(PitchChorus, DelayKnobAddsItsOffset)
{
  // Delay A at 1 is 500 ms = 24000 samples on top of the taps' 1024.
  ScopedFlushDenormals ftz;
  auto p = makeEffect<PitchChorus>(48000, {{0, 0.5}, {2, 1.0}, {4, 0.0}, {7, 1.0}});
  const Stereo out = run(*p, impulse(26000));
  size_t onset = 0;
  for (size_t i = 0; i < out.left.size() && onset == 0; ++i) {
    if (std::abs(out.left[i]) > 1e-9)
      onset = i;
  }
  EXPECT_NEAR(static_cast<double>(onset), 25024.0, 2.0);
}

TEST(PitchChorus, MixEnds)
{
  ScopedFlushDenormals ftz;
  const auto l = noise(5000, 41), r = noise(5000, 42);
  auto dry = makeEffect<PitchChorus>(48000, {{7, 0.0}});
  const Stereo a = run(*dry, l, r);
  EXPECT_EQ(a.left, l);
  EXPECT_EQ(a.right, r);
}

} // namespace
} // namespace cv9::dsp::test
