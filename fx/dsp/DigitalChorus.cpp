// Multi-voice modulated-delay chorus (one to four sine voices) with filtered feedback.
#include "fx/dsp/DigitalChorus.h"

#include "fx/dsp/FxMath.h"

#include <cmath>

namespace cv9::dsp {

DigitalChorus::DigitalChorus()
{
  updateIncrements();
}

void DigitalChorus::prepare(double sampleRate)
{
  mSampleRate = fx::rateOrDefault(sampleRate);
  mBase = std::min(0.007 * mSampleRate, 4096.0);
  mHighPassPole = fx::highPassPole(100.0, mSampleRate);
  mLowPassCoeff = fx::lowPassCoeff(9000.0, mSampleRate);
  updateIncrements();
  reset();
}

void DigitalChorus::reset()
{
  std::fill(std::begin(mLineL), std::end(mLineL), 0.0);
  std::fill(std::begin(mLineR), std::end(mLineR), 0.0);
  mWrite = 0;
  mFbL = fx::FeedbackFilter{};
  mFbR = fx::FeedbackFilter{};
  for (int k = 0; k < 4; ++k) {
    mPhase[k] = mVoices >= 2 ? fx::kTwoPi * k / mVoices : 0.0;
    mLfo[k].sync(mPhase[k]);
  }
}

void DigitalChorus::updateIncrements()
{
  for (int k = 0; k < 4; ++k) {
    double spread = 1.0;
    if (mVoices >= 2 && k < mVoices)
      spread = 1.0 + (2.0 * k / (mVoices - 1) - 1.0) * mDetune * 0.05;
    mIncrement[k] = fx::kTwoPi * mRate * spread / mSampleRate;
    mLfo[k].setIncrement(mIncrement[k]);
  }
}

void DigitalChorus::setParam(int index, double value)
{
  const double x = fx::clamp01(value);
  switch (index) {
  case 0:
    mRate = 0.05 * std::pow(120.0, x);
    updateIncrements();
    break;
  case 1:
    mDepth = std::min(x * 0.015 * mSampleRate, std::max(kLineSize - mBase - 4.0, 0.0));
    break;
  case 2:
    mWidth = 2.0 * x;
    break;
  case 3:
    mFeedback = 0.7 * x;
    break;
  case 4:
    mMix = x;
    break;
  case 5: {
    const int voices = std::clamp(static_cast<int>(std::round(3.0 * x)) + 1, 1, 4);
    if (voices != mVoices) {
      mVoices = voices;
      updateIncrements();
    }
    break;
  }
  case 6:
    mDetune = x;
    updateIncrements();
    break;
  default:
    break;
  }
}

inline double DigitalChorus::read(const double* line, double delay) const
{
  return fx::readRing<kLineSize>(line, mWrite, delay);
}

void DigitalChorus::process(double& left, double& right)
{
  double sumL = 0.0, sumR = 0.0;
  const double halfDepth = mDepth * 0.5;
  for (int k = 0; k < mVoices; ++k) {
    const double sL = mLfo[k].s; // the sine before the advance
    const double sR = -sL;       // sin(phase + pi)
    mPhase[k] += mIncrement[k];
    const bool wrapped = mPhase[k] >= fx::kTwoPi;
    if (wrapped)
      mPhase[k] -= fx::kTwoPi;
    mLfo[k].follow(mPhase[k], wrapped);
    const double dL = std::max((sL + 1.0) * halfDepth + mBase, 1.0);
    const double dR = std::max((sR + 1.0) * halfDepth + mBase, 1.0);
    sumL += read(mLineL, dL);
    sumR += read(mLineR, dR);
  }

  double wetL = sumL, wetR = sumR, fbL = sumL, fbR = sumR;
  if (mVoices >= 2) {
    const double n = mVoices;
    const double root = std::sqrt(n);
    wetL = sumL / root;
    wetR = sumR / root;
    fbL = sumL / n;
    fbR = sumR / n;
  }

  mLineL[mWrite] = mFbL.run(fbL, mHighPassPole, mLowPassCoeff, mFeedback) + left;
  mLineR[mWrite] = mFbR.run(fbR, mHighPassPole, mLowPassCoeff, mFeedback) + right;
  mWrite = (mWrite + 1) & (kLineSize - 1);

  const double mid = (wetL + wetR) * 0.5;
  const double side = (wetL - wetR) * 0.5 * mWidth;
  left = (mid + side) * mMix + (1.0 - mMix) * left;
  right = (mid - side) * mMix + (1.0 - mMix) * right;
}

} // namespace cv9::dsp
