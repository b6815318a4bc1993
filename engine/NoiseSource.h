// The shared noise the voices read: the coloured noise generated at the host's base rate (44.1 or
// 48 kHz when the internal rate is a power-of-two multiple of one) and brought up to the internal rate
// by half-band interpolation, so the noise below 20 kHz is the same at every oversampling factor and
// host rate.
#pragma once

#include "engine/HalfbandDecimator.h"
#include "engine/Oscillator.h"

#include <array>

namespace cv9::dsp {

class NoiseSource {
public:
  NoiseSource();

  // The internal rate (48000 when not above 0); starts the noise over.
  void prepare(double sampleRate);
  void reset();
  double tick();

private:
  static constexpr int kMaxFactor = 16;
  void refill();

  Oscillator mNoise;
  int mFactor = 1;
  int mNext = 0;
  std::array<double, kMaxFactor> mRun{};
  HalfbandStage<12> mFirst;
  std::array<HalfbandStage<4>, 3> mLater;
};

} // namespace cv9::dsp
