// The half-band decimators that bring the oversampled mix back to the host rate, measured with
// sines: flat pass band, deep rejection of everything that would alias, unit DC gain.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/HalfbandDecimator.h"

namespace cv9::test {
namespace {

constexpr double kOutRate = 48000.0;
constexpr int kSettle = 8000;
constexpr int kWindow = 48000; // one second: every whole-hertz tone has whole cycles in it

// Amplitude of the output at outHz for an input sine at inHz (input rate factor x 48 kHz).
double OutputAmplitude(int factor, double inHz, double outHz)
{
  dsp::HalfbandDecimator d;
  const double inRate = kOutRate * factor;
  double in[4];
  double re = 0.0, im = 0.0;
  for (int n = 0; n < kSettle + kWindow; ++n) {
    for (int k = 0; k < factor; ++k) {
      const long long idx = static_cast<long long>(n) * factor + k;
      // Phase reduced exactly in integers: inHz is whole, so idx * inHz mod inRate is exact.
      const double phase = std::fmod(static_cast<double>(idx) * inHz, inRate) / inRate;
      in[k] = std::sin(2.0 * std::numbers::pi * phase + 0.3);
    }
    const double y = d.process(in, factor);
    if (n >= kSettle) {
      const double p = std::fmod(static_cast<double>(n - kSettle) * outHz, kOutRate) / kOutRate;
      re += y * std::cos(2.0 * std::numbers::pi * p);
      im += y * std::sin(2.0 * std::numbers::pi * p);
    }
  }
  return 2.0 * std::hypot(re, im) / kWindow;
}

double AliasOf(double hz)
{
  double f = std::fmod(hz, kOutRate);
  return f > kOutRate / 2 ? kOutRate - f : f;
}

TEST(HalfbandDecimation, PassBandIsFlatTo049Fs)
{
  for (int factor : {2, 4})
    for (double hz : {20.0, 1000.0, 10000.0, 20000.0, 22000.0, 23520.0}) {
      const double db = 20.0 * std::log10(OutputAmplitude(factor, hz, hz));
      EXPECT_LT(std::fabs(db), 0.001) << factor << "x " << hz << " Hz: " << db << " dB";
    }
}

TEST(HalfbandDecimation, RejectsEverythingThatWouldAliasFrom051Fs)
{
  const double twoX[] = {24480.0, 26000.0, 30000.0, 40000.0, 47000.0};
  const double fourX[] = {24480.0, 30000.0, 47000.0, 49000.0, 60000.0, 71520.0, 72480.0, 90000.0, 95000.0};
  for (double hz : twoX) {
    const double db = 20.0 * std::log10(OutputAmplitude(2, hz, AliasOf(hz)));
    EXPECT_LT(db, -100.0) << "2x " << hz << " Hz";
  }
  for (double hz : fourX) {
    const double db = 20.0 * std::log10(OutputAmplitude(4, hz, AliasOf(hz)));
    EXPECT_LT(db, -100.0) << "4x " << hz << " Hz";
  }
}

TEST(HalfbandDecimation, DcGainIsOne)
{
  for (int factor : {1, 2, 4}) {
    dsp::HalfbandDecimator d;
    const double in[4] = {1.0, 1.0, 1.0, 1.0};
    double y = 0.0;
    for (int n = 0; n < 4000; ++n)
      y = d.process(in, factor);
    EXPECT_NEAR(y, 1.0, 1e-12) << factor;
  }
}

} // namespace
} // namespace cv9::test
