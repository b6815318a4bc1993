// Phaser: swept second-order all-pass sections with saturated, filtered feedback.
#include "fx/dsp/Phaser.h"

#include "dsp/Biquad.h"
#include "fx/dsp/FxMath.h"
#include "fx/dsp/ModulationMath.h"

#include <algorithm>
#include <cmath>

namespace cv9::dsp {

namespace {
constexpr int kSectionCounts[4] = {2, 3, 4, 6};
}

void Phaser::prepare(double sampleRate)
{
  mSampleRate = fx::rateOrDefault(sampleRate);
  if (mIncrement == 0.0)
    mIncrement = fx::kTwoPi * 0.4 / mSampleRate;
  mRadiansPerHz = fx::kTwoPi / mSampleRate;
  mHighPassPole = fx::highPassPole(140.0, mSampleRate);
  mLowPassCoeff = fx::lowPassCoeff(9000.0, mSampleRate);
  reset();
}

void Phaser::reset()
{
  mState = State{};
  mPhaseL = 0.0;
  mPhaseR = mStereo ? fx::kPi : 0.0;
}

void Phaser::setParam(int index, double value)
{
  const double x = fx::clamp01(value);
  switch (index) {
  case 0:
    mIncrement = fx::kTwoPi * (0.05 * std::pow(200.0, x)) / mSampleRate;
    break;
  case 1:
    mDepth = x;
    break;
  case 2:
    mFeedback.set(0.97 * x);
    break;
  case 3:
    mSections = kSectionCounts[fx::roundEnum(3.0 * x, 0, 3)];
    break;
  case 4:
    mCentre = 200.0 * std::pow(20.0, x);
    break;
  case 5: {
    const int stereo = fx::roundEnum(x, 0, 1);
    if (stereo != mStereo) {
      mStereo = stereo;
      mPhaseR = fx::rightPhase(mPhaseL, stereo);
    }
    break;
  }
  case 6:
    mMix = x;
    break;
  case 7:
    mSharpness = 0.5 * std::pow(8.0, x);
    mHalfInvSharpness = 1.0 / (2.0 * mSharpness);
    break;
  default:
    break;
  }
}

void Phaser::glideParam(int index, double value, int frames)
{
  if (index == 2) // the feedback gain: frame by frame
    mFeedback.glide(0.97 * fx::clamp01(value), frames);
  else
    setParam(index, value);
}

inline void Phaser::coefficients(double tri, double& a, double& b) const
{
  const double f = std::max(20.0, limitCorner(mCentre * fx::fastExp2(mDepth * tri * 3.0), mSampleRate));
  const double w = f * mRadiansPerHz; // at most 0.9 pi: every section stays stable
  double sinW, cosW;
  fx::fastSinCosHalfTurn(w, sinW, cosW);
  const double alpha = sinW * mHalfInvSharpness;
  a = (1.0 - alpha) / (1.0 + alpha);
  b = -(1.0 + a) * cosW;
}

void Phaser::processChunk(double* left, double* right, int frames)
{
  // The sweep of the whole chunk first: it depends on the LFO alone, and computing it apart from
  // the feedback recurrence lets the frames' coefficients be worked out side by side.
  double tri[2][kChunk];
  for (int t = 0; t < frames; ++t) {
    tri[0][t] = fx::triangleOfPhase(mPhaseL);
    tri[1][t] = fx::triangleOfPhase(mPhaseR);
    fx::advancePhase(mPhaseL, mIncrement);
    fx::advancePhase(mPhaseR, mIncrement);
  }
  double a[2][kChunk], b[2][kChunk];
  for (int c = 0; c < 2; ++c) {
    for (int t = 0; t < frames; ++t)
      coefficients(tri[c][t], a[c][t], b[c][t]);
  }

  // The state in a local copy: the output stores cannot alias it, so it stays in registers.
  State state = mState;
  const bool feedbackMoves = mFeedback.left > 0;
  double feedback = mFeedback.value;
  for (int t = 0; t < frames; ++t) {
    if (feedbackMoves)
      feedback = mFeedback.next();
    const fx::Pair at = fx::pairOf(a[0][t], a[1][t]), bt = fx::pairOf(b[0][t], b[1][t]);
    const fx::Pair input = fx::pairOf(left[t], right[t]);
    fx::Pair x = state.feedback.run(state.lastOut, mHighPassPole, mLowPassCoeff, feedback) + input;
    for (int k = 0; k < mSections; ++k) {
      Section& s = state.sections[k];
      const fx::Pair y = at * x + bt * s.x1 + s.x2 - bt * s.y1 - at * s.y2;
      s.x2 = s.x1;
      s.x1 = x;
      s.y2 = s.y1;
      s.y1 = y;
      x = y;
    }
    state.lastOut = x;
    const fx::Pair out = (x + input) * 0.5 * mMix + (1.0 - mMix) * input;
    left[t] = out[0];
    right[t] = out[1];
  }
  mState = state;
}

} // namespace cv9::dsp
