// Two-delay polysynth chorus: two models, three modes, width and an amount crossfade.
#pragma once

#include "fx/dsp/EffectBase.h"
#include "fx/dsp/FxMath.h"

namespace cv9::dsp {

class SynthChorus final : public BlockEffect<SynthChorus> {
public:
  static constexpr int kLineSize = 4096;

  SynthChorus();
  void prepare(double sampleRate) override;
  void reset() override;
  void setParam(int index, double value) override;
  void glideParam(int index, double value, int frames) override;
  // How a heard instance takes each value: model and mode pick structures; width and amount glide.
  static constexpr ValueChanges kValueChanges = {
      {choiceOf(2), choiceOf(3), kGlides, kGlides, kSetAtOnce, kSetAtOnce, kSetAtOnce, kSetAtOnce}};
  ValueChange valueChange(int index) const override { return kValueChanges[index & 7]; }
  void process(double& left, double& right) override;

private:
  struct Line {
    double buf[kLineSize];
    int write;
    double inLp;
    double outLp;
  };

  double step(Line& line, double input, double tri);
  void updateModel();
  void updateNormalization();

  double mSampleRate = 48000.0;
  Line mLeft{};
  Line mRight{};
  int mModel = 0;
  int mMode = 0;
  double mWidth = 1.0;
  fx::Glided mAmount{1.0, 1.0};

  double mBase = 0.0, mDepth = 0.0, mWet = 0.0, mDirect = 0.0, mInGain = 0.0, mWidthScale = 1.0;
  double mInCoeff = 1.0, mOutCoeff = 1.0, mIncrement = 0.0, mNormalization = 1.0;
  double mPhase = 0.0;
};

} // namespace cv9::dsp
