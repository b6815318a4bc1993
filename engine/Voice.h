// One voice of a tone engine: two oscillators with cross-mod and sync, mixer, high-pass, ladder
// VCF with its envelope contour, and the VCA, computed in a fixed order once per internal sample.
#pragma once

#include "dsp/Biquad.h"
#include "engine/CrossModHistory.h"
#include "engine/Envelope.h"
#include "engine/HighpassFilter.h"
#include "engine/LadderFilter.h"
#include "engine/Lfo.h"
#include "engine/Oscillator.h"
#include "engine/VoiceLaneState.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace cv9::dsp {

// One-pole parameter smoother that lands exactly on its target.
struct Smoother {
  double current = 0.0;
  double target = 0.0;
  double coefficient = 1.0;

  double step()
  {
    // Settled (a finite target reached): the update below would land on target too, taking its
    // sign of zero.
    if (target - current == 0.0) {
      current = target;
      return current;
    }
    current += (target - current) * coefficient;
    const double t = target < 0.0 ? -target : target;
    const double d = target - current;
    if ((d < 0.0 ? -d : d) <= (t + 1.0) * 1e-9)
      current = target;
    return current;
  }
  void jump() { current = target; }
};

// Remembers the last input of a pure function and its result, so repeated inputs cost a compare.
struct CachedValue {
  double input = std::numeric_limits<double>::quiet_NaN();
  double output = 0.0;

  template <typename F>
  double get(double x, F&& f)
  {
    if (x != input) {
      input = x;
      output = f(x);
    }
    return output;
  }
};

class Voice {
public:
  Voice();

  // sampleRate: the internal rate; oversampling: its factor over the host's rate.
  void prepare(double sampleRate, int oversampling = 1);
  void reset();
  void noteOn(int note, double velocity, bool legato);
  void noteOff();
  double renderSample(double noise, double lfo, double lfo2);
  void updatePitch();
  void seedDrift(int k);
  void setStartOffsets(bool enabled, double phase, double cents);
  // The voice kernel's hand-over (VoiceLaneTransfer.cpp): laneConfig gives the settings a lane group
  // shares, laneConstants what the rate sets for every voice; toLanes and fromLanes move the
  // voice's state into slot i of the lane state and back (the kernel owns it in between; nothing
  // else may change the voice meanwhile). sounding: whether the voice still sounds.
  void laneConfig(VoiceLaneConfig& config) const;
  void laneConstants(VoiceLaneConstants& constants) const;
  void toLanes(VoiceLaneState& lanes, int i);
  void fromLanes(const VoiceLaneState& lanes, int i, bool sounding);
  // Both oscillators' phases (the engine spreads its voices' start phases on reset).
  void setOscillatorPhases(double phase);

  // Pitch setters (the base frequencies follow at once).
  void setMasterTune(double cents);
  void setOctaveShift(int octaves);
  void setVco1Range(int range);
  void setVco2Range(int range);
  void setVcoKeyFollow(double amount);
  void setVcoKeyFollowSel(int sel);
  void setStackDetune(double cents);
  void setVco2Fine(double cents);

  void setGlideTime(double ms);
  void setStackDrift(double cents);
  void setPressure(double pressure);
  void setAftertouchSens(double sens);
  void setVcoMix(double x);
  void setPulseWidth(double width);
  void setVcaLfoAmount(double amount);
  void setVcfKeyFollow(double amount);

  // Plain settings.
  void setVco1Wave(OscWaveform w);
  void setVco2Wave(OscWaveform w);
  void setVco1Mod(int mode) { mVco1Mod = mode; }
  void setVco2Mod(int mode) { mVco2Mod = mode; }
  void setVcoModLfo(double semitones) { mVcoModLfo = semitones; }
  void setVcoModEnv1(double semitones) { mVcoModEnv1 = semitones; }
  void setPwmAmount(double amount) { mPwmAmount = amount; }
  void setPwmSource(int source) { mPwmSource = source; }
  void setPwmPolarity(bool inverted) { mPwmInverted = inverted ? 1 : 0; }
  void setCrossMod(double amount) { mCrossMod = amount; }
  void setCrossModEnv1(double amount) { mCrossModEnv1 = amount; }
  void setCrossModPolarity(bool inverted) { mCrossModInverted = inverted ? 1 : 0; }
  void setVcoSync(int mode) { mSyncMode = mode; }
  void setHpfCutoff(double hz) { mHpfCutoffRequest = hz; }
  void setVcfCutoff(double hz) { mCutoff.target = hz; }
  void setVcfResonance(double r) { mResonance.target = r; }
  void setVcfEnvSelect(int sel) { mVcfEnvSelect = sel != 0 ? 1 : 0; }
  void setVcfEnvPolarity(bool inverted) { mVcfEnvInverted = inverted ? 1 : 0; }
  void setVcfEnvAmount(double percent) { mVcfEnvAmount = percent; }
  void setVcfLfoAmount(double octaves) { mVcfLfoAmount = octaves; }
  void setVcaLevel(double level) { mVcaLevel.target = level; }
  void setAftertouchMode(int mode) { mAftertouchMode = mode; }
  void setPitchBend(double bend) { mBend = bend; }
  void setBendRange(double semitones) { mBendRange = semitones; }
  void setVco1Bend(int mode) { mVco1Bend = mode; }
  void setVco2Bend(int mode) { mVco2Bend = mode; }

