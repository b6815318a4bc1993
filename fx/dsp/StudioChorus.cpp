// Stereo bucket-brigade style chorus with a compander around each delay.
#include "fx/dsp/StudioChorus.h"

#include "fx/dsp/FxMath.h"

#include <cmath>

namespace cv9::dsp {

namespace {

struct ModeRow {
  double delayMs, depthMs, rateHz, wetDb;
};

constexpr ModeRow kModes[4] = {
    {10.0, 2.0, 0.25, -10.0},
    {7.5, 2.5, 0.25, -10.0},
    {7.5, 1.5, 0.5, -10.0},
    {7.5, 1.5, 0.5, -5.5},
};

} // namespace

// The constructor prepares for 48000 Hz, so coefficients, delay and depth are set before any host
// calls prepare.
StudioChorus::StudioChorus() { prepare(48000.0); }

void StudioChorus::prepare(double sampleRate)
{
  mSampleRate = fx::rateOrDefault(sampleRate);
  mHighPassPole = fx::highPassPole(80.0, mSampleRate);
  mLowPassCoeff = fx::lowPassCoeff(9000.0, mSampleRate);
  // These are one-pole envelope coefficients with time constants of 3 ms (attack) and 90 ms
  // (release). At 48000 Hz the attack is exp(-1/144), about 0.9931.
  mAttack = std::exp(-1.0 / (0.003 * mSampleRate));
  mRelease = std::exp(-1.0 / (0.09 * mSampleRate));
  // updateMode needs the new mSampleRate. reset then clears both delay lines and the LFO phase.
  updateMode();
  reset();
}

void StudioChorus::reset()
{
  mLeft = Channel{};
  mRight = Channel{};
  mPhase = 0.0;
}

void StudioChorus::updateMode()
{
  const ModeRow& row = kModes[mMode];
  mBase = mSampleRate * row.delayMs * 0.001;
  // The depth is capped so that mBase plus the depth stays 4 samples short of the line. Mode 0 at
  // 48000 Hz gives a base of 480 and a depth of 96. At 384000 Hz the base is 3840, so the depth is
  // capped to 252 instead of 768.
  mDepth = std::min(mSampleRate * row.depthMs * 0.001, std::max(kLineSize - mBase - 4.0, 0.0));
  mIncrement = fx::kTwoPi * row.rateHz / mSampleRate;
  // A wetDb of -10 gives a gain of 0.3162; -5.5 gives about 0.531.
  mWetGain = std::pow(10.0, row.wetDb / 20.0);
}

void StudioChorus::setParam(int index, double value)
{
  const double x = fx::clamp01(value);
  if (index == 0) {
    // The normalized value is spread over modes 0..3, which index kModes.
    mMode = fx::roundEnum(3.0 * x, 0, 3);
    updateMode();
  } else if (index == 1) {
    mWidth = 2.0 * x;
  }
}

inline double StudioChorus::step(Channel& ch, double v, double delay)
{
  // This is a first-order high-pass at 80 Hz: y = (x + y_prev - x_prev) * pole.
  ch.highPass = (v + ch.highPass - ch.prevInput) * mHighPassPole;
  ch.prevInput = v;
  ch.lowPass += (ch.highPass - ch.lowPass) * mLowPassCoeff;
  const double level = std::abs(ch.lowPass);
  // The envelope uses the attack coefficient while the level rises and the release coefficient
  // while it falls.
  const double k = level > ch.envelope ? mAttack : mRelease;
  ch.envelope = (1.0 - k) * level + k * ch.envelope;
  // The signal is compressed by sqrt(1 + 1.6 env) before the delay and expanded by the same factor
  // after it. With an envelope of 1 the factor is about 1.612.
  const double companding = std::sqrt(1.0 + 1.6 * ch.envelope);
  ch.buf[ch.write] = ch.lowPass / companding * 1.18;

  // Clamped like the synth chorus so that no sample rate reads outside the line.
  const double d = std::clamp(delay, 1.0, 4092.0);
  const double read = fx::readRing<kLineSize>(ch.buf, ch.write, d);
  // The mask wraps the write index because kLineSize is a power of two.
  ch.write = (ch.write + 1) & (kLineSize - 1);
  ch.outLowPass += (read - ch.outLowPass) * mLowPassCoeff;
  // The expansion uses the current envelope, not the one from when the sample was written.
  return companding / 1.18 * ch.outLowPass;
}

void StudioChorus::process(double& left, double& right)
{
  // (2 / pi) asin(sin(phase)) without the transcendental pair: the same triangle, +1 at pi / 2.
  double folded = mPhase;
  // The phase is folded so that tri runs through these points: phase pi/2 gives +1, phase pi gives
  // 0, phase 3pi/2 gives -1.
  if (folded > 1.5 * fx::kPi)
    folded -= fx::kTwoPi;
  else if (folded > 0.5 * fx::kPi)
    folded = fx::kPi - folded;
  const double tri = folded * (2.0 / fx::kPi);
  // The triangle is taken before the phase advances, so the first frame after reset uses phase 0.
  fx::advancePhase(mPhase, mIncrement);
  const double mod = tri * mDepth;
  // Opposite modulation on the two channels gives a stereo spread.
  const double wetL = step(mLeft, left, mBase + mod);
  const double wetR = step(mRight, right, mBase - mod);
  const double mid = (wetL + wetR) * 0.5 * 0.8;
  const double side = (wetL - wetR) * 0.5 * mWidth * 1.8;
  // The dry input stays at full level and the scaled wet signal is added to it.
  left = (mid + side) * mWetGain + left;
  right = (mid - side) * mWetGain + right;
}

} // namespace cv9::dsp
