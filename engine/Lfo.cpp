// LFO waves, the random wave's generator and the LFO fade.
#include "engine/Lfo.h"

#include <algorithm>
#include <cmath>

namespace cv9::dsp {

void Lfo::prepare(double sampleRate)
{
  // The old frequency is read from the old increment and old rate before mSampleRate changes, so 5
  // Hz at 48000 becomes 5/96000 per sample after prepare(96000).
  const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
  const double hz = std::clamp(mIncrement * mSampleRate, 0.02, 64.0);
  mSampleRate = rate;
  mIncrement = hz / rate;
  mRandomRate = std::clamp(mRandomRate, 0.02, 250.0);
  mRandomIncrement = mRandomRate / rate;
  // mGenerator is left alone, so the random sequence carries on rather than repeating.
  reset();
}

void Lfo::reset()
{
  mPhase = 0.0;
  mPreviousPhase = 0.0;
  mLastValue = 0.0;
  mHeldRandom = 0.0;
}

// Unlike reset, this draws a new held value at once, so a restarted random wave begins on a fresh
// value rather than on 0.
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

// One xorshift step on the 32-bit state; x times 2^-31 lies in [0, 2), so the held value lies in
// [-1, 1).
void Lfo::stepGenerator()
{
  std::uint32_t x = mGenerator;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  mGenerator = x;
  mHeldRandom = static_cast<double>(x) * 0x1p-31 - 1.0;
}

namespace {

// A periodic wave's value at phase p.
template <LfoWave W>
double shape(double p)
{
  if constexpr (W == LfoWave::Triangle)
    return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
  else if constexpr (W == LfoWave::SawUp)
    return 2.0 * p - 1.0;
  else if constexpr (W == LfoWave::SawDown)
    return 1.0 - 2.0 * p;
  else
    return p < 0.5 ? 1.0 : -1.0;
}

} // namespace

template <LfoWave W>
void Lfo::fillWith(double* out, int n)
{
  double phase = mPhase, previous = mPreviousPhase;
  for (int s = 0; s < n; ++s) {
    previous = phase;
    phase += mIncrement;
    if (phase >= 1.0 || phase < 0.0)
      phase -= std::floor(phase);
    out[s] = shape<W>(phase);
  }
  mPhase = phase;
  mPreviousPhase = previous;
  mLastValue = out[n - 1];
}

void Lfo::fill(double* out, int n)
{
  // Returning here keeps fillWith from reading out[n - 1] when nothing was asked for.
  if (n <= 0)
    return;
  switch (wave) {
  case LfoWave::Triangle:
    fillWith<LfoWave::Triangle>(out, n);
    break;
  case LfoWave::SawUp:
    fillWith<LfoWave::SawUp>(out, n);
    break;
  case LfoWave::SawDown:
    fillWith<LfoWave::SawDown>(out, n);
    break;
  case LfoWave::Square:
    fillWith<LfoWave::Square>(out, n);
    break;
  case LfoWave::Random:
    for (int s = 0; s < n; ++s)
      out[s] = tick();
    break;
  }
}

double Lfo::tick()
{
  // Periodic waves go through fill with one sample, so tick and fill share a single stepping path
  // and leave the same state.
  if (wave != LfoWave::Random) {
    double v = 0.0;
    fill(&v, 1);
    return v;
  }
  // The random wave holds a new value from each wrap of its own rate.
  mPreviousPhase = mPhase;
  // Steps the shared phase by the random increment and draws a new value only on a wrap: at 5 Hz
  // and 48000, each value is held for 9600 samples.
  mPhase += mRandomIncrement;
  if (mPhase >= 1.0 || mPhase < 0.0) {
    mPhase -= std::floor(mPhase);
    stepGenerator();
  }
  mLastValue = mHeldRandom;
  return mHeldRandom;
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
    // After the delay, the level rises linearly over 0.45 s, which is 21600 ticks at 48000.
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
  // The countdown can be fractional: 10.01 ms at 48000 is 480.48 samples, and it holds the level
  // at 0 for 481 ticks.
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
