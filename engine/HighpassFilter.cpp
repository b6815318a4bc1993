// One-pole high-pass coefficient handling.
#include "engine/HighpassFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cv9::dsp {

void HighpassFilter::prepare(double sampleRate)
{
  mSampleRate = sampleRate > 0.0 ? sampleRate : 48000.0;
  mCoefficient = std::exp(-2.0 * std::numbers::pi * mCutoff / mSampleRate);
  reset();
}

// The pole exp(-2 pi f / rate) lies within (0, 1) whatever the corner, and the corner is kept
// below the Nyquist frequency besides: stable at every rate.
void HighpassFilter::setCutoff(double hz)
{
  mCutoff = hz < 1.0 ? 1.0 : std::min(hz, 0.49 * mSampleRate);
  mCoefficient = std::exp(-2.0 * std::numbers::pi * mCutoff / mSampleRate);
}

void HighpassFilter::reset()
{
  mLastInput = 0.0;
  mLastOutput = 0.0;
}

} // namespace cv9::dsp
