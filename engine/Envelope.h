// Exponential ADSR generator with velocity curves, key follow, retrigger damping, and the filter
// copies' attack overshoot and reshaped decay.
#pragma once

#include <cstdint>

namespace cv9::dsp {

class Voice;

enum class EnvelopeStage : std::uint8_t { Idle = 0, Damp = 1, Attack = 2, Decay = 3, Sustain = 4, Release = 5 };

class Envelope {
public:
  Envelope() = default;

  void prepare(double sampleRate);
  void reset();

  void setAttack(double ms);
  void setDecay(double ms);
  void setRelease(double ms);
  void setKeyFollow(double amount);
  void setSustain(double level);
  void setDynamicsLevel(double amount);
  void setDynamicsTime(double amount);
  void setDynamicsSens(double amount);
  void setDynamicsOn(bool on) { mDynamicsOn = on ? 1 : 0; }
  void setResetMode(bool on) { mResetMode = on ? 1 : 0; }

  void noteOn(bool legato);
  void noteOff();
  double tick();
  // tick() for a caller that does not read the output: the same state afterwards, without the
  // reshaping and overshoot of the output.
  void skipTick();

  bool isAttack() const { return mStage == EnvelopeStage::Attack; }
  bool isDecay() const { return mStage == EnvelopeStage::Decay; }
  bool isRelease() const { return mStage == EnvelopeStage::Release; }

  // The 30-point decay reshaping curve, shared with the voice's amplifier contour.
  static double decayShape(double u);

  EnvelopeStage stage() const { return mStage; }
  double level() const { return mLevel; }
  double peak() const { return mPeak; }
  double sustain() const { return mSustain; }
  double releaseStartLevel() const { return mReleaseStartLevel; }
  double attackMs() const { return mAttackMs; }
  double decayMs() const { return mDecayMs; }
  double releaseMs() const { return mReleaseMs; }
  double keyFollow() const { return mKeyFollow; }
  bool dynamicsOn() const { return mDynamicsOn != 0; }
  double dynamicsLevelAmount() const { return mDynamicsLevel; }
  double dynamicsTimeAmount() const { return mDynamicsTime; }
  double dynamicsSens() const { return mDynamicsSens; }
  bool resetMode() const { return mResetMode != 0; }
  double overshootAmount() const { return mOvershootAmount; }

  // Written directly by the voice.
  int note = 60;
  double velocity = 1.0;
  std::uint8_t levelCurveB = 0;
  std::uint8_t timeCurveB = 0;
  std::uint8_t overshoot = 0;
  std::uint8_t shapedDecay = 0;

private:
  // The voice moves its sub-objects' per-sample state to and from vector lanes.
  friend class Voice;
  void updateCoefficients();
  void stepStage();
  double keyFollowFactor() const;
  double keyFollowScale() const;
  double dynamicsTimeScale() const;
  double dynamicsLevel() const;
  double levelAmount() const;
  double timeAmount() const;

  double mSampleRate = 48000.0;
  double mAttackMs = 10.0;
  double mDecayMs = 200.0;
  double mSustain = 0.7;
  double mReleaseMs = 300.0;
  double mKeyFollow = 0.0;
  int mKeyCentre = 60;
  std::uint8_t mDynamicsOn = 1;
  double mDynamicsLevel = 0.7;
  double mDynamicsTime = 0.0;
  double mDynamicsSens = 1.0;
  std::uint8_t mResetMode = 1;
  double mAttackTarget = 1.3;
  double mAttackCoefficient = 0.0;
  double mDecayCoefficient = 0.0;
  double mReleaseCoefficient = 0.0;
  double mOvershootAmount = 0.0;
  double mOvershootCoefficient = 0.0;
  std::uint8_t mDirty = 1;
  EnvelopeStage mStage = EnvelopeStage::Idle;
  double mLevel = 0.0;
  double mOvershootLevel = 0.0;
  double mPeak = 1.0;
  double mPendingPeak = 1.0;
  double mDampCoefficient = 0.0;
  double mReleaseStartLevel = 0.0;
};

} // namespace cv9::dsp
