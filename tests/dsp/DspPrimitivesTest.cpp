// The DSP primitives shared by the engine and the rack.
#include "dsp/Biquad.h"
#include "dsp/FastTanh.h"
#include "dsp/Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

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

TEST(Biquad, EveryDesignIsStableWhateverTheCornerAndRate)
{
  // A section is stable when its poles lie inside the unit circle: |a2| < 1 and |a1| < 1 + a2.
  // Corners at and beyond the Nyquist frequency are limited below it; those that fit are kept.
  for (BiquadType type : {BiquadType::LowShelf, BiquadType::HighShelf, BiquadType::Peaking, BiquadType::LowPass}) {
    for (double rate : {8000.0, 22050.0, 32000.0, 48000.0, 384000.0}) {
      for (double corner : {14678.61, 16000.0, 0.45 * rate, 0.5 * rate, 0.75 * rate, 2.0 * rate}) {
        for (double q : {0.378, 0.707, 2.5629, 5.0}) {
          Biquad s;
          designBiquad(s, type, corner, -7.91, q, rate);
          EXPECT_LT(std::fabs(s.a2), 1.0) << static_cast<int>(type) << " " << corner << " Hz at " << rate;
          EXPECT_LT(std::fabs(s.a1), 1.0 + s.a2) << static_cast<int>(type) << " " << corner << " Hz at " << rate;
        }
      }
    }
  }
  // A corner the rate holds is designed where it was asked for; one it cannot hold, at 0.45 of it.
  Biquad asked, limited, atLimit;
  designBiquad(asked, BiquadType::HighShelf, 14678.61, -4.0, 0.799, 44100.0);
  EXPECT_NEAR(asked.a1, 0.516405, 1e-6); // the cookbook value at 14678.61 Hz
  designBiquad(limited, BiquadType::HighShelf, 14678.61, -4.0, 0.799, 22050.0);
  designBiquad(atLimit, BiquadType::HighShelf, 0.45 * 22050.0, -4.0, 0.799, 22050.0);
  EXPECT_EQ(limited.a1, atLimit.a1);
  EXPECT_EQ(limited.b0, atLimit.b0);
}

TEST(Fft, MatchesTheDirectTransformAtEverySize)
{
  // Against the sum that defines it, on random input: a wrong reversal or twiddle moves whole bins.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  for (std::size_t n : {1u, 2u, 8u, 256u}) {
    std::vector<std::complex<double>> x(n);
    for (auto& v : x)
      v = {uniform(rng), uniform(rng)};
    std::vector<std::complex<double>> y = x;
    fft(y);
    for (std::size_t k = 0; k < n; ++k) {
      std::complex<double> direct = 0.0;
      for (std::size_t i = 0; i < n; ++i)
        direct +=
            x[i] * std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(i * k % n) / static_cast<double>(n));
      EXPECT_LT(std::abs(y[k] - direct), 1e-12 * static_cast<double>(n)) << "n " << n << " bin " << k;
    }
  }
}
