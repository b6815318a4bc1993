// Oscillator waveforms, hard sync and the coloured noise generator.
#include "engine/Oscillator.h"

#include "dsp/Smoothstep.h"
#include "engine/TriangleColouring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cv9::dsp {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

} // namespace

// Two-sided step residual around a wrap, with t the phase and dt the increment. Just after the
// wrap it runs from -1 to 0 (dt 0.1 and t 0.05 give u 0.5 and -0.25), and just before it runs from
// 0 to 1. A stopped oscillator gets 0.
double polyBlep(double t, double dt)
{
  if (dt <= 0.0)
    return 0.0;
  if (t < dt) {
    const double u = t / dt;
    return 2.0 * u - u * u - 1.0;
  }
  if (t > 1.0 - dt) {
    const double u = (t - 1.0) / dt;
    return u * u + 2.0 * u + 1.0;
  }
  return 0.0;
}

// Ramp residual over u in [-1, 1), measured in increments from a corner: a cubic that peaks at
// 1/12 at u = 0 and is zero outside.
double polyBlamp(double u)
{
  if (u < -1.0 || u >= 1.0)
    return 0.0;
  if (u < 0.0) {
    const double a = u + 1.0;
    return a * a * a / 12.0;
  }
  const double a = 1.0 - u;
  return a * a * a / 12.0;
}

Oscillator::Oscillator() = default;

void Oscillator::prepare(double sampleRate)
{
  const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
  // The frequency is read back with the old rate before the rate changes, then held within plus or
  // minus half the new rate, so negative frequencies are kept.
  const double hz = std::clamp(mIncrement * mSampleRate, -rate / 2.0, rate / 2.0);
  mSampleRate = rate;
  mIncrement = hz / rate;
  mWhiteStep = 1.0;
  // The noise level follows the square root of the rate: 0.632 at 96000, about 0.447 at 48000.
  mNoiseGain = 0.632 * std::sqrt(rate / 96000.0);
  mTau = syncDipTau(rate);
  mWanderStep = 29.3 / rate;
  mRumbleStep = 1000.0 / rate;
  const double t = 1.0 / rate;
  // One-pole coefficients t/(t + RC) with RC = 1/(2 pi fc). The wander smoother has a 1000 Hz
  // corner; the 1 MHz output smoother gives about 0.992 at 48000.
  mWanderCoefficient = t / (t + 1.0 / (kTwoPi * 1000.0));
  mNoiseSmoothCoefficient = t / (t + 1.0 / (kTwoPi * 1000000.0));
  designNoiseFilters();
  clearRunningState();
}

void Oscillator::designShelf(Biquad& section, double frequency, double gainDb, double q) const
{
  designBiquad(section, BiquadType::HighShelf, frequency, gainDb, q, mSampleRate);
}

// The noise colouring at the oscillator's rate; a corner the rate cannot hold (the 14.7 kHz shelf
// below about 32.6 kHz) is limited as designBiquad says.
void Oscillator::designNoiseFilters()
{
  designBiquad(mNoiseFilters[0], BiquadType::LowShelf, 62.0, 10.7, 0.94, mSampleRate);
  designShelf(mNoiseFilters[1], 14678.61, -7.91, 0.799);
  designShelf(mNoiseFilters[2], 2931.0, -15.6, 0.53);
  designBiquad(mNoiseFilters[3], BiquadType::LowPass, 35.0, 0.0, 5.0, mSampleRate);
  designBiquad(mNoiseFilters[4], BiquadType::Peaking, 55.0, -3.0, 2.0, mSampleRate);
}

void Oscillator::clearRunningState()
{
  // The three noise shift registers and the cached harmonic gains keep their values, so the noise
  // sequence continues across reset; mDipCounter at 1e9 leaves the sync dip off.
  mPhase = 0.0;
  mWrapped = 0;
  mLastOutput = 0.0;
  mPreviousPhase = 0.0;
  mSyncPending = 0;
  mSyncValue = 0.0;
  mWhiteAccumulator = 0.0;
  mWhiteValue = 0.0;
  mWanderAccumulator = 0.0;
  mWanderGain = 0.0;
  mRumbleAccumulator = 0.0;
  mRumbleValue = 0.0;
  mNoiseSmoothed = 0.0;
  for (Biquad& b : mNoiseFilters)
    b.clearState();
  mWanderDepth = 0.5;
  mDipCounter = 1e9;
}

void Oscillator::reset() { clearRunningState(); }

void Oscillator::setFrequency(double hz)
{
  mIncrement = std::clamp(hz, -mSampleRate / 2.0, mSampleRate / 2.0) / mSampleRate;
}

