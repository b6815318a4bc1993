// Flanger: modulated short delays with cubic reads, colour and through-zero options.
#include "fx/dsp/Flanger.h"

#include "fx/dsp/FxMath.h"
#include "fx/dsp/ModulationMath.h"

#include <cmath>

namespace cv9::dsp {

void Flanger::prepare(double sampleRate)
{
  mSampleRate = fx::rateOrDefault(sampleRate);
  // A zero increment, meaning no rate set yet, gets a 0.3 Hz default.
  if (mIncrement == 0.0)
    mIncrement = fx::kTwoPi * 0.3 / mSampleRate;
  mHighPassPole = fx::highPassPole(100.0, mSampleRate);
  mLowPassCoeff = fx::lowPassCoeff(9000.0, mSampleRate);
  // The manual delay is set at once in samples at the new rate; no glide is carried over.
  mManualSamples.set(mManualMs * 0.001 * mSampleRate);
  reset();
}

void Flanger::reset()
{
  mLeft = Channel{};
  mRight = Channel{};
  mWrite = 0;
  mPhaseL = 0.0;
  // Stereo starts the right LFO half a cycle (π) from the left.
  mPhaseR = mStereo ? fx::kPi : 0.0;
}

void Flanger::setParam(int index, double value)
{
  const double x = fx::clamp01(value);
  switch (index) {
  case 0:
    // The rate spans 0.05 to 8 Hz (0.05·160), exponentially.
    mIncrement = fx::kTwoPi * (0.05 * std::pow(160.0, x)) / mSampleRate;
    break;
  case 1:
    // Depth is an exponent of two: the delay is manual·2^(t·depth), so depth 2 and t = 1 give four
    // times the manual delay.
    mDepth = 2.0 * x;
    break;
  case 2:
    mFeedback = 0.97 * x;
    break;
  case 3:
    // The manual delay spans 0.5 to 12 ms; 12 ms at 48 kHz is 576 samples.
    mManualMs = 0.5 * std::pow(24.0, x);
    mManualSamples.set(mManualMs * 0.001 * mSampleRate);
    break;
  case 4: {
    const int stereo = fx::roundEnum(x, 0, 1);
    if (stereo != mStereo) {
      mStereo = stereo;
      // Only the right phase is recomputed, so switching stereo does not restart the left LFO.
      mPhaseR = fx::rightPhase(mPhaseL, stereo);
    }
    break;
  }
  case 5:
    mMix = x;
    break;
  case 6:
    // Colour −1 inverts both the fed-back signal and the wet tap.
    mColour = x >= 0.5 ? -1.0 : 1.0;
    break;
  case 7:
    mThroughZero = x >= 0.5;
    break;
  default:
    break;
  }
}

void Flanger::glideParam(int index, double value, int frames)
{
  if (index == 3) { // the manual delay moves the read taps: frame by frame
    mManualMs = 0.5 * std::pow(24.0, fx::clamp01(value));
    mManualSamples.glide(mManualMs * 0.001 * mSampleRate, frames);
  } else {
    setParam(index, value);
  }
}

inline double Flanger::readCubic(const Channel& ch, double delay) const
{
  constexpr int mask = kLineSize - 1;
  double p = mWrite - delay;
  if (p < 0.0)
    p += kLineSize;
  // Four taps around the read point feed the Hermite interpolation; the mask requires kLineSize to
  // be a power of two.
  const int i = static_cast<int>(p);
  const double t = p - i;
  const double xm1 = ch.buf[(i - 1) & mask];
  const double x0 = ch.buf[i & mask];
  const double x1 = ch.buf[(i + 1) & mask];
  const double x2 = ch.buf[(i + 2) & mask];
  return fx::hermite(xm1, x0, x1, x2, t);
}

void Flanger::process(double& left, double& right)
{
  const double tl = fx::triangleOfPhase(mPhaseL);
  const double tr = fx::triangleOfPhase(mPhaseR);
  fx::advancePhase(mPhaseL, mIncrement);
  fx::advancePhase(mPhaseR, mIncrement);
  const double manualSamples = mManualSamples.next();
  // The 2-sample floor keeps the farthest tap (i + 2) at or behind the frame written just below.
  const double dL = std::clamp(manualSamples * std::exp2(tl * mDepth), 2.0, 16380.0);
  const double dR = std::clamp(manualSamples * std::exp2(tr * mDepth), 2.0, 16380.0);

  // Feedback uses the previous frame's read, so the loop carries one frame of delay. The write
  // comes before the reads, so a 2-sample delay already includes this input.
  mLeft.buf[mWrite] = mLeft.feedback.run(mLeft.lastRead, mHighPassPole, mLowPassCoeff, mFeedback) * mColour + left;
  mRight.buf[mWrite] = mRight.feedback.run(mRight.lastRead, mHighPassPole, mLowPassCoeff, mFeedback) * mColour + right;

  const double readL = readCubic(mLeft, dL);
  const double readR = readCubic(mRight, dR);
  mLeft.lastRead = readL;
  mRight.lastRead = readR;

  double refL = left, refR = right;
  // In through-zero mode the reference is the line tapped at the manual delay, not the dry input.
  // The wet tap then crosses it whenever the modulation passes zero.
  if (mThroughZero) {
    const double manual = std::clamp(manualSamples, 2.0, 16380.0);
    refL = readCubic(mLeft, manual);
    refR = readCubic(mRight, manual);
  }
  // The write index advances only after every read of this frame.
  mWrite = (mWrite + 1) & (kLineSize - 1);

  // Wet is the average of the colour-signed tap and the reference, crossfaded linearly with the
  // dry input.
  left = (mColour * readL + refL) * 0.5 * mMix + (1.0 - mMix) * left;
  right = (mColour * readR + refR) * 0.5 * mMix + (1.0 - mMix) * right;
}

} // namespace cv9::dsp
