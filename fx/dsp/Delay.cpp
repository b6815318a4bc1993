// Stereo echo with synced or free time, filtered feedback, ping-pong and a retarget crossfade.
#include "fx/dsp/Delay.h"

#include "fx/dsp/FxMath.h"
#include "fx/dsp/ModulationMath.h"
#include "fx/dsp/NoteDivision.h"

#include <cmath>

namespace cv9::dsp {

void Delay::prepare(double sampleRate)
{
  mSampleRate = fx::rateOrDefault(sampleRate);
  mLength = std::max(64, static_cast<int>(std::ceil(2.5 * mSampleRate)));
  // Exactly as long as the rate needs: a lower rate gives the memory back.
  if (static_cast<int>(mLineL.size()) != mLength) {
    std::vector<double>(static_cast<std::size_t>(mLength)).swap(mLineL);
    std::vector<double>(static_cast<std::size_t>(mLength)).swap(mLineR);
  }
  mFadeLength = std::max(1, static_cast<int>(0.02 * mSampleRate));
  mRoutingStep = 1.0 / std::max(1.0, 0.01 * mSampleRate);
  mCurrentDelay = targetDelay();
  mTargetWaiting = false;
  mOutput.toneCoeff = 1.0;
  reset();
}

void Delay::reset()
{
  // Only the first mLength elements are ever read.
  std::fill(mLineL.begin(), mLineL.begin() + mLength, 0.0);
  std::fill(mLineR.begin(), mLineR.begin() + mLength, 0.0);
  if (mTargetWaiting)
    mCurrentDelay = mWaitingDelay;
  mTargetWaiting = false;
  mPreviousDelay = mCurrentDelay;
  mWrite = 0;
  mToneL = mToneR = 0.0;
  mFadePos = mFadeLength;
  mRouting = mPingPong;
  mLinesEmpty = true;
}

double Delay::targetDelay() const
{
  double seconds;
  if (mFreeMode == 1) {
    seconds = mFreeMs / 1000.0;
  } else {
    const double bpm = mTempo > 0.0 ? mTempo : 120.0;
    seconds = 60.0 / bpm * kNoteDivisionBeats[mDivision];
  }
  const double upper = mLength < 5 ? 1.0 : mLength - 4.0;
  return std::max(std::min(seconds * mSampleRate, upper), 1.0);
}

void Delay::retarget()
{
  const double target = targetDelay();
  if (mFadePos == 0 && mFadeLength >= 1) {
    // Nothing of the crossfade is heard yet: the new target takes the place of the one it was
    // going to, and the tap heard now fades out.
    mCurrentDelay = target;
    return;
  }
  if (mFadePos < mFadeLength) {
    // Dropping the tap that is fading out would jump: the newest target waits for the end.
    mWaitingDelay = target;
    mTargetWaiting = true;
    return;
  }
  startCrossfade(target);
}

void Delay::startCrossfade(double target)
{
  if (mFadeLength >= 1 && std::abs(target - mCurrentDelay) < 1.0)
    return;
  mPreviousDelay = mCurrentDelay;
  mCurrentDelay = target;
  mFadePos = 0;
}

void Delay::setParam(int index, double value)
{
  const double x = fx::clamp01(value);
  switch (index) {
  case 0:
    mFreeMode = fx::roundEnum(x, 0, 1);
    retarget();
    break;
  case 1:
    mDivision = fx::roundEnum(11.0 * x, 0, 11);
    if (mFreeMode == 0)
      retarget();
    break;
  case 2:
    mFreeMs = std::pow(2000.0, x);
    if (mFreeMode == 1)
      retarget();
    break;
  case 3:
    mPingPong = fx::roundEnum(x, 0, 1);
    if (mLinesEmpty)
      mRouting = mPingPong;
    break;
  case 4:
    mFeedback = 0.95 * x;
    break;
  case 5:
  case 6:
  case 7:
    mOutput.set(index, x, 500.0, 36.0, mSampleRate);
    break;
  default:
    break;
  }
}

void Delay::glideParam(int index, double value, int frames)
{
  if (index == 6 || index == 7)
    mOutput.set(index, fx::clamp01(value), 500.0, 36.0, mSampleRate, frames);
  else
    setParam(index, value);
}

void Delay::setTempo(double bpm)
{
  if (!(bpm > 0.0) || std::abs(bpm - mTempo) < 1e-6)
    return;
  mTempo = bpm;
  if (mFreeMode == 0)
    retarget();
}

inline double Delay::read(const std::vector<double>& line, double delay) const
{
  double p = mWrite - delay;
  if (p < 0.0)
    p += mLength;
  else if (p >= mLength)
    p -= mLength;
  int i = static_cast<int>(p);
  const double frac = p - i;
  if (i >= mLength) // p + length can round up to the length itself
    i -= mLength;
  const int next = i + 1 == mLength ? 0 : i + 1;
  return line[i] + (line[next] - line[i]) * frac;
}

void Delay::process(double& left, double& right)
{
  if (mLength == 0)
    return;
  double readL, readR;
  if (mFadePos < mFadeLength) {
    const double t = static_cast<double>(mFadePos) / mFadeLength * fx::kPi / 2.0;
    const double c = fx::fastCos(t), s = fx::fastSin(t);
    readL = read(mLineL, mPreviousDelay) * c + read(mLineL, mCurrentDelay) * s;
    readR = read(mLineR, mPreviousDelay) * c + read(mLineR, mCurrentDelay) * s;
    if (++mFadePos == mFadeLength && mTargetWaiting) {
      mTargetWaiting = false;
      startCrossfade(mWaitingDelay);
    }
  } else {
    readL = read(mLineL, mCurrentDelay);
    readR = read(mLineR, mCurrentDelay);
  }

  const double mono = (left + right) * 0.5;
  // The feedback passes the tone filter: silence there as 0, so the repeats end in zeros.
  mToneL = fx::flushSilence(mToneL + (readL - mToneL) * mOutput.toneCoeff);
  mToneR = fx::flushSilence(mToneR + (readR - mToneR) * mOutput.toneCoeff);
  if (mRouting == mPingPong) {
    if (mPingPong == 0) {
      mLineL[mWrite] = mono + mToneL * mFeedback;
      mLineR[mWrite] = mono + mToneR * mFeedback;
    } else {
      mLineL[mWrite] = mono + mToneR * mFeedback;
      mLineR[mWrite] = mToneL * mFeedback;
    }
  } else {
    // Between the routings the lines take a blend of both, so the repeats do not step.
    mRouting = mPingPong > mRouting ? std::min(mRouting + mRoutingStep, 1.0) : std::max(mRouting - mRoutingStep, 0.0);
    const double monoL = mono + mToneL * mFeedback, monoR = mono + mToneR * mFeedback;
    const double pingL = mono + mToneR * mFeedback, pingR = mToneL * mFeedback;
    mLineL[mWrite] = monoL + (pingL - monoL) * mRouting;
    mLineR[mWrite] = monoR + (pingR - monoR) * mRouting;
  }
  mWrite = mWrite + 1 == mLength ? 0 : mWrite + 1;
  mLinesEmpty = false;

  mOutput.mixInto(readL, readR, left, right);
}

} // namespace cv9::dsp