// Wraps any value into [0, 1), so -0.25 becomes 0.75.
void Oscillator::setPhase(double p) { mPhase = p - std::floor(p); }

void Oscillator::setPulseWidth(double w) { mPulseWidth = std::clamp(w, 0.0, 1.0); }

double Oscillator::renderPulse(double p, double dt, double w) const
{
  const double rise = polyBlep(p, dt);
  // q is the phase measured from the falling edge at w, wrapped into [0, 1), so that edge gets the
  // same residual as the rising one at 0.
  double q = p - w;
  if (q < 0.0)
    q += 1.0;
  const double fall = polyBlep(q, dt);
  const double naive = p < w ? 1.0 : -1.0;
  // Widths of 0.05 and up keep gain 1; narrower pulses are scaled by 0.59 plus 0.41 times a
  // smoothstep whose argument reaches 1 at width 0.05.
  const double g = w >= 0.05 ? 1.0 : 0.59 + 0.41 * smoothstep((w - 0.014) / 0.036);
  return (rise + naive - fall) * g;
}

void Oscillator::updateColouring(double dt)
{
  mColourIncrement = mIncrement;
  // Below this every harmonic keeps gain 1, so nothing can change.
  if (mColourAllUnity && 14.0 * dt <= 0.38)
    return;
  bool changed = false;
  // Harmonics 2 to 14 are stored at index k - 2, each looked up at its own frequency k * dt in
  // cycles per sample.
  for (int k = 2; k <= 14; ++k) {
    const double g = colouring::harmonicGain(k * dt);
    if (g != mHarmonicGains[k - 2]) {
      mHarmonicGains[k - 2] = g;
      changed = true;
    }
  }
  mColourAllUnity = 1;
  for (double g : mHarmonicGains)
    mColourAllUnity = mColourAllUnity && g == 1.0;
  // Coefficients are rebuilt only when some gain moved, so a frequency change within a flat region
  // costs just the lookups.
  if (!changed)
    return;
  double coefficients[15];
  mColourActive = colouring::coefficients(dt, coefficients) ? 1 : 0;
  std::copy(std::begin(coefficients), std::end(coefficients), mColourCoefficients.begin());
}

double Oscillator::renderTriangle(double p, double dt)
{
  double value = p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
  if (dt > 0.0) {
    const double slope = 8.0 * dt;
    // The naive triangle's slope flips from +4 to -4 per cycle at 0.5 and back at the wrap; 8 * dt
    // is that change per sample, applied to the ramp residuals.
    const double u = (p - 0.5) / dt;
    if (u > -1.0 && u < 1.0)
      value -= polyBlamp(u) * slope;
    if (p < dt)
      value += polyBlamp(p / dt) * slope;
    else if (p > 1.0 - dt)
      value += polyBlamp((p - 1.0) / dt) * slope;
  }
  // mColourIncrement starts at -1, so the first triangle sample always computes the colouring.
  if (mIncrement != mColourIncrement)
    updateColouring(dt);
  if (mColourActive) {
    value += colouring::polynomial(mColourCoefficients, colouring::cosine(p));
  }
  return value;
}

double Oscillator::tick()
{
  if (waveform == OscWaveform::Noise) {
    mWrapped = 0;
    const double n = nextNoise();
    mLastOutput = n;
    mSyncPending = 0;
    return n;
  }
  const double p = mPhase;
  const double dt = std::fabs(mIncrement);
  double value = 0.0;
  switch (waveform) {
  case OscWaveform::Sawtooth:
    value = 2.0 * p - 1.0 - polyBlep(p, dt);
    break;
  case OscWaveform::Pulse:
    value = renderPulse(p, dt, mPulseWidth);
    break;
  case OscWaveform::Square:
    value = renderPulse(p, dt, 0.5);
    break;
  default:
    value = renderTriangle(p, dt);
    break;
  }
  if (mSyncPending) {
    if (dt > 0.0) {
      const double c = waveform == OscWaveform::Sawtooth ? 1.0 : -1.0;
      // Only on the first sample after hardSync, this adds a step residual scaled by half of c
      // minus the value recorded at the sync point. A triangle synced at its peak records 1, which
      // gives a scale of -1.
      value += polyBlep(p, dt) * (c - mSyncValue) * 0.5;
    }
    mSyncPending = 0;
  }
  if (mDipCounter < 8.0 * mTau) {
    // The dip subtracts 1.2 on the first sample after a sync and decays with mTau over 8 * mTau
    // samples, which is 16 at 48000.
    value -= 1.2 * std::exp(-mDipCounter / mTau);
    mDipCounter += 1.0;
  }
  mPreviousPhase = p;
  mWrapped = 0;
  double next = p + mIncrement;
  if (next >= 1.0 || next < 0.0) {
    next -= std::floor(next);
    mWrapped = 1;
  }
  mPhase = next;
  mLastOutput = value;
  return value;
}

