// Ladder filter coefficients, resonance curves, jitter and the scalar stage update.
#include "engine/LadderFilter.h"

#include "engine/LadderStages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace cv9::dsp {

double LadderFilter::log2Of500()
{
  static const double value = std::log2(500.0);
  return value;
}

double LadderFilter::log2Of14000()
{
  static const double value = std::log2(14000.0);
  return value;
}

const std::array<double, 11>& LadderFilter::makeupLog2()
{
  static const std::array<double, 11> table = [] {
    std::array<double, 11> t{};
    for (std::size_t i = 0; i < t.size(); ++i)
      t[i] = std::log2(kLadderMakeupHz[i]);
    return t;
  }();
  return table;
}

LadderFilter::LadderFilter() = default;

namespace {

// The linear ladder's stage, g / (z - (1 - g)) per step, turns a quarter of a half-turn at the
// angle omega(g) (per step), where four stages and the inverting feedback oscillate; the feedback
// that just sustains it there is threshold(omega).
double stepAngle(double g) { return std::numbers::pi / 4.0 + std::asin((g - 1.0) / std::numbers::sqrt2); }
double coefficientAt(double w) { return 1.0 - std::cos(w) + std::sin(w); }
double threshold(double w) { return std::pow(std::numbers::sqrt2 * std::sin(w) / coefficientAt(w), 4.0); }

} // namespace

// ratio: the design's step rate over the ladder's. At the design's g0 the ladder rings at the angle
// stepAngle(g0) per design step, which is ratio times that per own step. The smoothing's series is
// kappa at that resonance (see ladder::smoothingAsAt).
void LadderFilter::fitCorrections(ladder::StepRateFit& fit, double designRate, double ratio, double referenceRate,
                                  double sampleRate)
{
  constexpr int n = ladder::StepRateFit::kTerms;
  fit.top = ladder::designCoefficient(referenceRate, referenceRate, designRate);
  std::array<double, n> step{}, feedback{}, smoothing{};
  for (int j = 0; j < n; ++j) {
    const auto at = static_cast<std::size_t>(j);
    const double g0 = 0.5 * fit.top * (1.0 + std::cos(std::numbers::pi * (j + 0.5) / n));
    const double w0 = stepAngle(g0), w = ratio * w0;
    step[at] = coefficientAt(w) / (ratio * g0);
    feedback[at] = threshold(w) / threshold(w0);
    const double hz = w0 * designRate / (2.0 * std::numbers::pi);
    smoothing[at] = std::tan(std::numbers::pi * hz / referenceRate) / std::tan(std::numbers::pi * hz / sampleRate);
  }
  const auto series = [](const std::array<double, n>& values, std::array<double, n>& terms) {
    for (int k = 0; k < n; ++k) {
      double sum = 0.0;
      for (int j = 0; j < n; ++j)
        sum += values[static_cast<std::size_t>(j)] * std::cos(std::numbers::pi * k * (j + 0.5) / n);
      terms[static_cast<std::size_t>(k)] = sum * (k == 0 ? 1.0 : 2.0) / n;
    }
  };
  series(step, fit.step);
  series(feedback, fit.feedback);
  series(smoothing, fit.smoothing);
}

