// Static waveshaper with five curves, drive, output level and a linear mix; it keeps no state.
#pragma once

#include "fx/dsp/EffectBase.h"

namespace cv9::dsp {

class Distortion final : public BlockEffect<Distortion> {
public:
  enum Curve { kClip = 0, kOverdrive = 1, kWaveshaper = 2, kTube = 3, kTape = 4 };

  void setParam(int index, double value) override;
  // How a heard instance takes each value: the curve picks a structure; drive, output and mix glide.
  static constexpr ValueChanges kValueChanges = {
      {choiceOf(5), kGlides, kGlides, kGlides, kSetAtOnce, kSetAtOnce, kSetAtOnce, kSetAtOnce}};
  ValueChange valueChange(int index) const override { return kValueChanges[index & 7]; }
  void process(double& left, double& right) override;

  static double shape(int curve, double v);

private:
  int mCurve = kOverdrive;
  double mDrive = 2.0, mOutput = 1.0, mMix = 1.0;
};

} // namespace cv9::dsp
