// Stereo echo of up to 2.5 s: synced or free time, filtered feedback, mono or ping-pong routing,
// width and an equal-power mix; time changes crossfade the reads over 20 ms (a time that arrives
// during a crossfade waits for its end), a routing change blends the routings over 10 ms.
#pragma once

#include "fx/dsp/EffectBase.h"
#include "fx/dsp/WetOutput.h"

#include <vector>

namespace cv9::dsp {

class Delay final : public BlockEffect<Delay> {
public:
  void prepare(double sampleRate) override;
  void reset() override;
  void setParam(int index, double value) override;
  void glideParam(int index, double value, int frames) override;
  // How a heard instance takes each value: mode, division, time and ping-pong crossfade themselves; the rest glide.
  static constexpr ValueChanges kValueChanges = {
      {kSetAtOnce, kSetAtOnce, kSetAtOnce, kSetAtOnce, kGlides, kGlides, kGlides, kGlides}};
  ValueChange valueChange(int index) const override { return kValueChanges[index & 7]; }
  void setTempo(double bpm) override;
  void process(double& left, double& right) override;

  double currentDelay() const { return mCurrentDelay; }
  bool crossfading() const { return mFadePos < mFadeLength; }

private:
  double targetDelay() const;
  void retarget();
  void startCrossfade(double target);
  double read(const std::vector<double>& line, double delay) const;

  double mSampleRate = 48000.0;
  double mTempo = 120.0;
  std::vector<double> mLineL;
  std::vector<double> mLineR;
  int mLength = 0;
  int mWrite = 0;
  double mToneL = 0.0, mToneR = 0.0;
  int mFreeMode = 0;
  int mDivision = 3;
  double mFreeMs = 350.0;
  int mPingPong = 0;
  double mFeedback = 0.0;
  fx::WetOutput mOutput;
  double mCurrentDelay = 0.0, mPreviousDelay = 0.0;
  int mFadePos = 0, mFadeLength = 0;
  double mWaitingDelay = 0.0; // the newest target while a crossfade runs
  bool mTargetWaiting = false;
  double mRouting = 0.0; // 0 mono, 1 ping-pong; follows mPingPong
  double mRoutingStep = 1.0;
  bool mLinesEmpty = true; // nothing written since the reset: a routing change takes effect at once
};

} // namespace cv9::dsp