void LadderFilter::prepare(double sampleRate, double baseRate)
{
  mSampleRate = sampleRate > 0.0 ? sampleRate : 48000.0;
  mLimitRate = ladder::limitRate(baseRate > 0.0 ? std::min(baseRate, mSampleRate) : mSampleRate);
  mOversampling = static_cast<std::int32_t>(std::clamp(std::round(192000.0 / mSampleRate), 1.0, 8.0));
  mSamplesPerStep = ladder::samplesPerStep(mSampleRate);
  mStepScale = 1.0 / mSamplesPerStep;
  mStepRate = mOversampling * mSampleRate / mSamplesPerStep;
  mDesignRate = ladder::designStepRate(baseRate > 0.0 ? std::min(baseRate, mSampleRate) : mSampleRate);
  mStepRatio = mDesignRate / mStepRate;
  mSmoothsAsAt = mSampleRate != mLimitRate;
  mReferenceC5 = 1.0 - std::exp(-2.0 * std::numbers::pi * 5000.0 / mLimitRate);
  mFit = {};
  if (mStepRatio != 1.0 || mSmoothsAsAt)
    fitCorrections(mFit, mDesignRate, mStepRatio, mLimitRate, mSampleRate);
  // Worked out at the set cutoff by tickJitter below.
  mStepCorrection = mFeedbackCorrection = 1.0;
  // The jitter is a 3 Hz wander of the cutoff drawn from a sequence of random steps: stepped at the
  // limit rate rather than per sample, it wanders the same way at every oversampling factor and host
  // rate from 48 kHz up (per sample, each rate drew a different wander, a pitch apart by up to a
  // third of a semitone when self-oscillating).
  mJitterIncrement = mLimitRate / mSampleRate;
  mP3 = std::exp(-2.0 * std::numbers::pi * 3.0 / mLimitRate);
  mJitterNorm = std::sqrt(3.0 * (1.0 + mP3) / (1.0 - mP3));
  mJitterState = 0x12345u;
  mJitter = 0.0;
  mC5 = 1.0 - std::exp(-2.0 * std::numbers::pi * 5000.0 / mSampleRate);
  mC9 = std::exp(-2.0 * std::numbers::pi * 9000.0 / mSampleRate);
  tickJitter();
  mS[0] = mS[1] = mS[2] = mS[3] = 0.0;
  mZ1 = mZ2 = 0.0;
  mLeakIn1 = mLeakOut1 = mLeakIn2 = mLeakOut2 = mLastOutput = 0.0;
  mJitter = 0.0;
  mJitterPhase = 1.0;
  mStepInput = mStepPhase = 0.0;
}

// Also reseeds the jitter, so that a voice starting from silence renders the same every time.
void LadderFilter::reset()
{
  mS[0] = mS[1] = mS[2] = mS[3] = 0.0;
  mZ1 = mZ2 = 0.0;
  mLeakIn1 = mLeakOut1 = mLeakIn2 = mLeakOut2 = mLastOutput = 0.0;
  mJitterState = 0x12345u;
  mJitter = 0.0;
  mJitterPhase = 1.0;
  mStepInput = mStepPhase = 0.0;
}

void LadderFilter::tickJitter()
{
  updateResonanceCurves();
  stepJitter();
  updateCoefficients();
}

void LadderFilter::stepJitter()
{
  mJitterState = mJitterState * 1664525u + 1013904223u;
  const double u = static_cast<double>(mJitterState) / 4294967295.0 * 2.0 - 1.0;
  mJitter = u * (1.0 - mP3) + mP3 * mJitter;
}

void LadderFilter::updateResonanceCurves()
{
  const ladder::ResonanceCurves<double> c = ladder::resonanceCurves(mResonance);
  mJitterDepth = c.jitterDepth;
  mK0 = c.k0;
  mB = c.b;
  mBlend = c.blend;
  mMakeup = c.makeup;
}

void LadderFilter::updateCoefficients()
{
  ++mCoefficientUpdates;
  updateRateCorrections();
  updateStepCoefficient();
  updateFeedback();
}

// The only coefficient the jitter reaches. The corner is kept below 0.49 of the limit rate and the
// step gain at most 0.9 at the ladder's step rate, where the four stages stay stable at every rate.
void LadderFilter::updateStepCoefficient()
{
  mG = ladder::stepCoefficient(mCutoff * 1.157 * (1.0 + mJitterNorm * mJitter * mJitterDepth), mLimitRate, mStepRate);
  if (mStepRatio != 1.0)
    mG = std::min(mG * mStepCorrection, 0.9);
  mSteps = mOversampling;
}

