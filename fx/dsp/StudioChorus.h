// Stereo bucket-brigade style chorus with a compander around each delay; the chorus is added
// on top of the full dry signal.
#pragma once

#include "fx/dsp/EffectBase.h"

namespace cv9::dsp {

class StudioChorus final : public BlockEffect<StudioChorus> {
public:
  static constexpr int kLineSize = 4096;

  StudioChorus();
  void prepare(double sampleRate) override;
  void reset() override;
  void setParam(int index, double value) override;
  // How a heard instance takes each value: the mode picks a structure; width glides.
  static constexpr ValueChanges kValueChanges = {
      {choiceOf(4), kGlides, kSetAtOnce, kSetAtOnce, kSetAtOnce, kSetAtOnce, kSetAtOnce, kSetAtOnce}};
  ValueChange valueChange(int index) const override { return kValueChanges[index & 7]; }
  void process(double& left, double& right) override;

private:
  struct Channel {
    double buf[kLineSize];
    int write;
    double prevInput;
    double highPass;
    double lowPass;
    double outLowPass;
    double envelope;
  };

  double step(Channel& ch, double v, double delay);
  void updateMode();

  double mSampleRate = 48000.0;
  Channel mLeft{};
  Channel mRight{};
  int mMode = 0;
  double mWidth = 1.0;
  double mBase = 0.0, mDepth = 0.0, mIncrement = 0.0;
  double mWetGain = 0.31622776601683794; // -10 dB
  double mHighPassPole = 0.0, mLowPassCoeff = 1.0, mAttack = 0.0, mRelease = 0.0;
  double mPhase = 0.0;
};

} // namespace cv9::dsp
