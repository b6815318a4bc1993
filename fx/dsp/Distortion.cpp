// Static waveshaper with five curves, drive, output level and a linear mix.
#include "fx/dsp/Distortion.h"

#include "fx/dsp/FxMath.h"

#include <cmath>

namespace cv9::dsp {

double Distortion::shape(int curve, double v)
{
  switch (curve) {
  case kClip:
    // Hard clip to ±1; the other curves approach ±1 smoothly.
    return std::clamp(v, -1.0, 1.0);
  case kOverdrive:
    return std::tanh(v);
  case kWaveshaper:
    return v / (std::abs(v) + 1.0);
  case kTube:
    // The curve is asymmetric, with slope 1.2 for positive inputs and 0.7 for negative ones.
    return v > 0.0 ? std::tanh(1.2 * v) : std::tanh(0.7 * v);
  case kTape:
    return v / std::sqrt(v * v + 1.0);
  default:
    return v;
  }
}

void Distortion::setParam(int index, double value)
{
  const double x = fx::clamp01(value);
  switch (index) {
  case 0:
    // 4x is mapped to a curve from 0 to 4, one per quarter step.
    mCurve = fx::roundEnum(4.0 * x, 0, 4);
    break;
  case 1:
    // Drive spans 0 to 36 dB, so x = 1 gives 10^1.8 ≈ 63.
    mDrive = std::pow(10.0, 36.0 * x / 20.0);
    break;
  case 2: {
    // Output is −24 dB at 0, 0 dB at 0.5 and +12 dB at 1.
    const double db = x < 0.5 ? 48.0 * x - 24.0 : 24.0 * (x - 0.5);
    mOutput = std::pow(10.0, db / 20.0);
    break;
  }
  case 3:
    mMix = x;
    break;
  default:
    break;
  }
}

void Distortion::process(double& left, double& right)
{
  const double yl = shape(mCurve, mDrive * left) * mOutput;
  const double yr = shape(mCurve, mDrive * right) * mOutput;
  // Linear crossfade between the shaped signal and the dry input.
  left = yl * mMix + (1.0 - mMix) * left;
  right = yr * mMix + (1.0 - mMix) * right;
}

} // namespace cv9::dsp
