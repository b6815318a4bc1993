// Three-band equaliser from cookbook biquads; each shelf band is three sections of a third of its gain.
#include "fx/dsp/EQ3Band.h"

#include "dsp/Biquad.h"
#include "fx/dsp/FxMath.h"

#include <cmath>

namespace cv9::dsp {

namespace {

// -36 dB at 0, 0 dB at 0.5, +12 dB at 1.
double gainCurve(double x) { return x < 0.5 ? -36.0 * (1.0 - 2.0 * x) : 24.0 * (x - 0.5); }

} // namespace

EQ3Band::EQ3Band() = default;

// At least 10 Hz, and a corner the rate can hold (as designBiquad limits it): every band stays
// stable at any rate.
double EQ3Band::clampFrequency(double hz) const { return std::max(10.0, limitCorner(hz, mSampleRate)); }

void EQ3Band::designLow()
{
  const double w = fx::kTwoPi * clampFrequency(mLowFreq) / mSampleRate;
  // Each of the three sections takes a third of the gain, so −36 dB becomes −12 dB per section.
  // The /40 gives the cookbook amplitude √(gain).
  const double A = std::pow(10.0, mLowGain / 3.0 / 40.0);
  const double cw = std::cos(w);
  // This is the cookbook 2·√A·alpha for a shelf slope of 1, where alpha = sin w/√2.
  const double s = 2.0 * std::sqrt(A) * std::sin(w) / std::sqrt(2.0);
  const double a0 = (A + 1.0) + (A - 1.0) * cw + s;
  // The three sections are identical, so their cascade gives the full mLowGain.
  for (int k = 0; k < 3; ++k) {
    Section& q = mSections[k];
    // Every coefficient is divided by a0, so process runs with a0 = 1.
    q.b0 = A * ((A + 1.0) - (A - 1.0) * cw + s) / a0;
    q.b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cw) / a0;
    q.b2 = A * ((A + 1.0) - (A - 1.0) * cw - s) / a0;
    q.a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cw) / a0;
    q.a2 = ((A + 1.0) + (A - 1.0) * cw - s) / a0;
  }
}

void EQ3Band::designMid()
{
  const double w = fx::kTwoPi * clampFrequency(mMidFreq) / mSampleRate;
  const double A = std::pow(10.0, mMidGain / 40.0);
  // alpha = sin w/2 is the cookbook peak with Q = 1.
  const double alpha = std::sin(w) / 2.0;
  const double a0 = 1.0 + alpha / A;
  Section& q = mSections[3];
  q.b0 = (1.0 + alpha * A) / a0;
  q.b1 = -2.0 * std::cos(w) / a0;
  // A cookbook peak has equal b1 and a1.
  q.a1 = q.b1;
  q.b2 = (1.0 - alpha * A) / a0;
  q.a2 = (1.0 - alpha / A) / a0;
}

void EQ3Band::designHigh()
{
  const double w = fx::kTwoPi * clampFrequency(mHighFreq) / mSampleRate;
  const double A = std::pow(10.0, mHighGain / 3.0 / 40.0);
  const double cw = std::cos(w);
  const double s = 2.0 * std::sqrt(A) * std::sin(w) / std::sqrt(2.0);
  const double a0 = (A + 1.0) - (A - 1.0) * cw + s;
  // Sections 0–2 are the low shelf, 3 the peak and 4–6 the high shelf, processed in that order.
  for (int k = 4; k < 7; ++k) {
    Section& q = mSections[k];
    q.b0 = A * ((A + 1.0) + (A - 1.0) * cw + s) / a0;
    q.b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cw) / a0;
    q.b2 = A * ((A + 1.0) + (A - 1.0) * cw - s) / a0;
    q.a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cw) / a0;
    q.a2 = ((A + 1.0) - (A - 1.0) * cw - s) / a0;
  }
}

void EQ3Band::prepare(double sampleRate)
{
  mSampleRate = fx::rateOrDefault(sampleRate);
  designLow();
  designMid();
  designHigh();
  reset();
}

void EQ3Band::reset()
{
  // Only the filter history is cleared; coefficients stay as designed.
  for (Section& q : mSections) {
    q.left = State{};
    q.right = State{};
  }
}

void EQ3Band::setParam(int index, double value)
{
  const double x = fx::clamp01(value);
  switch (index) {
  case 0:
    // gainCurve maps 0.25 to −18 dB. Each value change redesigns its band at once without touching
    // the filter state.
    mLowGain = gainCurve(x);
    designLow();
    break;
  case 1:
    // The low corner runs from 50 to 500 Hz, the mid from 200 to 5000 Hz, and the high from 2000
    // to 12000 Hz.
    mLowFreq = 50.0 * std::pow(10.0, x);
    designLow();
    break;
  case 2:
    mMidGain = gainCurve(x);
    designMid();
    break;
  case 3:
    mMidFreq = 200.0 * std::pow(25.0, x);
    designMid();
    break;
  case 4:
    mHighGain = gainCurve(x);
    designHigh();
    break;
  case 5:
    mHighFreq = 2000.0 * std::pow(6.0, x);
    designHigh();
    break;
  default:
    break;
  }
}

void EQ3Band::process(double& left, double& right)
{
  double l = left, r = right;
  for (Section& q : mSections) {
    const double yl = q.b0 * l + q.b1 * q.left.x1 + q.b2 * q.left.x2 - q.a1 * q.left.y1 - q.a2 * q.left.y2;
    q.left.x2 = q.left.x1;
    q.left.x1 = l;
    q.left.y2 = q.left.y1;
    q.left.y1 = yl;
    l = yl;
    const double yr = q.b0 * r + q.b1 * q.right.x1 + q.b2 * q.right.x2 - q.a1 * q.right.y1 - q.a2 * q.right.y2;
    q.right.x2 = q.right.x1;
    q.right.x1 = r;
    q.right.y2 = q.right.y1;
    q.right.y1 = yr;
    r = yr;
  }
  left = l;
  right = r;
}

} // namespace cv9::dsp
