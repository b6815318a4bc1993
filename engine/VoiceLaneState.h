// The per-sample state and settings of a tone engine's voices laid out lane by lane (one array per
// field, indexed by voice), for the vector lanes that render several voices at once.
#pragma once

#include <cstdint>

namespace cv9::dsp {

// Fields of one envelope: S for state the sample changes, P for settings it only reads.
// clang-format off
#define CV9_ENVELOPE_LANE_FIELDS(S, P, e)                                                                            \
  S(e##Stage) S(e##Level) S(e##Peak) S(e##Overshoot) P(e##PendingPeak) P(e##DampCoefficient) P(e##AttackTarget)   \
  P(e##AttackCoefficient) P(e##DecayCoefficient) P(e##ReleaseCoefficient) P(e##Sustain) P(e##OvershootAmount)     \
  P(e##OvershootCoefficient)

#define CV9_OSCILLATOR_LANE_FIELDS(S, P, o)                                                                          \
  S(o##Phase) S(o##Increment) S(o##PulseWidth) S(o##Wrapped) S(o##LastOutput) S(o##PreviousPhase)                 \
  S(o##SyncPending) S(o##SyncValue) S(o##DipCounter) S(o##ColourIncrement) P(o##Tau) P(o##SampleRate)             \
  P(o##ColourAllUnity) P(o##ColourActive) P(o##Colour0) P(o##Colour1) P(o##Colour2) P(o##Colour3) P(o##Colour4)    \
  P(o##Colour5) P(o##Colour6) P(o##Colour7) P(o##Colour8) P(o##Colour9) P(o##Colour10) P(o##Colour11)             \
  P(o##Colour12) P(o##Colour13) P(o##Colour14) P(o##Gain0) P(o##Gain1) P(o##Gain2) P(o##Gain3) P(o##Gain4)        \
  P(o##Gain5) P(o##Gain6) P(o##Gain7) P(o##Gain8) P(o##Gain9) P(o##Gain10) P(o##Gain11) P(o##Gain12)

#define CV9_VOICE_LANE_FIELDS(S, P)                                                                                  \
  CV9_ENVELOPE_LANE_FIELDS(S, P, env1)                                                                             \
  CV9_ENVELOPE_LANE_FIELDS(S, P, env1Filter)                                                                       \
  CV9_ENVELOPE_LANE_FIELDS(S, P, env2)                                                                             \
  CV9_ENVELOPE_LANE_FIELDS(S, P, env2Filter)                                                                       \
  CV9_OSCILLATOR_LANE_FIELDS(S, P, vco1)                                                                           \
  CV9_OSCILLATOR_LANE_FIELDS(S, P, vco2)                                                                           \
  S(active) S(fadeLevel) S(fadeCountdown) P(fadeIncrement)                                                         \
  S(glideCurrent) P(glideTarget) P(glideCoefficient)                                                               \
  S(driftCountdown) S(driftPhase0) S(driftPhase1) S(driftPhase2) S(vco1Drift) S(vco2Drift) P(stackDrift)            \
  P(sampleRate) P(vcoModLfo) P(vcoModEnv1) P(vco1ModSign) P(vco2ModSign) P(pressure) P(aftertouchSens) P(bend)      \
  P(vco1BendFactor) P(vco2BendFactor) P(pwmSign) P(pwmAmount) P(pwmKey) P(pulseWidthBase) P(vco1Base) P(vco2Base)   \
  P(crossModDepth) P(crossModSign) S(vco2History0) S(vco2History1) P(vco1WaveLevel) P(vco2WaveLevel)               \
  S(shelfX1) S(shelfX2) S(shelfY1) S(shelfY2) P(shelfB0) P(shelfB1) P(shelfB2) P(shelfA1) P(shelfA2)                \
  P(vco1Level) P(vco2Level) S(hpfInput) S(hpfOutput) P(hpfCoefficient)                                              \
  S(vcfLastShaped) S(vcfLastInput) S(vcfLastCode) S(vcfDecayOffset) S(vcfFloorOn) P(vcfReleaseScale)                \
  P(vcfDecayOffsetFactor) P(vcfFloor)                                                                               \
  S(keyFollowCurrent) S(keyFollowTarget) P(keyFollowCoefficient) P(vcfKeyFollow) P(keyBase)                         \
  S(cutoffCurrent) P(cutoffTarget) P(cutoffCoefficient) S(resonanceCurrent) P(resonanceTarget)                      \
  P(resonanceCoefficient) P(vcfEnvAmount) P(vcfEnvSign) P(cutoffPercentInput) P(cutoffPercentOutput)                \
  P(vcfLfoAmount) P(aftertouchOctaves) S(lastFilterCutoff)                                                          \
  S(ladderCutoff) P(ladderResonance) S(ladderG) S(ladderK) S(ladderCompensation) P(ladderK0) P(ladderB)             \
  P(ladderMakeup) P(ladderJitterDepth) S(ladderZ1) S(ladderZ2) P(ladderC5) P(ladderBlend) S(ladderS0) S(ladderS1)   \
  S(ladderS2) S(ladderS3) P(ladderOversampling) P(ladderC9) S(ladderLeakIn1) S(ladderLeakOut1) S(ladderLeakIn2)     \
  S(ladderLeakOut2) S(ladderJitter) P(ladderP3) P(ladderJitterNorm) S(ladderJitterState) P(ladderSampleRate)        \
  S(ladderUpdates)                                                                                                  \
  P(vcaLfoLog) S(vcaLastJ) P(vcaReleaseBase) P(vcaReleaseLevel) S(vcaReleaseCaptured) S(vcaResume)                  \
  P(vcaResumeStart) P(vcaResumeBase) P(vcaRetrigger) S(vcaPreviousAttack)                                           \
  S(vcaLevelCurrent) P(vcaLevelTarget) P(vcaLevelCoefficient) S(gain) P(gainCoefficient)
// clang-format on

struct alignas(64) VoiceLaneState {
  static constexpr int kSlots = 32;
#define CV9_LANE_ARRAY(name) alignas(64) double name[kSlots];
  CV9_VOICE_LANE_FIELDS(CV9_LANE_ARRAY, CV9_LANE_ARRAY)
#undef CV9_LANE_ARRAY
};

// Settings that are the same for every voice of a lane group: the branches they choose are taken
// once for the whole group.
struct VoiceLaneConfig {
  std::uint8_t vco1Wave = 1;
  std::uint8_t vco2Wave = 1;
  std::uint8_t syncMode = 0;
  std::uint8_t pwmSource = 1;
  std::uint8_t vcfEnvSelect = 0;
  std::uint8_t aftertouchMode = 0;
  std::uint8_t hiShelf = 0;
  std::uint8_t env1Read = 0;
  std::uint8_t tremolo = 0;
  std::uint8_t envelopeUp = 0;   // filter envelope amount above 0, not inverted
  std::uint8_t envelopeDown = 0; // filter envelope amount above 0, inverted
  std::uint8_t keyFollow = 0;
  std::uint8_t steps = 1;
  std::uint8_t shaped[4] = {0, 0, 0, 0}; // per envelope: ENV1, its filter copy, ENV2, its filter copy

  bool operator==(const VoiceLaneConfig&) const = default;
};

// Inputs of one sample and constants the coefficient updates read.
struct VoiceLaneInputs {
  double noise = 0.0;
  double lfo = 0.0;
  double lfo2 = 0.0;
  double log2Of500 = 0.0;
  double log2Of14000 = 0.0;
  const double* makeupHz = nullptr;
  const double* makeupLog2 = nullptr;
  const double* makeupDb = nullptr;
  // exp(-k / tau) of the oscillators' sync dip for k = 0 .. dipTableSize - 1.
  const double* dipTable = nullptr;
  double dipTau = 0.0;
  int dipTableSize = 0;
};

// Renders one group of lanes (voices first .. first + width - 1) for one sample. live: the lanes to
// render (bit l for voice first + l). Writes each lane's output, and returns in needsScalar the lanes
// that met a case the lanes leave to the plain voice (their state is left untouched).
// out must hold width doubles, aligned to the vector width. Call only where the processor has the extension.
void renderVoiceLanesAvx2(VoiceLaneState& state, const VoiceLaneConfig& config, const VoiceLaneInputs& in, int first,
                          int live, double* out, int& needsScalar);
void renderVoiceLanesAvx512(VoiceLaneState& state, const VoiceLaneConfig& config, const VoiceLaneInputs& in, int first,
                            int live, double* out, int& needsScalar);

} // namespace cv9::dsp
