// Phaser: swept second-order all-pass sections with saturated, filtered feedback.
#include "fx/dsp/Phaser.h"

#include "fx/dsp/FxMath.h"
#include "fx/dsp/ModulationMath.h"

#include <cmath>

namespace cv9::dsp {

namespace {
constexpr int kSectionCounts[4] = {2, 3, 4, 6};
}

void Phaser::prepare(double sampleRate)
{
  mSampleRate = fx::rateOrDefault(sampleRate);
  if (mIncrement == 0.0)
    mIncrement = fx::kTwoPi * 0.4 / mSampleRate;
  mRadiansPerHz = fx::kTwoPi / mSampleRate;
  mHighPassPole = fx::highPassPole(140.0, mSampleRate);
  mLowPassCoeff = fx::lowPassCoeff(9000.0, mSampleRate);
  reset();
}

void Phaser::reset()
{
  mLeft = Channel{};
  mRight = Channel{};
  mPhaseL = 0.0;
  mPhaseR = mStereo ? fx::kPi : 0.0;
}

void Phaser::setParam(int index, double value)
{
  const double x = fx::clamp01(value);
  switch (index) {
  case 0:
    mIncrement = fx::kTwoPi * (0.05 * std::pow(200.0, x)) / mSampleRate;
    break;
  case 1:
    mDepth = x;
    break;
  case 2:
    mFeedback = 0.97 * x;
    break;
  case 3:
    mSections = kSectionCounts[fx::roundEnum(3.0 * x, 0, 3)];
    break;
  case 4:
    mCentre = 200.0 * std::pow(20.0, x);
    break;
  case 5: {
    const int stereo = fx::roundEnum(x, 0, 1);
    if (stereo != mStereo) {
      mStereo = stereo;
      mPhaseR = fx::rightPhase(mPhaseL, stereo);
    }
    break;
  }
  case 6:
    mMix = x;
    break;
  case 7:
    mSharpness = 0.5 * std::pow(8.0, x);
    mHalfInvSharpness = 1.0 / (2.0 * mSharpness);
    break;
  default:
    break;
  }
}

inline double Phaser::runChannel(Channel& ch, double input, double tri)
{
  const double f = std::clamp(mCentre * std::exp2(mDepth * tri * 3.0), 20.0, 0.45 * mSampleRate);
  const double w = f * mRadiansPerHz; // at most 0.9 pi
  double sinW, cosW;
  fx::fastSinCosHalfTurn(w, sinW, cosW);
  const double alpha = sinW * mHalfInvSharpness;
  const double a = (1.0 - alpha) / (1.0 + alpha);
  const double b = -(1.0 + a) * cosW;

  double x = ch.feedback.run(ch.lastOut, mHighPassPole, mLowPassCoeff, mFeedback) + input;

  for (int k = 0; k < mSections; ++k) {
    Section& s = ch.sections[k];
    const double y = a * x + b * s.x1 + s.x2 - b * s.y1 - a * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    x = y;
  }
  ch.lastOut = x;
  return x;
}

void Phaser::process(double& left, double& right)
{
  const double tl = fx::triangleOfPhase(mPhaseL);
  const double tr = fx::triangleOfPhase(mPhaseR);
  fx::advancePhase(mPhaseL, mIncrement);
  fx::advancePhase(mPhaseR, mIncrement);
  const double outL = runChannel(mLeft, left, tl);
  const double outR = runChannel(mRight, right, tr);
  left = (outL + left) * 0.5 * mMix + (1.0 - mMix) * left;
  right = (outR + right) * 0.5 * mMix + (1.0 - mMix) * right;
}

} // namespace cv9::dsp
