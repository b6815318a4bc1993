// Stereo-linked feed-forward compressor with a soft knee, make-up gain and four characters.
#include "fx/dsp/Compressor.h"

#include "fx/dsp/FxMath.h"

#include <algorithm>
#include <cmath>

namespace cv9::dsp {

namespace {
// Keeps the FET curve's output at 0 for silence; computed once at load time.
const double kFetBias = std::tanh(0.096);
} // namespace

void Compressor::updateTimes()
{
  const double a = std::max(mAttackMs * 0.001 * mSampleRate, 1.0);
  const double r = mReleaseMs * 0.001 * mSampleRate;
  // One-pole coefficients exp(-1/samples): attack 10 ms at 48 kHz is 480 samples, about 0.99792.
  // The one-sample floor avoids dividing by zero.
  mAttack = std::exp(-1.0 / a);
  mRelease = std::exp(-1.0 / std::max(r, 1.0));
  // The Opto slow release runs at 5 and 15 times the release time.
  mSlowFast = std::exp(-1.0 / std::max(5.0 * r, 1.0));
  mSlowSlow = std::exp(-1.0 / std::max(15.0 * r, 1.0));
}

void Compressor::prepare(double sampleRate)
{
  mSampleRate = fx::rateOrDefault(sampleRate);
  updateTimes();
  // The Opto program level rises with a 1 s and falls with a 3 s time constant. These depend only
  // on the rate, so they are set only here.
  mLevelRise = std::exp(-1.0 / std::max(mSampleRate, 1.0));
  mLevelFall = std::exp(-1.0 / std::max(3.0 * mSampleRate, 1.0));
  reset();
}

void Compressor::reset()
{
  mEnvelope = 0.0;
  mProgramEnvelope = 0.0;
  mProgramLevel = 0.0;
}

void Compressor::setParam(int index, double value)
{
  const double x = fx::clamp01(value);
  switch (index) {
  // Threshold spans -60..0 dB. The set() calls snap the glided values at once.
  case 0:
    mThreshold = 60.0 * x - 60.0;
    mThresholdNow.set(mThreshold);
    mMakeUpNow.set(makeUpDb());
    break;
  case 1:
    // Ratio is quadratic over 1..20. x = 0.5 gives 5.75 and slope 1 - 1/5.75 ≈ 0.826.
    mRatio = 1.0 + 19.0 * x * x;
    mSlope = 1.0 - 1.0 / mRatio;
    mSlopeNow.set(mSlope);
    mMakeUpNow.set(makeUpDb());
    break;
  case 2:
    // Attack spans 0.1..200 ms and release 5..1000 ms.
    mAttackMs = 0.1 * std::pow(2000.0, x);
    updateTimes();
    break;
  case 3:
    mReleaseMs = 5.0 * std::pow(200.0, x);
    updateTimes();
    break;
  case 4:
    mMix = x;
    break;
  case 5:
    mMode = fx::roundEnum(3.0 * x, 0, 3);
    break;
  case 6:
    mKnee = 24.0 * x;
    break;
  default:
    break;
  }
}

void Compressor::glideParam(int index, double value, int frames)
{
  // Only threshold and ratio glide. Make-up glides with them because it depends on both.
  if (index != 0 && index != 1) {
    setParam(index, value);
    return;
  }
  const double x = fx::clamp01(value);
  if (index == 0) {
    mThreshold = 60.0 * x - 60.0;
    mThresholdNow.glide(mThreshold, frames);
  } else {
    mRatio = 1.0 + 19.0 * x * x;
    mSlope = 1.0 - 1.0 / mRatio;
    mSlopeNow.glide(mSlope, frames);
  }
  mMakeUpNow.glide(makeUpDb(), frames);
}

double Compressor::staticReduction(double levelDb, double threshold, double slope) const
{
  // Vari-Mu widens the knee by 12 dB.
  const double k = mKnee + (mMode == kVariMu ? 12.0 : 0.0);
  const double over = levelDb - threshold;
  if (k > 0.0) {
    if (over < -k / 2.0)
      return 0.0;
    // Quadratic across the knee, meeting the straight line at over = k/2 (slope*k/2). At threshold
    // -12, slope 0.75 and knee 6, a -12 dB level gives 0.75*9/12 = 0.5625 dB.
    if (over <= k / 2.0) {
      const double t = over + k / 2.0;
      return slope * t * t / (2.0 * k);
    }
    return slope * over;
  }
  return levelDb > threshold ? slope * over : 0.0;
}

// Half the reduction a 0 dBFS peak would get, capped at 18 dB. The defaults (ratio 4, threshold
// -12) give 0.75*12/2 = 4.5, the initial mMakeUpNow.
double Compressor::makeUpDb() const { return std::min(18.0, (1.0 - 1.0 / mRatio) * (-mThreshold) / 2.0); }

void Compressor::processChunk(double* left, double* right, int frames)
{
  // Checked once per chunk; frames must not exceed kChunk.
  const bool moving = mThresholdNow.left > 0 || mSlopeNow.left > 0 || mMakeUpNow.left > 0;
  double gr[kChunk], makeUp[kChunk];
  for (int t = 0; t < frames; ++t) {
    // Linked peak of both channels, floored at 1e-6 (-120 dB) so the log stays finite.
    const double peak = std::max({std::abs(left[t]), std::abs(right[t]), 1e-6});
    if (moving) {
      gr[t] = staticReduction(20.0 * std::log10(peak), mThresholdNow.next(), mSlopeNow.next());
      makeUp[t] = mMakeUpNow.next();
    } else {
      gr[t] = staticReduction(20.0 * std::log10(peak), mThreshold, mSlope);
      makeUp[t] = mMakeUpNow.value;
    }
  }

  double reduction[kChunk];
  for (int t = 0; t < frames; ++t) {
    // Uses the attack coefficient while the needed reduction rises.
    mEnvelope = gr[t] + (mEnvelope - gr[t]) * (gr[t] > mEnvelope ? mAttack : mRelease);
    reduction[t] = mEnvelope;
    if (mMode == kOpto) {
      // Opto: the release of a second envelope slows from 5x to 15x as the program level
      // (reduction/18 dB, smoothed) grows, and the larger reduction wins.
      const double q = std::min(mEnvelope / 18.0, 1.0);
      mProgramLevel = q + (mProgramLevel - q) * (q > mProgramLevel ? mLevelRise : mLevelFall);
      const double c2 = gr[t] > mProgramEnvelope ? mAttack : mSlowFast + (mSlowSlow - mSlowFast) * mProgramLevel;
      mProgramEnvelope = gr[t] + (mProgramEnvelope - gr[t]) * c2;
      reduction[t] = std::max(mEnvelope, mProgramEnvelope);
    }
  }

  for (int t = 0; t < frames; ++t) {
    // 10^(dB / 20) as e^(dB ln10 / 20): the same law, one exponential instead of a power.
    const double gain = std::exp((makeUp[t] - reduction[t]) * 0.11512925464970229);
    double yl = gain * left[t], yr = gain * right[t];
    if (mMode == kFet) {
      // Subtracting tanh(1.2*0.08) maps silence to 0. The 0.08 offset makes the curve asymmetric.
      yl = (std::tanh(1.2 * (yl + 0.08)) - kFetBias) / 1.2;
      yr = (std::tanh(1.2 * (yr + 0.08)) - kFetBias) / 1.2;
    } else if (mMode == kVariMu) {
      // A peak of 1 comes out at 0.928.
      yl = yl - 0.072 * yl * std::abs(yl);
      yr = yr - 0.072 * yr * std::abs(yr);
    }
    // Mix blends the dry input with the processed signal.
    left[t] = (1.0 - mMix) * left[t] + mMix * yl;
    right[t] = (1.0 - mMix) * right[t] + mMix * yr;
  }
}

} // namespace cv9::dsp
