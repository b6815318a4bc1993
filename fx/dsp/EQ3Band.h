// Three-band equaliser: three low shelves, one peak and three high shelves (cookbook biquads).
#pragma once

#include "fx/dsp/EffectBase.h"

namespace cv9::dsp {

class EQ3Band final : public BlockEffect<EQ3Band> {
public:
  static constexpr int kSections = 7;

  EQ3Band();
  void prepare(double sampleRate) override;
  void reset() override;
  void setParam(int index, double value) override;
  // How a heard instance takes each value: gains and corners glide.
  static constexpr ValueChanges kValueChanges = {
      {kGlides, kGlides, kGlides, kGlides, kGlides, kGlides, kSetAtOnce, kSetAtOnce}};
  ValueChange valueChange(int index) const override { return kValueChanges[index & 7]; }
  void process(double& left, double& right) override;

private:
  struct State {
    double x1, x2, y1, y2;
  };
  struct Section {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    State left{}, right{};
  };

  void designLow();
  void designMid();
  void designHigh();
  double clampFrequency(double hz) const;

  Section mSections[kSections];
  double mSampleRate = 48000.0;
  double mLowGain = 0.0, mLowFreq = 200.0, mMidGain = 0.0, mMidFreq = 1000.0, mHighGain = 0.0, mHighFreq = 5000.0;
};

} // namespace cv9::dsp
