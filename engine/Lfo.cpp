// LFO waves, the random wave's generator and the LFO fade.
#include "engine/Lfo.h"

#include <algorithm>
#include <cmath>

namespace cv9::dsp {

void Lfo::prepare(double sampleRate)
{
  const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
  const double hz = std::clamp(mIncrement * mSampleRate, 0.02, 64.0);
  mSampleRate = rate;
  mIncrement = hz / rate;
  mRandomRate = std::clamp(mRandomRate, 0.02, 250.0);
  mRandomIncrement = mRandomRate / rate;
  reset();
}

void Lfo::reset()
{
  mPhase = 0.0;
  mPreviousPhase = 0.0;
  mLastValue = 0.0;
  mHeldRandom = 0.0;
}

void Lfo::reseed()
{
  mPhase = 0.0;
  mPreviousPhase = 0.0;
  mLastValue = 0.0;
  stepGenerator();
}

void Lfo::setRate(double hz) { mIncrement = std::clamp(hz, 0.02, 64.0) / mSampleRate; }

void Lfo::setRandomRate(double hz)
{
  mRandomRate = std::clamp(hz, 0.02, 250.0);
  mRandomIncrement = mRandomRate / mSampleRate;
}

void Lfo::stepGenerator()
{
  std::uint32_t x = mGenerator;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  mGenerator = x;
  mHeldRandom = static_cast<double>(x) * 0x1p-31 - 1.0;
}

double Lfo::tick()
{
  mPreviousPhase = mPhase;
  mPhase += wave == LfoWave::Random ? mRandomIncrement : mIncrement;
  if (mPhase >= 1.0 || mPhase < 0.0) {
    mPhase -= std::floor(mPhase);
    if (wave == LfoWave::Random)
      stepGenerator();
  }
  const double p = mPhase;
  double v = 0.0;
  switch (wave) {
  case LfoWave::Triangle:
    v = p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
    break;
  case LfoWave::SawUp:
    v = 2.0 * p - 1.0;
    break;
  case LfoWave::SawDown:
    v = 1.0 - 2.0 * p;
    break;
  case LfoWave::Square:
    v = p < 0.5 ? 1.0 : -1.0;
    break;
  case LfoWave::Random:
    v = mHeldRandom;
    break;
  }
  mLastValue = v;
  return v;
}

void LfoFade::prepare(double sampleRate)
{
  mSampleRate = sampleRate > 0.0 ? sampleRate : 48000.0;
  setDelay(mDelayMs);
  mLevel = 1.0;
  mCountdown = 0.0;
}

void LfoFade::setDelay(double ms)
{
  mDelayMs = std::clamp(ms, 0.0, 10000.0);
  if (mDelayMs > 0.0) {
    mDelaySamples = mSampleRate * mDelayMs / 1000.0;
    mFadeIncrement = 1.0 / (mSampleRate * 0.45);
  } else {
    mDelaySamples = 0.0;
    mFadeIncrement = 1.0;
  }
}

void LfoFade::noteOn()
{
  if (mDelayMs <= 0.0) {
    mLevel = 1.0;
    mCountdown = 0.0;
  } else {
    mLevel = 0.0;
    mCountdown = mDelaySamples;
  }
}

double LfoFade::tick()
{
  if (mLevel >= 1.0)
    return 1.0;
  if (mCountdown > 0.0) {
    mCountdown -= 1.0;
    return mLevel;
  }
  mLevel = std::min(1.0, mLevel + mFadeIncrement);
  return mLevel;
}

void LfoFade::reset()
{
  mCountdown = 0.0;
  mLevel = 1.0;
}

} // namespace cv9::dsp
