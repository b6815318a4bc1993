// Four-stage nonlinear ladder low-pass (the VCF): stepped near 192 kHz and corrected to ring as
// there, resonance curves, cutoff jitter at high resonance, tamed top end and a faint high-frequency
// leak of the input.
#pragma once

#include "engine/LadderStages.h"

#include <array>
#include <cstdint>

namespace cv9::dsp {

class Voice;

class LadderFilter {
public:
  LadderFilter();

  // baseRate: the host's rate (the sample rate divided by the oversampling factor); 0 or less: the
  // sample rate itself. The top of the range and the cutoff jitter's pace follow it.
  void prepare(double sampleRate, double baseRate = 0.0);
  void reset();
  void setCutoffAndResonance(double hz, double resonance);
  double process(double x);

  // process() in two halves around the stage update: processStages() and then finish() with the
  // same input.
  void processStages(double x);
  double finish(double x);

  // log2 of 500 Hz and 14 kHz (the ends of the feedback's easing) and of the makeup table's
  // frequencies, as the C library computes them.
  static double log2Of500();
  static double log2Of14000();
  static const std::array<double, 11>& makeupLog2();

  double cutoff() const { return mCutoff; }
  double resonance() const { return mResonance; }
  double stepCoefficient() const { return mG; }
  double feedback() const { return mK; }
  double compensation() const { return mCompensation; }
  double baseFeedback() const { return mK0; }
  double baseCompensation() const { return mB; }
  double makeupWeight() const { return mMakeup; }
  double blendWeight() const { return mBlend; }
  double jitterDepth() const { return mJitterDepth; }
  int stepsPerSample() const { return mSteps; }
  // Samples per step above 288 kHz (the ladder then steps once every so many samples), else 1.
  int samplesPerStep() const { return mSamplesPerStep; }
  // The ladder's own step rate and the rate whose fractions set the top of its range.
  double stepRate() const { return mStepRate; }
  double limitRate() const { return mLimitRate; }
  // Counts coefficient recomputations, so callers can see that steady settings leave them alone.
  std::uint64_t coefficientUpdates() const { return mCoefficientUpdates; }

private:
  // The voice moves its sub-objects' per-sample state to and from vector lanes.
  friend class Voice;
  void updateResonanceCurves();
  void updateCoefficients();
  void updateStepCoefficient();
  void updateRateCorrections();
  static void fitCorrections(ladder::StepRateFit& fit, double designRate, double ratio, double referenceRate,
                             double sampleRate);
  void updateFeedback();
  void tickJitter();
  void stepJitter();

  double mSampleRate = 48000.0;
  double mLimitRate = 48000.0; // ladder::limitRate of the sample rate
  double mCutoff = 1000.0;
  double mResonance = 0.0;
  double mG = 0.0;
  double mK = 0.0;
  double mCompensation = 1.0;
  double mK0 = 0.0;
  double mB = 1.0;
  double mMakeup = 0.0;
  double mJitterDepth = 0.0;
  double mZ1 = 0.0;
  double mZ2 = 0.0;
  double mC5 = 0.0;
  double mBlend = 0.0;
  alignas(32) double mS[4] = {0.0, 0.0, 0.0, 0.0};
  std::int32_t mOversampling = 2;
  std::int32_t mSteps = 2;
  double mC9 = 0.0;
  double mLeakIn1 = 0.0;
  double mLeakOut1 = 0.0;
  double mLeakIn2 = 0.0;
  double mLeakOut2 = 0.0;
  double mJitter = 0.0;
  double mP3 = 0.0;
  double mJitterNorm = 1.0;
  std::uint32_t mJitterState = 0x12345u;
  // The jitter steps at the limit rate: this much of a step per sample, due at 1 and above.
  double mJitterIncrement = 1.0;
  double mJitterPhase = 1.0;
  // Above 288 kHz: the input summed since the last step and the samples since it.
  std::int32_t mSamplesPerStep = 1;
  double mStepScale = 1.0;
  double mStepRate = 192000.0;
  double mStepInput = 0.0;
  double mStepPhase = 0.0;
  // Off the design's step rate: its ratio to the ladder's, the fitted corrections and their values
  // at the set cutoff.
  double mDesignRate = 192000.0;
  double mStepRatio = 1.0;
  ladder::StepRateFit mFit;
  double mStepCorrection = 1.0;
  double mFeedbackCorrection = 1.0;
  // Off the reference rate: the smoothing poles as there at the resonance, and the last output.
  bool mSmoothsAsAt = false;
  double mReferenceC5 = 0.0;
  double mSmoothB0 = 0.0;
  double mSmoothB1 = 0.0;
  double mSmoothP = 0.0;
  double mLastOutput = 0.0;
  std::uint64_t mCoefficientUpdates = 0;
};

} // namespace cv9::dsp
