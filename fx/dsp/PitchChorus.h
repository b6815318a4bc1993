// Pitch chorus: two delay-line pitch shifters (voice A to the left, voice B to the right) with
// fixed offsets, slow modulation, filtered feedback and an equal-power mix.
#pragma once

#include "fx/dsp/EffectBase.h"
#include "fx/dsp/FxMath.h"
#include "fx/dsp/ModulationMath.h"

#include <vector>

namespace cv9::dsp {

// One pitch-shifting voice: two read taps half a cycle apart, restarted every 2048 samples.
class PitchVoice {
public:
  PitchVoice();
  void resize(int length);
  void clear();
  double step(double input, double modulation, double feedbackGain, double feedbackCoeff);
  // step over a run of frames, each frame's reads done before any of the run's writes: the
  // same result while every read reaches at least `frames` samples back (see nearestRead).
  void run(const double* input, const double* modulation, double* out, int frames, double feedbackGain,
           double feedbackCoeff);
  // A bound on how near behind the write any read can reach while the modulation stays within
  // +-modulationSize samples.
  double nearestRead(double modulationSize) const;

  int lineLength() const { return static_cast<int>(mLine.size()); }

  double ratio = 1.0;
  double offset = 0.0;
  double modPhase = 0.0;
  fx::SinePhasor modLfo; // sin(modPhase)

private:
  double readCubic(int write, double delay) const;
  void advanceTaps();

  std::vector<double> mLine;
  int mWrite = 0;
  double mTapPhase[2] = {0.0, 0.5};
  fx::SinePhasor mWindow[2]; // sin(pi x tap phase)
  double mTapDelay[2] = {1024.0, 1024.0};
  double mLastOut = 0.0;
  double mFeedbackState = 0.0;
};

class PitchChorus final : public BlockEffect<PitchChorus> {
public:
  PitchChorus();
  void prepare(double sampleRate) override;
  void reset() override;
  void setParam(int index, double value) override;
  void glideParam(int index, double value, int frames) override;
  // How a heard instance takes each value: the delays move long taps; the rest glide.
  static constexpr ValueChanges kValueChanges = {{kGlides, kGlides, kDips, kDips, kGlides, kGlides, kGlides, kGlides}};
  ValueChange valueChange(int index) const override { return kValueChanges[index & 7]; }
  void process(double& left, double& right) override;
  void processBlock(double* left, double* right, int frames) override;

private:
  static constexpr int kChunk = 64;
  void advanceModulation(double& modA, double& modB);
  void setOffset(PitchVoice& voice, double& ms, double x);
  void setMix(double x, int frames);

  double mSampleRate = 48000.0;
  PitchVoice mA, mB;
  double mPitchA = 9.0, mPitchB = -9.0; // cents; they become ratios only through setParam
  double mDelayA = 0.0, mDelayB = 25.0; // ms
  double mDepth = 0.0, mRate = 0.5, mIncrement = 0.0;
  fx::Glided mModSize; // the modulation in samples either way
  double mFeedback = 0.0, mMix = 0.5, mFeedbackCoeff = 1.0;
  fx::Glided mDry, mWet;
};

} // namespace cv9::dsp