  Envelope& env1() { return mEnv1; }
  Envelope& env1Filter() { return mEnv1Filter; }
  Envelope& env2() { return mEnv2; }
  Envelope& env2Filter() { return mEnv2Filter; }
  LfoFade& lfoFade() { return mLfoFade; }
  const Envelope& env1() const { return mEnv1; }
  const Envelope& env1Filter() const { return mEnv1Filter; }
  const Envelope& env2() const { return mEnv2; }
  const Envelope& env2Filter() const { return mEnv2Filter; }
  const LfoFade& lfoFade() const { return mLfoFade; }
  const Oscillator& vco1() const { return mVco1; }
  const Oscillator& vco2() const { return mVco2; }
  const LadderFilter& vcf() const { return mVcf; }
  LadderFilter& vcf() { return mVcf; }

  bool active() const { return mActive != 0; }
  int note() const { return mNote; }
  double velocity() const { return mVelocity; }
  double vco1Base() const { return mVco1Base; }
  double vco2Base() const { return mVco2Base; }
  double vco1Level() const { return mVco1Level; }
  double vco2Level() const { return mVco2Level; }
  double vco2FinePosition() const { return mVco2FinePosition; }
  double glideCoefficient() const { return mGlideCoefficient; }
  double glideCurrent() const { return mGlideCurrent; }
  double pulseWidthBase() const { return mPulseWidthBase; }
  double stackDetune() const { return mStackDetune; }
  double stackDrift() const { return mStackDrift; }
  double masterTune() const { return mMasterTune; }
  int octaveShift() const { return mOctaveShift; }
  double hpfCutoff() const { return mHpf.cutoff(); }
  double cutoffTarget() const { return mCutoff.target; }
  double resonanceTarget() const { return mResonance.target; }
  double vcaLevelTarget() const { return mVcaLevel.target; }
  double vcfEnvAmount() const { return mVcfEnvAmount; }
  double vcfLfoAmount() const { return mVcfLfoAmount; }
  double vcfKeyFollow() const { return mVcfKeyFollow; }
  double vcaLfoAmount() const { return mVcaLfoAmount; }
  double pressure() const { return mPressure; }
  double bend() const { return mBend; }
  OscWaveform vco1Wave() const { return mVco1Wave; }
  OscWaveform vco2Wave() const { return mVco2Wave; }
  int vco2Range() const { return mVco2Range; }
  int vcoSync() const { return mSyncMode; }
  int pwmSource() const { return mPwmSource; }
  // The cutoff handed to the ladder in the last rendered sample.
  double lastFilterCutoff() const { return mLastFilterCutoff; }

private:
  // renderSample in two halves around the ladder's stage update: beginSample (false for an inactive
  // voice, which has then done all it does), vcf().processStages(filterInput), then endSample.
  bool beginSample(double noise, double lfo, double lfo2, double& filterInput);
  double endSample(double filterInput, double lfo);
  double vcfContour(const Envelope& source, double v);
  double vcaContour(double e2);
  void refreshRateDependent();
  template <bool ToLanes, class State>
  void transferLanes(State& lanes, int i);

  Oscillator mVco1;
  Oscillator mVco2;
  HighpassFilter mHpf;
  LadderFilter mVcf;
  Envelope mEnv1;
  Envelope mEnv1Filter;
  Envelope mEnv2;
  Envelope mEnv2Filter;

  double mVcaLastJ = 0.0;
  double mVcaReleaseBase = 0.0;
  double mVcaReleaseLevel = 0.0;
  std::uint8_t mVcaReleaseCaptured = 0;

  LfoFade mLfoFade;

  int mNote = 60;
  double mVelocity = 0.0;
  std::uint8_t mActive = 0;
  OscWaveform mVco1Wave = OscWaveform::Sawtooth;
  OscWaveform mVco2Wave = OscWaveform::Sawtooth;