double Oscillator::tickExternalNoise(double noise)
{
  if (waveform != OscWaveform::Noise)
    return tick();
  mLastOutput = noise;
  mWrapped = 0;
  mSyncPending = 0;
  return noise;
}

void Oscillator::hardSync(double fraction)
{
  // b is the phase reached at the sync instant, where fraction is the part of the last step lying
  // after it; the new phase covers that part. For example, previous 0.3, increment 0.1 and
  // fraction 0.25 give b 0.375 and phase 0.025. Because it starts from mPreviousPhase, it follows
  // the tick that took that step.
  double b = mPreviousPhase + (1.0 - fraction) * mIncrement;
  b -= std::floor(b);
  switch (waveform) {
  case OscWaveform::Triangle:
    mSyncValue = b < 0.5 ? 4.0 * b - 1.0 : 3.0 - 4.0 * b;
    break;
  case OscWaveform::Sawtooth:
    mSyncValue = 2.0 * b - 1.0;
    break;
  case OscWaveform::Pulse:
    mSyncValue = b < mPulseWidth ? 1.0 : -1.0;
    break;
  case OscWaveform::Square:
    mSyncValue = b < 0.5 ? 1.0 : -1.0;
    break;
  case OscWaveform::Noise:
    mSyncValue = mLastOutput;
    break;
  }
  double p = mIncrement * fraction;
  if (p >= 1.0)
    p -= std::floor(p);
  mPhase = p;
  mDipCounter = 0.0;
  mSyncPending = 1;
}

double Oscillator::nextNoise()
{
  mWhiteAccumulator += mWhiteStep;
  while (mWhiteAccumulator >= 1.0) {
    mWhiteAccumulator -= 1.0;
    const std::uint32_t out = mWhiteRegister & 1u;
    mWhiteRegister >>= 1;
    if (out)
      mWhiteRegister ^= 0xD0000001u;
  }
  // The register read as a signed 32-bit value times 2^-31 gives white noise in [-1, 1), which
  // changes only on samples where the register clocks.
  mWhiteValue = static_cast<double>(static_cast<std::int32_t>(mWhiteRegister)) * 0x1p-31;

  mWanderAccumulator += mWanderStep;
  if (mWanderAccumulator >= 1.0) {
    mWanderAccumulator -= 1.0;
    const std::uint8_t out = mWanderRegister & 1u;
    mWanderRegister = static_cast<std::uint8_t>(mWanderRegister >> 1);
    if (out)
      mWanderRegister ^= 0xB8u;
    // Depth is the register's magnitude as a signed byte over 128, mapped to 0.6 to 1.0. The gain
    // then tracks a raised cosine of the wander phase, lying between 0.5 and 0.5 + depth/2.
    mWanderDepth = std::fabs(static_cast<double>(static_cast<std::int8_t>(mWanderRegister))) / 128.0 * 0.4 + 0.6;
  }
  const double wave = 0.5 - 0.5 * std::cos(kTwoPi * mWanderAccumulator);
  mWanderGain += (wave * (0.5 * mWanderDepth) + 0.5 - mWanderGain) * mWanderCoefficient;

  double w = mWhiteValue * mWanderGain * mNoiseGain;
  w = mNoiseFilters[0].process(w);
  w = mNoiseFilters[1].process(w);
  w = mNoiseFilters[2].process(w);

  mRumbleAccumulator += mRumbleStep;
  if (mRumbleAccumulator >= 1.0) {
    mRumbleAccumulator -= 1.0;
    const std::uint32_t out = mRumbleRegister & 1u;
    mRumbleRegister >>= 1;
    if (out)
      mRumbleRegister ^= 0xE10000u;
    // The low 24 bits, offset by 2^23 and scaled by 2^-23, give a value in [-1, 1) that is held
    // between clocks.
    mRumbleValue = (static_cast<double>(mRumbleRegister & 0xFFFFFFu) - static_cast<double>(0x800000)) * 0x1p-23;
  }
  double r = mNoiseFilters[3].process(mRumbleValue);
  r = mNoiseFilters[4].process(r);

  mNoiseSmoothed += (0.082 * r + w - mNoiseSmoothed) * mNoiseSmoothCoefficient;
  return mNoiseSmoothed;
}

} // namespace cv9::dsp
