// Phaser: 2 to 6 second-order all-pass sections per channel swept by a triangle LFO in octaves
// around a centre frequency, with saturated, filtered feedback.
#pragma once

#include "fx/dsp/EffectBase.h"
#include "fx/dsp/FeedbackFilter.h"
#include "fx/dsp/FxMath.h"

namespace cv9::dsp {

class Phaser final : public ChunkedEffect<Phaser> {
public:
  static constexpr int kMaxSections = 6;

  void prepare(double sampleRate) override;
  void reset() override;
  void setParam(int index, double value) override;
  void glideParam(int index, double value, int frames) override;
  // How a heard instance takes each value: sections and stereo pick structures; the rest glide.
  static constexpr ValueChanges kValueChanges = {
      {kGlides, kGlides, kGlides, choiceOf(4), kGlides, choiceOf(2), kGlides, kGlides}};
  ValueChange valueChange(int index) const override { return kValueChanges[index & 7]; }

private:
  friend ChunkedEffect<Phaser>;
  // Both channels side by side: lane 0 left, lane 1 right.
  struct Section {
    fx::Pair x1, x2, y1, y2;
  };
  struct State {
    Section sections[kMaxSections];
    fx::Pair lastOut;
    fx::PairFeedbackFilter feedback;
  };

  void coefficients(double tri, double& a, double& b) const;
  void processChunk(double* left, double* right, int frames);

  double mSampleRate = 48000.0;
  State mState{};
  double mPhaseL = 0.0, mPhaseR = 0.0, mIncrement = 0.0;
  double mHighPassPole = 0.0, mLowPassCoeff = 1.0;
  double mDepth = 0.5;
  fx::Glided mFeedback;
  int mSections = 2;
  double mCentre = 700.0;
  int mStereo = 0;
  double mMix = 0.0, mSharpness = 0.5;
  double mRadiansPerHz = 2.0 * 3.14159265358979323846 / 48000.0;
  double mHalfInvSharpness = 1.0; // 1 / (2 sharpness)
};

} // namespace cv9::dsp
