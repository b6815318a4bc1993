// Multi-voice modulated-delay chorus (one to four sine voices) with filtered feedback.
#include "fx/dsp/DigitalChorus.h"

#include "fx/dsp/FxMath.h"

#include <algorithm>
#include <cmath>

namespace cv9::dsp {

DigitalChorus::DigitalChorus()
{
  mChunk = 1; // frame by frame until prepare knows how far behind the write the reads reach
  updateIncrements();
}

void DigitalChorus::prepare(double sampleRate)
{
  // An invalid rate is replaced by fx::rateOrDefault before anything below derives from it.
  mSampleRate = fx::rateOrDefault(sampleRate);
  // The base delay is 7 ms, capped at 4096 samples: 48 kHz gives 336 samples, and the cap only
  // binds above about 585 kHz.
  mBase = std::min(0.007 * mSampleRate, 4096.0);
  mHighPassPole = fx::highPassPole(100.0, mSampleRate);
  mLowPassCoeff = fx::lowPassCoeff(9000.0, mSampleRate);
  // Reads reach at least base - 1 samples behind a frame's write (interpolation takes one step
  // nearer), so a chunk of up to base - 2 frames reads nothing written within it.
  mChunk = std::clamp(static_cast<int>(mBase) - 2, 1, kChunk);
  // The LFO increments depend on mSampleRate, so they must be recomputed here after the rate
  // changes.
  updateIncrements();
  // Clearing after the increments lets reset lay out the voice phases for the current voice count.
  reset();
}

void DigitalChorus::reset()
{
  std::fill(std::begin(mLineL), std::end(mLineL), 0.0);
  std::fill(std::begin(mLineR), std::end(mLineR), 0.0);
  mWrite = 0;
  mFeedbackPath = fx::PairFeedbackFilter{};
  for (int k = 0; k < 4; ++k) {
    // Active voices start evenly around the cycle: three voices sit at 0, 2π/3 and 4π/3. A single
    // voice starts every LFO at 0.
    mPhase[k] = mVoices >= 2 ? fx::kTwoPi * k / mVoices : 0.0;
    mLfo[k].sync(mPhase[k]);
  }
}

void DigitalChorus::updateIncrements()
{
  for (int k = 0; k < 4; ++k) {
    double spread = 1.0;
    // Detune spreads the voices linearly between 1 − 0.05·detune and 1 + 0.05·detune. With 3
    // voices and detune 0.3, the factors are 0.985, 1 and 1.015; unused voices keep 1.
    if (mVoices >= 2 && k < mVoices)
      spread = 1.0 + (2.0 * k / (mVoices - 1) - 1.0) * mDetune * 0.05;
    // The increment is radians per frame: 0.5 Hz at 48 kHz gives 2π·0.5/48000 ≈ 6.5e-5.
    mIncrement[k] = fx::kTwoPi * mRate * spread / mSampleRate;
    mLfo[k].setIncrement(mIncrement[k]);
  }
}

void DigitalChorus::setParam(int index, double value)
{
  const double x = fx::clamp01(value);
  switch (index) {
  case 0:
    // The rate is exponential, from 0.05 Hz at 0 to 6 Hz at 1; 0.5 gives about 0.55 Hz.
    mRate = 0.05 * std::pow(120.0, x);
    updateIncrements();
    break;
  case 1:
    mDepth.set(depthFor(x));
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
    // round(3x)+1 maps 0 to one voice, 1/3 to two, 2/3 to three and 1 to four.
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

double DigitalChorus::depthFor(double x) const
{
  // The depth is at most 15 ms (720 samples at 48 kHz), capped so that base + depth + 4 still fits
  // in the line; the cap is 8192 − 336 − 4 = 7852 at 48 kHz.
  return std::min(x * 0.015 * mSampleRate, std::max(kLineSize - mBase - 4.0, 0.0));
}

void DigitalChorus::glideParam(int index, double value, int frames)
{
  if (index == 1) // the depth moves the read taps: frame by frame
    mDepth.glide(depthFor(fx::clamp01(value)), frames);
  else
    setParam(index, value);
}

inline double DigitalChorus::read(const double* line, int write, double delay) const
{
  return fx::readRing<kLineSize>(line, write, delay);
}

void DigitalChorus::processChunk(double* left, double* right, int frames)
{
  double delayL[4][kChunk], delayR[4][kChunk];
  // The glide is checked once per chunk. A depth at rest uses its value for every frame and never
  // calls next.
  const bool depthMoves = mDepth.left > 0;
  double halfDepth = mDepth.value * 0.5;
  for (int t = 0; t < frames; ++t) {
    if (depthMoves)
      halfDepth = mDepth.next() * 0.5;
    for (int k = 0; k < mVoices; ++k) {
      const double sL = mLfo[k].s; // the sine before the advance
      const double sR = -sL;       // sin(phase + pi)
      mPhase[k] += mIncrement[k];
      const bool wrapped = mPhase[k] >= fx::kTwoPi;
      if (wrapped)
        mPhase[k] -= fx::kTwoPi;
      mLfo[k].follow(mPhase[k], wrapped);
      // Each tap runs from mBase (sine −1) to mBase + depth (sine +1). For example, 336 and 720
      // give 336..1056 samples, and the tap never drops below 1 sample.
      delayL[k][t] = std::max((sL + 1.0) * halfDepth + mBase, 1.0);
      delayR[k][t] = std::max((sR + 1.0) * halfDepth + mBase, 1.0);
    }
  }
  // All taps are read in a separate pass before any frame of the chunk is written, which the
  // mChunk limit set in prepare permits.
  double sumL[kChunk], sumR[kChunk];
  std::fill(sumL, sumL + frames, 0.0);
  std::fill(sumR, sumR + frames, 0.0);
  for (int k = 0; k < mVoices; ++k) {
    for (int t = 0; t < frames; ++t) {
      // The mask wraps indices because kLineSize is a power of two.
      const int write = (mWrite + t) & (kLineSize - 1);
      sumL[t] += read(mLineL, write, delayL[k][t]);
      sumR[t] += read(mLineR, write, delayR[k][t]);
    }
  }

  const double n = mVoices;
  const double root = std::sqrt(n);
  fx::Pair wet[kChunk], fed[kChunk];
  for (int t = 0; t < frames; ++t) {
    fx::Pair sum = fx::pairOf(sumL[t], sumR[t]);
    fx::Pair fb = sum;
    if (mVoices >= 2) {
      // The wet sum is divided by √n to keep its level, but feedback by n, so four voices give
      // wet/2 and feedback/4. The loop gain thus stays at most mFeedback.
      sum = sum / root;
      fb = fb / n;
    }
    wet[t] = sum;
    // Only the filter recurrence runs in frame order; its soft clip is applied in the pass that
    // follows.
    fed[t] = mFeedbackPath.filter(fb, mHighPassPole, mLowPassCoeff, mFeedback);
  }
  for (int t = 0; t < frames; ++t)
    fed[t] = fx::fastTanh(fed[t]);

  for (int t = 0; t < frames; ++t) {
    const int write = (mWrite + t) & (kLineSize - 1);
    // Each line receives the dry input plus the clipped feedback, written after this chunk's
    // reads.
    mLineL[write] = fed[t][0] + left[t];
    mLineR[write] = fed[t][1] + right[t];
    const double wetL = wet[t][0], wetR = wet[t][1];
    const double mid = (wetL + wetR) * 0.5;
    // Width scales the wet side signal: 0 gives mono wet, 1 leaves it as is, 2 doubles it.
    const double side = (wetL - wetR) * 0.5 * mWidth;
    left[t] = (mid + side) * mMix + (1.0 - mMix) * left[t];
    right[t] = (mid - side) * mMix + (1.0 - mMix) * right[t];
  }
  mWrite = (mWrite + frames) & (kLineSize - 1);
}

} // namespace cv9::dsp