// Feedback and compensation follow the set cutoff and resonance only (log2 and pow: the costly part).
void LadderFilter::updateFeedback()
{
  const ladder::ResonanceCurves<double> c{mK0, mB, mBlend, mMakeup, mJitterDepth};
  ladder::feedback(mCutoff, std::log2(std::max(mCutoff, 1.0)), mLimitRate, c, makeupLog2().data(), log2Of500(),
                   log2Of14000(), mK, mCompensation, [](double x) { return std::pow(10.0, x); });
  mK *= mFeedbackCorrection;
}

// Off the design's step rate or the reference rate: the corrections at the set cutoff (the jitter's
// wander is too small to move them).
void LadderFilter::updateRateCorrections()
{
  if (mStepRatio == 1.0 && !mSmoothsAsAt)
    return;
  const double g0 = ladder::designCoefficient(mCutoff, mLimitRate, mDesignRate);
  if (mStepRatio != 1.0) {
    mStepCorrection =
        ladder::chebyshev(mFit.step, mFit.top, g0) * ladder::saturatedPull(g0, mCutoff, mStepRatio, mLimitRate);
    mFeedbackCorrection = ladder::chebyshev(mFit.feedback, mFit.top, g0);
  }
  if (mSmoothsAsAt)
    ladder::smoothingAsAt(ladder::chebyshev(mFit.smoothing, mFit.top, g0), mReferenceC5, mSmoothB0, mSmoothB1,
                          mSmoothP);
}

void LadderFilter::setCutoffAndResonance(double hz, double resonance)
{
  const double f = hz < 1.0 ? 1.0 : std::min(hz, 0.49 * mLimitRate);
  const double r = std::clamp(resonance, 0.0, 1.0);
  const bool resonanceChanged = r != mResonance;
  const bool cutoffChanged = f != mCutoff;
  mResonance = r;
  mCutoff = f;
  if (resonanceChanged)
    updateResonanceCurves();
  if (mJitterPhase >= 1.0) {
    mJitterPhase -= 1.0;
    stepJitter();
  }
  mJitterPhase += mJitterIncrement;
  if (cutoffChanged || resonanceChanged) {
    updateCoefficients();
  } else if (mJitterDepth > 0.0) {
    ++mCoefficientUpdates;
    updateStepCoefficient();
  }
}

// Above 288 kHz the ladder steps once every few samples on their mean: per sample, its feedback
// would come round in a fraction of the delay the resonance curves are made for: the resonance
// fades and the self-oscillation stops.
void LadderFilter::processStages(double x)
{
  if (mSamplesPerStep == 1) {
    ladder::stages(mS[0], mS[1], mS[2], mS[3], x, mG, mK, mSteps);
    return;
  }
  mStepInput += x;
  mStepPhase += 1.0;
  if (mStepPhase >= mSamplesPerStep) {
    ladder::stages(mS[0], mS[1], mS[2], mS[3], mStepInput * mStepScale, mG, mK, 1);
    mStepInput = 0.0;
    mStepPhase = 0.0;
  }
}

double LadderFilter::process(double x)
{
  processStages(x);
  return finish(x);
}

double LadderFilter::finish(double x)
{
  ladder::Output<double> o{mZ1, mZ2, mLeakIn1, mLeakOut1, mLeakIn2, mLeakOut2, mLastOutput};
  const double y = mSmoothsAsAt ? o.finishAsAt(x, mS[3], mK, mCompensation, mBlend, mSmoothB0, mSmoothB1, mSmoothP, mC9)
                                : o.finish(x, mS[3], mK, mCompensation, mBlend, mC5, mC9);
  mZ1 = o.z1;
  mZ2 = o.z2;
  mLeakIn1 = o.leakIn1;
  mLeakOut1 = o.leakOut1;
  mLeakIn2 = o.leakIn2;
  mLeakOut2 = o.leakOut2;
  mLastOutput = o.last;
  return y;
}

} // namespace cv9::dsp
