// Multi-voice modulated-delay chorus (one to four sine voices) with filtered feedback.
#pragma once

#include "fx/dsp/EffectBase.h"
#include "fx/dsp/FeedbackFilter.h"
#include "fx/dsp/FxMath.h"
#include "fx/dsp/ModulationMath.h"

namespace cv9::dsp {

class DigitalChorus final : public ChunkedEffect<DigitalChorus> {
public:
  static constexpr int kLineSize = 8192;

  DigitalChorus();
  void prepare(double sampleRate) override;
  void reset() override;
  void setParam(int index, double value) override;
  void glideParam(int index, double value, int frames) override;
  // How a heard instance takes each value: the voice count picks a structure; the rest glide.
  static constexpr ValueChanges kValueChanges = {
      {kGlides, kGlides, kGlides, kGlides, kGlides, choiceOf(4), kGlides, kSetAtOnce}};
  ValueChange valueChange(int index) const override { return kValueChanges[index & 7]; }

private:
  friend ChunkedEffect<DigitalChorus>;
  double read(const double* line, int write, double delay) const;
  void processChunk(double* left, double* right, int frames);
  void updateIncrements();
  double depthFor(double x) const;

  double mSampleRate = 48000.0;
  double mLineL[kLineSize]{};
  double mLineR[kLineSize]{};
  int mWrite = 0;
  double mPhase[4]{};
  double mIncrement[4]{};
  fx::SinePhasor mLfo[4]{};
  fx::PairFeedbackFilter mFeedbackPath{}; // left and right side by side
  double mRate = 0.5, mBase = 350.0, mMix = 0.0, mFeedback = 0.0, mWidth = 1.0;
  fx::Glided mDepth{200.0, 200.0}; // the modulation depth in samples
  int mVoices = 2;
  double mDetune = 0.3;
  double mHighPassPole = 0.0, mLowPassCoeff = 1.0;
};

} // namespace cv9::dsp
