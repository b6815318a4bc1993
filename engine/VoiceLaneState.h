// The per-sample state and settings of a tone engine's voices laid out lane by lane (one array per
// field, indexed by voice), for the voice kernel that renders several voices at once.
#pragma once

#include "engine/CrossModHistory.h"
#include "engine/LadderStages.h"

#include <cstdint>

namespace cv9::dsp {

// Fields of one envelope.
// clang-format off
#define CV9_ENVELOPE_LANE_FIELDS(F, e)                                                                               \
  F(e##Stage) F(e##Level) F(e##Peak) F(e##Overshoot) F(e##PendingPeak) F(e##DampCoefficient) F(e##AttackTarget)   \
  F(e##AttackCoefficient) F(e##DecayCoefficient) F(e##ReleaseCoefficient) F(e##Sustain) F(e##OvershootAmount)     \
  F(e##OvershootCoefficient)

// Fields of one oscillator (its triangle colouring as the 15 polynomial coefficients).
#define CV9_OSCILLATOR_LANE_FIELDS(F, o)                                                                             \
  F(o##Phase) F(o##Increment) F(o##PulseWidth) F(o##Wrapped) F(o##LastOutput) F(o##PreviousPhase)                 \
  F(o##SyncPending) F(o##SyncValue) F(o##DipCounter) F(o##DipValue) F(o##ColourActive)                             \
  F(o##Colour0) F(o##Colour1) F(o##Colour2) F(o##Colour3) F(o##Colour4) F(o##Colour5) F(o##Colour6)                \
  F(o##Colour7) F(o##Colour8) F(o##Colour9) F(o##Colour10) F(o##Colour11) F(o##Colour12) F(o##Colour13)           \
  F(o##Colour14)

#define CV9_VOICE_LANE_FIELDS(F)                                                                                     \
  CV9_ENVELOPE_LANE_FIELDS(F, env1)                                                                                \
  CV9_ENVELOPE_LANE_FIELDS(F, env1Filter)                                                                          \
  CV9_ENVELOPE_LANE_FIELDS(F, env2)                                                                                \
  CV9_ENVELOPE_LANE_FIELDS(F, env2Filter)                                                                          \
  F(env2ReleaseStart)                                                                                              \
  CV9_OSCILLATOR_LANE_FIELDS(F, vco1)                                                                              \
  CV9_OSCILLATOR_LANE_FIELDS(F, vco2)                                                                              \
  F(fadeLevel) F(fadeCountdown) F(fadeIncrement)                                                                   \
  F(glideCurrent) F(glideTarget) F(glideCoefficient)                                                               \
  F(driftCountdown) F(driftPhase0) F(driftPhase1) F(driftPhase2) F(vco1Drift) F(vco2Drift) F(stackDrift)            \
  F(vcoModLfo) F(vcoModEnv1) F(vco1ModSign) F(vco2ModSign) F(pressure) F(aftertouchSens) F(bend)                   \
  F(vco1BendFactor) F(vco2BendFactor) F(pwmSign) F(pwmAmount) F(pwmKey) F(pulseWidthBase)                           \
  F(vco1Base) F(vco2Base) F(vco1LogBase) F(vco2LogBase)                                                            \
  F(crossMod) F(crossModEnv1) F(crossModSign)                                                                      \
  F(vco1WaveLevel) F(vco2WaveLevel) F(vco1Level) F(vco2Level)                                                      \
  F(shelfX1) F(shelfX2) F(shelfY1) F(shelfY2) F(shelfB0) F(shelfB1) F(shelfB2) F(shelfA1) F(shelfA2)                \
  F(hpfInput) F(hpfOutput) F(hpfCoefficient)                                                                        \
  F(vcfLastShaped) F(vcfLastInput) F(vcfLastCode) F(vcfReleaseScale) F(vcfDecayOffset) F(vcfDecayOffsetFactor)     \
  F(vcfFloorOn) F(vcfFloor) F(vcfRetrigger)                                                                         \
  F(keyFollowCurrent) F(keyFollowTarget) F(keyFollowCoefficient) F(vcfKeyFollow) F(keyBase)                         \
  F(cutoffCurrent) F(cutoffTarget) F(cutoffCoefficient) F(resonanceCurrent) F(resonanceTarget)                      \
  F(resonanceCoefficient) F(vcfEnvAmount) F(vcfEnvSign) F(cutoffPercentInput) F(cutoffPercentOutput)                \
  F(vcfLfoAmount) F(aftertouchOctaves) F(lastFilterCutoff)                                                         \
  F(ladderCutoff) F(ladderLogCutoff) F(ladderResonance) F(ladderG) F(ladderK) F(ladderCompensation) F(ladderK0)    \
  F(ladderB) F(ladderMakeup) F(ladderJitterDepth) F(ladderZ1) F(ladderZ2) F(ladderBlend) F(ladderS0) F(ladderS1)    \
  F(ladderS2) F(ladderS3) F(ladderLeakIn1) F(ladderLeakOut1) F(ladderLeakIn2) F(ladderLeakOut2) F(ladderJitter)     \
  F(ladderJitterState) F(ladderJitterPhase) F(ladderStepInput) F(ladderStepPhase) F(ladderStepCorrection)          \
  F(ladderFeedbackCorrection) F(ladderSmoothB0) F(ladderSmoothB1) F(ladderSmoothP) F(ladderLastOutput)              \
  F(vcaLfoLog) F(vcaLastJ) F(vcaReleaseBase) F(vcaReleaseLevel) F(vcaReleaseCaptured) F(vcaResume)                 \
  F(vcaResumeStart) F(vcaResumeBase) F(vcaRetrigger) F(vcaPreviousAttack)                                          \
  F(vcaLevelCurrent) F(vcaLevelTarget) F(vcaLevelCoefficient) F(gain) F(gainCoefficient) F(tremolo)                 \
  F(vco1LogIncrement) F(vco2LogIncrement) F(crossModDepth) F(slopeCutoff) F(slopeIncrement1) F(slopeIncrement2)       \
  F(slopeFeedback) F(slopeCompensation) F(slopeDepth) F(periodLength) F(vcfAttackValue) F(vcfPercent)                \
  F(filterLogCutoff) F(env1Output) F(crossModPercent)
// clang-format on

struct alignas(64) VoiceLaneState {
  static constexpr int kSlots = 32;
#define CV9_LANE_ARRAY(name) alignas(64) double name[kSlots];
  CV9_VOICE_LANE_FIELDS(CV9_LANE_ARRAY)
#undef CV9_LANE_ARRAY
  // VCO2's last outputs, newest first (the constants' crossModSpan of them are in use); the kernel
  // reads and writes them itself, once per run of samples.
  alignas(64) double vco2History[kMaxCrossModSpan][kSlots];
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
  std::uint8_t env1Read = 0;     // ENV1 feeds the pulse width or a modulation amount
  std::uint8_t env1Mod = 0;      // the linearized ENV1 scales a pitch or cross-mod amount
  std::uint8_t crossMod = 0;     // cross modulation may be above 0
  std::uint8_t tremolo = 0;      // the VCA LFO amount is above 0
  std::uint8_t envelopeUp = 0;   // filter envelope amount above 0, not inverted
  std::uint8_t envelopeDown = 0; // filter envelope amount above 0, inverted
  std::uint8_t keyFollow = 0;
  std::uint8_t steps = 1; // ladder steps per sample

  bool operator==(const VoiceLaneConfig&) const = default;
};

// The constants of an engine's rate that every lane group reads.
struct VoiceLaneConstants {
  double sampleRate = 48000.0;
  double ladderRate = 48000.0;        // the ladder's own rate (its steps per second)
  int ladderSamplesPerStep = 1;       // above 288 kHz it steps once every so many samples
  double ladderStepScale = 1.0;       // 1 / ladderSamplesPerStep
  double ladderJitterIncrement = 1.0; // the jitter steps at the limit rate: this much of a step per sample
  double ladderLimitRate = 48000.0;   // the rate its cutoff ceiling and feedback fade are fractions of
  double ladderDesignRate = 192000.0; // the step rate its resonance curves hold for here
  double ladderStepRatio = 1.0;       // that over its own step rate (1: no step-rate corrections)
  bool ladderSmoothsAsAt = false;     // off the limit rate: its smoothing as the limit rate's
  double ladderReferenceC5 = 0.0;     // the limit rate's smoothing coefficient
  dsp::ladder::StepRateFit ladderFit; // the corrections' series
  int crossModSpan = 2;               // VCO2's outputs the cross modulation averages
  double vco1IncrementCeiling = 0.5;  // VCO1's highest increment (vco1Ceiling)
  double vco1LogCeiling = -1.0;       // and its log2
  double dipTau = 4.0;                // the sync dip's time constant in samples
  double dipFactor = 0.0;             // exp(-1 / tau)
  double ladderC5 = 0.0;              // the ladder's output smoothing coefficient
  double ladderC9 = 0.0;              // its leak coefficient
  double ladderP3 = 0.0;              // its jitter pole
  double ladderJitterNorm = 1.0;
  const double* makeupLog2 = nullptr; // log2 of the ladder's makeup table frequencies
  // log2 of the cutoffs where the cutoff chain bends (floors, the feedback's easing ends, the clamps,
  // the makeup table's points), rising, padded to 32 with the last.
  double cutoffBends[32] = {};
  int cutoffBendCount = 0;
  double log2Of500 = 0.0;
  double log2Of14000 = 0.0;
  int controlPeriod = 8;          // the most samples between control updates
  double controlTolerance = 1e-5; // the largest curvature error allowed between them, in octaves
  double controlStep = 0.01;      // the largest change over one of them, in octaves
  double pitchTolerance = 1e-7;   // the same two for the oscillators' pitch
  double pitchStep = 0.001;

  bool operator==(const VoiceLaneConstants&) const = default;
};

// The most samples one control period spans.
inline constexpr int kLaneMaxPeriod = 64;

// The control period each lane group is in the middle of, when a block ended inside it: the period
// carries on in the next block, so that where the host's blocks end never changes the output.
// Indexed like the lane state (by the group's lanes; the counts by the group's first lane).
struct alignas(64) VoiceLanePeriods {
  static constexpr int kSlots = VoiceLaneState::kSlots;
  static constexpr int kControls = 10;
  // The interpolated values at the period's end and their per-sample steps.
  alignas(64) double end[kControls][kSlots];
  alignas(64) double step[kControls][kSlots];
  // The amplifier's gain target of each sample of the period.
  alignas(64) double target[kLaneMaxPeriod][kSlots];
  // The cutoff reached, the drift's step inside the period (where, by how much, as factors).
  alignas(64) double cutoff[kSlots];
  alignas(64) double driftAt[kSlots];
  alignas(64) double driftStep1[kSlots];
  alignas(64) double driftStep2[kSlots];
  alignas(64) double driftRatio1[kSlots];
  alignas(64) double driftRatio2[kSlots];
  // The period's length and the samples of it rendered (equal: no period in flight), the lanes
  // that fall silent at its end, the length of the period before, and the group's flags.
  int length[kSlots];
  int done[kSlots];
  int silent[kSlots];
  int lastLength[kSlots];
  std::uint8_t flags[kSlots];
};

// One block's inputs: the shared noise for each sample; both LFOs for each sample and for
// kLaneMaxPeriod + 1 samples after the block (a period that starts in the block may end after it);
// the samples after which an LFO bends (bit s of breaks[s / 64]: its step from sample s differs from
// its step into s), up to kLaneMaxPeriod samples after the block.
// With partner LFOs, the second half of each group's lanes holds the other engine's voices, which
// read those instead (the breaks are then both engines' together).
struct VoiceLaneBlock {
  const double* noise = nullptr;
  const double* lfo = nullptr;
  const double* lfo2 = nullptr;
  int samples = 0;
  std::uint64_t breaks[2] = {0, 0};
  const double* partnerLfo = nullptr;
  const double* partnerLfo2 = nullptr;
};

// The lane state with the period in flight of each group and the state at that period's start.
struct VoiceLaneStore {
  VoiceLaneState state{};
  VoiceLaneState periodStart{};
  VoiceLanePeriods periods{};
};

// Renders a block of one lane group (voices first .. first + width - 1; bit l of live for voice
// first + l; fresh: voices entered the group since its last block, so the first sample is worked
// out in full). Adds each lane's output to acc (block.samples vectors of width doubles, aligned to
// the vector width) and returns the lanes whose voice fell silent. Call the vector forms only where
// the processor has the extension.
int renderVoiceLanesScalar(VoiceLaneStore& store, const VoiceLaneConfig& config, const VoiceLaneConstants& constants,
                           const VoiceLaneBlock& block, int first, int live, bool fresh, double* acc);
int renderVoiceLanesAvx2(VoiceLaneStore& store, const VoiceLaneConfig& config, const VoiceLaneConstants& constants,
                         const VoiceLaneBlock& block, int first, int live, bool fresh, double* acc);
int renderVoiceLanesAvx512(VoiceLaneStore& store, const VoiceLaneConfig& config, const VoiceLaneConstants& constants,
                           const VoiceLaneBlock& block, int first, int live, bool fresh, double* acc);

// Ends the period in flight of a lane group where its rendering stopped, before the voices leave
// the lanes: the control state becomes the exact one at that sample (lfo: both LFOs' values at the
// last sample rendered; partnerLfo: the same of the engine whose voices hold the second half of the
// lanes, or nullptr), the audio state stays as rendered.
void settleVoiceLanesScalar(VoiceLaneStore& store, const VoiceLaneConfig& config, const VoiceLaneConstants& constants,
                            const double* lfo, const double* partnerLfo, int first, int live);
void settleVoiceLanesAvx2(VoiceLaneStore& store, const VoiceLaneConfig& config, const VoiceLaneConstants& constants,
                          const double* lfo, const double* partnerLfo, int first, int live);
void settleVoiceLanesAvx512(VoiceLaneStore& store, const VoiceLaneConfig& config, const VoiceLaneConstants& constants,
                            const double* lfo, const double* partnerLfo, int first, int live);

} // namespace cv9::dsp
