// The rack's reverb: pre-delay, input low-pass, crossfaded models, tone, width and mix.
#include "fx/dsp/Reverb.h"

#include "fx/dsp/FxMath.h"

#include <cmath>

namespace cv9::dsp {

Reverb::Reverb() = default;

ReverbCore& Reverb::core(int k)
{
  if (k == kHall)
    return mHall;
  if (k == kPlate)
    return mPlate;
  return mRoom;
}

void Reverb::prepare(double sampleRate)
{
  mSampleRate = fx::rateOrDefault(sampleRate);
  mInputCoeff = fx::lowPassCoeff(9000.0, mSampleRate);
  mStep = 1.0 / std::max(1, static_cast<int>(0.05 * mSampleRate + 0.5));
  mHall.prepare(mSampleRate);
  mPlate.prepare(mSampleRate);
  mRoom.prepare(mSampleRate);
  std::fill(std::begin(mPreDelayRing), std::end(mPreDelayRing), 0.0);
  reset();
}

void Reverb::clearOwnState()
{
  // Reads reach at most the pre-delay plus one interpolation step behind index 0; a longer
  // pre-delay set before the ring has been rewritten once clears the rest (see setParam).
  mClearedReach = static_cast<int>(mPreDelay) + 1;
  reverb::clearReadable(mPreDelayRing, mClearedReach, false);
  mPreDelayIndex = 0;
  mRingFresh = true;
  mInputState = 0.0;
  mToneL = mToneR = 0.0;
}

void Reverb::reset()
{
  clearOwnState();
  mHall.reset();
  mPlate.reset();
  mRoom.reset();
  for (int k = 0; k < 3; ++k)
    mGain[k] = mTarget[k];
}

void Reverb::setParam(int index, double value)
{
  const double x = fx::clamp01(value);
  switch (index) {
  case 0: {
    const int m = fx::roundEnum(2.0 * x, 0, 2);
    if (m == mMode)
      break;
    if (!(mGain[m] > 0.0))
      core(m).reset();
    mMode = m;
    for (int k = 0; k < 3; ++k)
      mTarget[k] = k == m ? 1.0 : 0.0;
    break;
  }
  case 1: {
    const double samples = std::min(x * 200.0 * 0.001 * mSampleRate, 65532.0);
    mPreDelay = samples;
    const int reach = static_cast<int>(samples) + 1;
    if (mRingFresh && reach > mClearedReach) {
      // Not yet rewritten since the reset: clear what the longer reach can now read.
      const int from = std::max(mPreDelayIndex, kPreDelaySize - reach - 2);
      const int to = kPreDelaySize - mClearedReach - 2;
      if (from < to)
        std::fill(mPreDelayRing + from, mPreDelayRing + to, 0.0);
      mClearedReach = reach;
    }
    break;
  }
  case 2: {
    const double seconds = 0.3 * std::pow(100.0 / 3.0, x);
    mHall.setDecay(seconds);
    mPlate.setDecay(seconds);
    mRoom.setDecay(seconds);
    break;
  }
  case 3:
    mHall.setDamping(x);
    mPlate.setDamping(x);
    mRoom.setDamping(x);
    break;
  case 4:
    mHall.setDiffusion(x);
    mPlate.setDiffusion(x);
    mRoom.setDiffusion(x);
    break;
  case 5:
    mToneCoeff = fx::lowPassCoeff(1000.0 * std::pow(16.0, x), mSampleRate);
    break;
  case 6:
    mWidth = 2.0 * x;
    break;
  case 7:
    mMix = x;
    fx::equalPowerGains(x, mDry, mWet);
    break;
  default:
    break;
  }
}

void Reverb::process(double& left, double& right)
{
  mPreDelayRing[mPreDelayIndex] = (left + right) * 0.5;
  const double delayed = fx::readRing<kPreDelaySize>(mPreDelayRing, mPreDelayIndex, mPreDelay);
  mPreDelayIndex = (mPreDelayIndex + 1) & (kPreDelaySize - 1);
  if (mPreDelayIndex == 0)
    mRingFresh = false;

  mInputState += (delayed - mInputState) * mInputCoeff;
  const double s = mInputState;

  double outL[3] = {0.0, 0.0, 0.0}, outR[3] = {0.0, 0.0, 0.0};
  if (mGain[kHall] > 0.0 || mTarget[kHall] > 0.0)
    mHall.process(s, outL[kHall], outR[kHall]);
  if (mGain[kPlate] > 0.0 || mTarget[kPlate] > 0.0)
    mPlate.process(s, outL[kPlate], outR[kPlate]);
  if (mGain[kRoom] > 0.0 || mTarget[kRoom] > 0.0)
    mRoom.process(s, outL[kRoom], outR[kRoom]);

  for (int k = 0; k < 3; ++k) {
    if (mGain[k] < mTarget[k])
      mGain[k] = std::min(mGain[k] + mStep, mTarget[k]);
    else if (mGain[k] > mTarget[k])
      mGain[k] = std::max(mGain[k] - mStep, mTarget[k]);
  }

  const double sumL = mGain[kHall] * outL[kHall] + mGain[kPlate] * outL[kPlate] + mGain[kRoom] * outL[kRoom];
  const double sumR = mGain[kHall] * outR[kHall] + mGain[kPlate] * outR[kPlate] + mGain[kRoom] * outR[kRoom];
  mToneL += (sumL - mToneL) * mToneCoeff;
  mToneR += (sumR - mToneR) * mToneCoeff;

  const double mid = (mToneL + mToneR) * 0.5;
  const double side = (mToneL - mToneR) * 0.5 * mWidth;
  left = (mid + side) * mWet + left * mDry;
  right = (mid - side) * mWet + right * mDry;
}

} // namespace cv9::dsp
