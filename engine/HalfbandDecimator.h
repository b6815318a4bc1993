// Two-times polyphase IIR half-band decimators that bring the oversampled voice signal back to the
// host rate: a 12-coefficient stage for the last halving and a 4-coefficient stage before it at 4x
// (the same stages bring the shared noise up to the internal rate).
#pragma once

#include <array>
#include <cstddef>

namespace cv9::dsp {

// One halving stage: two all-pass chains on the even and odd input samples.
template <std::size_t N>
class HalfbandStage {
  static_assert(N % 2 == 0, "the two branches need the same length");

public:
  explicit constexpr HalfbandStage(const std::array<double, N>& coefficients) : mC(coefficients) {}

  void reset()
  {
    mX.fill(0.0);
    mY.fill(0.0);
  }

  // a then b in time order give one output sample.
  double process(double a, double b)
  {
    double p = b;
    double q = a;
    runChains(p, q);
    return 0.5 * (p + q);
  }

  // The same filter run the other way: one sample in, the two output samples of twice the rate in
  // time order (the passband at unity gain).
  void interpolate(double x, double& first, double& second)
  {
    first = x;
    second = x;
    runChains(first, second);
  }

private:
  std::array<double, N> mC;
  std::array<double, N> mX{};
  std::array<double, N> mY{};

  // p through the even coefficients' all-pass chain, q through the odd ones'.
  void runChains(double& p, double& q)
  {
    for (std::size_t j = 0; j < N; j += 2) {
      const double p1 = (p - mY[j]) * mC[j] + mX[j];
      mX[j] = p;
      mY[j] = p1;
      const double q1 = (q - mY[j + 1]) * mC[j + 1] + mX[j + 1];
      mX[j + 1] = q;
      mY[j + 1] = q1;
      p = p1;
      q = q1;
    }
  }
};

// One output channel's decimator for an oversampling factor of 1, 2 or 4.
class HalfbandDecimator {
public:
  static constexpr std::array<double, 12> kCoefficients12 = {
      0.036681502163648017, 0.13654762463195794, 0.27463175937945444, 0.4231386174365671,
      0.5610986978791953,   0.6775400499741618,  0.769741833863227,   0.8398896248496389,
      0.892260818003879,    0.9315419599631839,  0.9620945483780842,  0.9878163707328959};
  static constexpr std::array<double, 4> kCoefficients4 = {0.04189399199765617, 0.168903482439952, 0.39056077292116603,
                                                           0.7438957482684793};

  HalfbandDecimator();

  // Clears the histories; called whenever the oversampling factor changes.
  void reset();

  // Reduces `factor` internal samples (1, 2 or 4, in time order) to one host-rate sample.
  // Any other factor passes the first sample through.
  double process(const double* in, int factor);

private:
  HalfbandStage<12> mStage12;
  HalfbandStage<4> mStage4;
};

} // namespace cv9::dsp
