// Stereo-linked feed-forward compressor: soft knee, automatic make-up and four characters
// ("Clean", "Opto", "FET", "Vari-Mu").
#pragma once

#include "fx/dsp/EffectBase.h"
#include "fx/dsp/FxMath.h"

namespace cv9::dsp {

class Compressor final : public ChunkedEffect<Compressor> {
public:
  enum Mode { kClean = 0, kOpto = 1, kFet = 2, kVariMu = 3 };

  void prepare(double sampleRate) override;
  void reset() override;
  void setParam(int index, double value) override;
  void glideParam(int index, double value, int frames) override;
  // How a heard instance takes each value: the character picks a structure; the rest glide.
  static constexpr ValueChanges kValueChanges = {
      {kGlides, kGlides, kGlides, kGlides, kGlides, choiceOf(4), kGlides, kSetAtOnce}};
  ValueChange valueChange(int index) const override { return kValueChanges[index & 7]; }

private:
  friend ChunkedEffect<Compressor>;
  // Detector, envelope and gain stage each over the whole chunk: only the envelope carries from
  // frame to frame, so the level and gain computations of different frames can overlap.
  void processChunk(double* left, double* right, int frames);
  void updateTimes();
  // Static gain reduction in dB for a detector level in dB (no envelope) at a threshold and slope.
  double staticReduction(double levelDb, double threshold, double slope) const;
  double makeUpDb() const;

  double mSampleRate = 48000.0;
  double mThreshold = -12.0, mRatio = 4.0, mSlope = 0.75, mKnee = 6.0;
  // Where a glide step has brought threshold, slope and make-up (they move frame by frame: the
  // gain follows them at once); at rest the settings above.
  fx::Glided mThresholdNow{-12.0, -12.0}, mSlopeNow{0.75, 0.75}, mMakeUpNow{4.5, 4.5};
  int mMode = kClean;
  double mAttackMs = 10.0, mReleaseMs = 100.0, mMix = 1.0;
  double mAttack = 0.0, mRelease = 0.0, mSlowFast = 0.0, mSlowSlow = 0.0, mLevelRise = 0.0, mLevelFall = 0.0;
  double mEnvelope = 0.0, mProgramEnvelope = 0.0, mProgramLevel = 0.0;
};

} // namespace cv9::dsp
