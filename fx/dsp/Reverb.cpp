// The rack's reverb: pre-delay, input low-pass, crossfaded models, tone, width and mix.
#include "fx/dsp/Reverb.h"

#include "fx/dsp/FxMath.h"
#include "fx/dsp/ModulationMath.h"

#include <algorithm>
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
  mPreFadeLength = std::max(1, static_cast<int>(0.02 * mSampleRate));
  mHall.prepare(mSampleRate);
  mPlate.prepare(mSampleRate);
  mRoom.prepare(mSampleRate);
  // The longest pre-delay, one interpolation step and the clearing's margin. A pre-delay set
  // at another rate keeps its time.
  mPreDelayRing.prepare(static_cast<int>(preDelayFor(1.0)) + 3, kPreDelaySize);
  mPreDelay = preDelayFor(mPreDelayKnob);
  mPreDelayWaits = false;
  reset();
}

double Reverb::preDelayFor(double knob) const { return std::min(knob * 200.0 * 0.001 * mSampleRate, 65532.0); }

void Reverb::clearOwnState()
{
  // Reads reach at most the pre-delay plus one interpolation step behind index 0; a longer
  // pre-delay set before the ring has been rewritten once clears the rest (see setParam).
  if (mPreDelayWaits)
    mPreDelay = mPreDelayWaiting;
  mPreDelayWaits = false;
  mPreDelayFrom = mPreDelay;
  mPreFadePos = mPreFadeLength;
  mPreDelayEmpty = true;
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
    catchUp(m);
    mMode = m;
    for (int k = 0; k < 3; ++k)
      mTarget[k] = k == m ? 1.0 : 0.0;
    break;
  }
  case 1: {
    const double samples = preDelayFor(x);
    mPreDelayKnob = x;
    movePreDelay(samples);
    const int reach = static_cast<int>(samples) + 1;
    if (mRingFresh && reach > mClearedReach) {
      // Not yet rewritten since the reset: clear what the longer reach can now read.
      const int size = mPreDelayRing.size();
      const int from = std::max(static_cast<int>(mPreDelayRing.wrap(mPreDelayIndex)), size - reach - 2);
      const int to = size - mClearedReach - 2;
      if (from < to)
        std::fill(mPreDelayRing.data.data() + from, mPreDelayRing.data.data() + to, 0.0);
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
    // Sixteen exponentials for the Hall and Room lines: a core that is not heard takes the
    // damping when it is selected, not each time it changes (a glide sets it every few frames).
    mDampingKnob = x;
    for (int k = 0; k < 3; ++k) {
      mDampingStale[k] = true;
      if (mGain[k] > 0.0 || mTarget[k] > 0.0)
        catchUp(k);
    }
    break;
  case 4:
    mHall.setDiffusion(x);
    mPlate.setDiffusion(x);
    mRoom.setDiffusion(x);
    break;
  case 5:
  case 6:
  case 7:
    mOutput.set(index, x, 1000.0, 16.0, mSampleRate);
    break;
  default:
    break;
  }
}

void Reverb::catchUp(int k)
{
  if (mDampingStale[k])
    core(k).setDamping(mDampingKnob);
  mDampingStale[k] = false;
}

void Reverb::movePreDelay(double samples)
{
  if (mPreDelayEmpty) { // nothing to hear of the old tap
    mPreDelay = mPreDelayFrom = samples;
    mPreDelayWaits = false;
    mPreFadePos = mPreFadeLength;
    return;
  }
  if (mPreFadePos == 0) { // nothing of the crossfade heard yet: the new tap takes the target's place
    mPreDelay = samples;
    return;
  }
  if (mPreFadePos < mPreFadeLength) { // dropping the tap that fades out would step
    mPreDelayWaiting = samples;
    mPreDelayWaits = true;
    return;
  }
  startPreDelayFade(samples);
}

void Reverb::startPreDelayFade(double samples)
{
  if (samples == mPreDelay)
    return;
  mPreDelayFrom = mPreDelay;
  mPreDelay = samples;
  mPreFadePos = 0;
}

