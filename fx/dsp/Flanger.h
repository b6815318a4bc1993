// Flanger: a modulated short delay per channel with cubic reads, filtered saturated feedback,
// an inverted-colour option and a through-zero mode.
#pragma once

#include "fx/dsp/EffectBase.h"
#include "fx/dsp/FeedbackFilter.h"
#include "fx/dsp/FxMath.h"

namespace cv9::dsp {

class Flanger final : public BlockEffect<Flanger> {
public:
  static constexpr int kLineSize = 16384;

  void prepare(double sampleRate) override;
  void reset() override;
  void setParam(int index, double value) override;
  void glideParam(int index, double value, int frames) override;
  // How a heard instance takes each value: stereo, colour and through-zero pick structures; the rest glide.
  static constexpr ValueChanges kValueChanges = {
      {kGlides, kGlides, kGlides, kGlides, choiceOf(2), kGlides, choiceOf(2), choiceOf(2)}};
  ValueChange valueChange(int index) const override { return kValueChanges[index & 7]; }
  void process(double& left, double& right) override;

private:
  struct Channel {
    double buf[kLineSize];
    double lastRead;
    fx::FeedbackFilter feedback;
  };

  double readCubic(const Channel& ch, double delay) const;

  double mSampleRate = 48000.0;
  Channel mLeft{}, mRight{};
  int mWrite = 0;
  double mPhaseL = 0.0, mPhaseR = 0.0, mIncrement = 0.0;
  double mHighPassPole = 0.0, mLowPassCoeff = 1.0;
  double mManualMs = 2.0;
  fx::Glided mManualSamples;
  double mDepth = 0.0, mFeedback = 0.0;
  int mStereo = 0;
  double mMix = 0.0, mColour = 1.0;
  bool mThroughZero = false;
};

} // namespace cv9::dsp