  double mMasterTune = 0.0;
  int mVco1Range = 0;
  int mVco2Range = 3;
  double mVcoKeyFollow = 1.0;
  int mVcoKeyFollowSel = 1;
  double mVco2Fine = 0.0;
  double mVco2FinePosition = 0.5;

  double mVcoMix = 0.5;
  double mVco1Level = 0.7071;
  double mVco2Level = 0.7071;

  double mVcoModLfo = 0.0;
  double mVcoModEnv1 = 0.0;
  int mVco1Mod = 0;
  int mVco2Mod = 0;
  double mPulseWidthBase = 0.5;
  double mPwmAmount = 0.0;
  int mPwmSource = 1;
  std::uint8_t mPwmInverted = 0;
  double mCrossMod = 0.0;
  double mCrossModEnv1 = 0.0;
  std::uint8_t mCrossModInverted = 0;
  double mVco2History[kMaxCrossModSpan] = {}; // newest first
  int mCrossModSpan = 2;                      // crossModSpan of the sample rate
  double mVco1Ceiling = 24000.0;              // vco1Ceiling of the sample rate (Hz)
  int mSyncMode = 0;

  Smoother mCutoff;
  Smoother mResonance;
  double mVcfEnvAmount = 0.0;
  std::uint8_t mVcfEnvSelect = 0;
  std::uint8_t mVcfEnvInverted = 0;
  double mVcfLfoAmount = 0.0;
  double mVcfKeyFollow = 0.0;
  Smoother mKeyFollow;

  Smoother mVcaLevel;
  double mVcaLfoAmount = 0.0;
  double mVcaLfoLog = 0.0;
  double mGain = 0.0;
  double mGainCoefficient = 1.0;

  Biquad mHiShelf;

  int mAftertouchMode = 0;
  double mAftertouchSens = 0.0;
  double mPressure = 0.0;
  double mBend = 0.0;
  double mBendRange = 2.0;
  int mVco1Bend = 1;
  int mVco2Bend = 1;
  int mOctaveShift = 0;

  double mStackDetune = 0.0;
  double mStackDrift = 0.0;

  double mDriftPhase[3] = {0.0, 0.0, 0.0};
  std::uint8_t mStartOffsetEnabled = 0;
  double mStartPhase = 0.0;
  double mPitchOffset = 0.0;

  double mGlideTime = 0.0;
  double mGlideCoefficient = 1.0;
  double mGlideCoefficientTime = 0.0;
  double mGlideCurrent = 60.0;
  double mGlideTarget = 60.0;
  std::uint8_t mGlideStarted = 0;

  double mSampleRate = 48000.0;
  double mVco1Base = 440.0;
  double mVco2Base = 440.0;

  double mHpfCutoffRequest = 20.0;
  double mHpfCutoffApplied = 20.0;

  // Filter contour.
  double mVcfLastShaped = 0.0;
  double mVcfLastInput = 0.0;
  int mVcfLastCode = 0;
  double mVcfReleaseScale = 1.0;
  double mVcfDecayOffset = 0.0;
  double mVcfDecayOffsetFactor = 0.0;
  std::uint8_t mVcfFloorOn = 0;
  double mVcfFloor = 0.0;
  std::uint8_t mVcfRetrigger = 0;
  // Where the contour curves were last searched (only a starting point: results do not depend on it).
  std::size_t mVcfLevelSegment = 1;
  std::size_t mVcfAttackSegment = 1;

  // Amplifier contour.
  std::uint8_t mVcaResume = 0;
  double mVcaResumeStart = 0.0;
  double mVcaResumeBase = 0.0;
  std::uint8_t mVcaRetrigger = 0;
  std::uint8_t mVcaPreviousAttack = 0;

  int mDriftCountdown = 1;
  double mVco1Drift = 0.0;
  double mVco2Drift = 0.0;

  double mLastFilterCutoff = 0.0;
  // ENV2's output of the sample being rendered, between the two halves.
  double mEnv2Output = 0.0;

  // Caches of the per-sample lookups and powers of two, keyed on their exact inputs.
  CachedValue mCacheEnv1Position;
  CachedValue mCacheCrossModDepth;
  CachedValue mCacheVco1Exp;
  CachedValue mCacheVco2Exp;
  CachedValue mCacheCutoffPercent;
  CachedValue mCacheCutoffFromPercent;
  CachedValue mCacheAtFilter;
  CachedValue mCacheCutoffExp;
  CachedValue mCacheTremolo;
};

} // namespace cv9::dsp