double Reverb::readFading(const double* ring, int mask, int index)
{
  const double delayed = fx::readRing<kPreDelaySize>(ring, index, mPreDelay, mask);
  const double older = fx::readRing<kPreDelaySize>(ring, index, mPreDelayFrom, mask);
  // Raised-cosine gains that add up to 1 and start and end without a slope: the crossfade itself
  // puts nothing into the upper band.
  const double fadeOut = 0.5 + 0.5 * fx::fastCos(fx::kPi * mPreFadePos / mPreFadeLength);
  if (++mPreFadePos == mPreFadeLength && mPreDelayWaits) {
    mPreDelayWaits = false;
    startPreDelayFade(mPreDelayWaiting);
  }
  return delayed + (older - delayed) * fadeOut;
}

void Reverb::glideParam(int index, double value, int frames)
{
  if (index == 6 || index == 7)
    mOutput.set(index, fx::clamp01(value), 1000.0, 16.0, mSampleRate, frames);
  else
    setParam(index, value);
}

void Reverb::processChunk(double* left, double* right, int frames)
{
  // State in locals through the loops: stores to the ring and the outputs cannot alias them.
  double s[kChunk];
  double* ring = mPreDelayRing.data.data();
  const int mask = mPreDelayRing.size() - 1;
  int index = mPreDelayIndex;
  double input = mInputState;
  mPreDelayEmpty = false;
  const bool fading = mPreFadePos < mPreFadeLength;
  for (int t = 0; t < frames; ++t) {
    ring[index & mask] = fx::flushSilence((left[t] + right[t]) * 0.5);
    const double delayed = fading && mPreFadePos < mPreFadeLength
                               ? readFading(ring, mask, index)
                               : fx::readRing<kPreDelaySize>(ring, index, mPreDelay, mask);
    index = (index + 1) & (kPreDelaySize - 1);
    if ((index & mask) == 0)
      mRingFresh = false;
    input = fx::flushSilence(input + (delayed - input) * mInputCoeff);
    s[t] = input;
  }
  mPreDelayIndex = index;
  mInputState = input;

  // A core runs in a frame while its gain or its target is above 0. Targets stay put within a
  // block and gains only move toward them, so a core runs for a leading run of the frames.
  double gain[3][kChunk], outL[3][kChunk], outR[3][kChunk];
  for (int k = 0; k < 3; ++k) {
    int running = 0;
    for (int t = 0; t < frames; ++t) {
      if (running == t && (mGain[k] > 0.0 || mTarget[k] > 0.0))
        running = t + 1;
      if (mGain[k] < mTarget[k])
        mGain[k] = std::min(mGain[k] + mStep, mTarget[k]);
      else if (mGain[k] > mTarget[k])
        mGain[k] = std::max(mGain[k] - mStep, mTarget[k]);
      gain[k][t] = mGain[k];
    }
    if (running > 0)
      core(k).processBlock(s, outL[k], outR[k], running);
    std::fill(outL[k] + running, outL[k] + frames, 0.0);
    std::fill(outR[k] + running, outR[k] + frames, 0.0);
  }

  double toneL = mToneL, toneR = mToneR;
  for (int t = 0; t < frames; ++t) {
    const double sumL =
        gain[kHall][t] * outL[kHall][t] + gain[kPlate][t] * outL[kPlate][t] + gain[kRoom][t] * outL[kRoom][t];
    const double sumR =
        gain[kHall][t] * outR[kHall][t] + gain[kPlate][t] * outR[kPlate][t] + gain[kRoom][t] * outR[kRoom][t];
    // Silence as 0 frame by frame (a flush once a chunk would make the output depend on how
    // the host cuts its blocks).
    toneL = fx::flushSilence(toneL + (sumL - toneL) * mOutput.toneCoeff);
    toneR = fx::flushSilence(toneR + (sumR - toneR) * mOutput.toneCoeff);
    mOutput.mixInto(toneL, toneR, left[t], right[t]);
  }
  mToneL = toneL;
  mToneR = toneR;
}

} // namespace cv9::dsp
