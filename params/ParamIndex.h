// Parameter indexes shared by the plug-in class, the engines, the rack, documents and the CC map:
// block bases and the offsets inside the patch, tone and effect-slot blocks.
#pragma once

namespace cv9 {

// Twice kNumSoundParams: 189 sound parameters followed by 189 CC map entries, as the last
// static_assert checks.
inline constexpr int kNumParams = 378;
// Parameters 0..188 describe the sound; 189..377 hold the controller assigned to each of them.
inline constexpr int kNumSoundParams = 189;
// Equal to kNumSoundParams, so the map entry of sound parameter t sits at 189 + t.
inline constexpr int kCcMapBase = 189;

// Master section.
inline constexpr int kParamMaster = 0;
inline constexpr int kParamTune = 1;
inline constexpr int kParamDynamicsSens = 2;
inline constexpr int kParamKeyMode = 3;
inline constexpr int kParamSplitPoint = 4;
inline constexpr int kParamBalance = 5;

// Patch block: upper at kUpperPatchBase + offset, lower at kLowerPatchBase + offset.
inline constexpr int kUpperPatchBase = 6;
// The lower patch block, 170..180, does not follow the upper one (6..16) but comes after
// kParamStereo and ends right where the LFO sync indexes start.
inline constexpr int kLowerPatchBase = 170;
// Offsets 0..10, so the upper block 6..16 ends just before kUpperToneBase at 17.
inline constexpr int kPatchBlockSize = 11;
inline constexpr int kPatchOctaveShift = 0;
inline constexpr int kPatchAssignMode = 1;
inline constexpr int kPatchUnisonDetune = 2;
inline constexpr int kPatchHold = 3;
inline constexpr int kPatchPortamento = 4;
inline constexpr int kPatchBendRange = 5;
inline constexpr int kPatchVco1Bend = 6;
inline constexpr int kPatchVco2Bend = 7;
inline constexpr int kPatchAtSens = 8;
inline constexpr int kPatchLfo2Rate = 9;
inline constexpr int kPatchAtMode = 10;

// Tone block: upper at kUpperToneBase + offset, lower at kLowerToneBase + offset.
inline constexpr int kUpperToneBase = 17;
inline constexpr int kLowerToneBase = 66;
// Offsets 0..48: the upper tone block is 17..65 and the lower 66..114, back to back.
inline constexpr int kToneBlockSize = 49;
inline constexpr int kToneReserved = 0;
inline constexpr int kToneVcoKeyFollow = 1;
inline constexpr int kToneVcoKeyFollowSel = 2;
inline constexpr int kToneVco1Mod = 3;
inline constexpr int kToneVco1Range = 4;
inline constexpr int kToneVco1Wave = 5;
inline constexpr int kToneVco2Mod = 6;
inline constexpr int kToneVco2Range = 7;
inline constexpr int kToneVco2Wave = 8;
inline constexpr int kToneVco2Fine = 9;
inline constexpr int kToneVcoMix = 10;
inline constexpr int kToneHpfCutoff = 11;
inline constexpr int kToneVcfCutoff = 12;
inline constexpr int kToneVcfResonance = 13;
inline constexpr int kToneVcfEnvSelect = 14;
inline constexpr int kToneVcfEnvPolarity = 15;
inline constexpr int kToneVcfEnvAmount = 16;
inline constexpr int kToneVcfLfoAmount = 17;
inline constexpr int kToneVcfKeyFollow = 18;
inline constexpr int kToneVcaLevel = 19;
inline constexpr int kToneVcaLfoAmount = 20;
inline constexpr int kToneEnv1Attack = 21;
inline constexpr int kToneEnv1Decay = 22;
inline constexpr int kToneEnv1Sustain = 23;
inline constexpr int kToneEnv1Release = 24;
inline constexpr int kToneEnv1KeyFollow = 25;
inline constexpr int kToneEnv1Dynamics = 26;
inline constexpr int kToneEnv2Attack = 27;
inline constexpr int kToneEnv2Decay = 28;
inline constexpr int kToneEnv2Sustain = 29;
inline constexpr int kToneEnv2Release = 30;
inline constexpr int kToneEnv2KeyFollow = 31;
inline constexpr int kToneEnv2Dynamics = 32;
inline constexpr int kToneLfoRate = 33;
inline constexpr int kToneLfoWave = 34;
inline constexpr int kToneLfoDelay = 35;
inline constexpr int kToneVcoModLfo = 36;
inline constexpr int kToneVcoModEnv1 = 37;
inline constexpr int kTonePulseWidth = 38;
inline constexpr int kTonePwmAmount = 39;
inline constexpr int kTonePwmSource = 40;
inline constexpr int kTonePwmPolarity = 41;
inline constexpr int kToneCrossMod = 42;
inline constexpr int kToneCrossModEnv1 = 43;
inline constexpr int kToneCrossModPolarity = 44;
inline constexpr int kToneVcoSync = 45;
inline constexpr int kToneDynamicsTime = 46;
inline constexpr int kToneDynamicsLevel = 47;
inline constexpr int kToneEnvReset = 48;

// 115 directly follows the lower tone block, as the second static_assert checks.
inline constexpr int kParamOversampling = 115;
inline constexpr int kParamPolyphony = 116;

// Effect slots: slot s (0..4) has its type at kFxSlotBase + kFxSlotStride * s and its eight values after it.
inline constexpr int kNumFxSlots = 5;
// 117 directly follows kParamPolyphony.
inline constexpr int kFxSlotBase = 117;
// One type plus kFxValuesPerSlot values, so the slots neither overlap nor leave gaps: slot 0 uses
// 117..125, slot 4 uses 153..161.
inline constexpr int kFxSlotStride = 9;
inline constexpr int kFxValuesPerSlot = 8;

// 117 + 9 * 5, the first index past the last slot.
inline constexpr int kParamFxChainLock = 162;
// The bypass flags sit apart from their slots, in one run of kNumFxSlots indexes.
inline constexpr int kParamFxBypassBase = 163; // 163..167, slot 0..4
inline constexpr int kParamPatchVolume = 168;
inline constexpr int kParamStereo = 169;

// Tempo sync of the LFOs.
inline constexpr int kParamUpperLfoSync = 181;
inline constexpr int kParamUpperLfoSyncDiv = 182;
inline constexpr int kParamLowerLfoSync = 183;
inline constexpr int kParamLowerLfoSyncDiv = 184;
inline constexpr int kParamLfo2Sync = 185;
inline constexpr int kParamLfo2SyncDiv = 186;
inline constexpr int kParamLowerLfo2Sync = 187;
inline constexpr int kParamLowerLfo2SyncDiv = 188;

// Division choices 0..21 on each of the SyncDiv indexes above.
inline constexpr int kNumSyncDivisions = 22;
inline constexpr int kNumFxTypeValues = 16; // effect types 0..12 plus three reserved values

// FxTypeParam(2) = 117 + 18 = 135.
constexpr int FxTypeParam(int slot) { return kFxSlotBase + kFxSlotStride * slot; }
// value counts from 0, so FxValueParam(2, 3) = 135 + 1 + 3 = 139, and value 7 is the slot's last
// index.
constexpr int FxValueParam(int slot, int value) { return FxTypeParam(slot) + 1 + value; }
constexpr int FxBypassParam(int slot) { return kParamFxBypassBase + slot; }
// CcMapParam(kParamTune) = 189 + 1 = 190.
constexpr int CcMapParam(int target) { return kCcMapBase + target; }

// These checks stop the build when a base or block size changes so that neighbouring ranges
// overlap or leave a gap; they cover the tone blocks, the effect slots, the lower patch block and
// the total count.
static_assert(kUpperToneBase + kToneBlockSize == kLowerToneBase);
static_assert(kLowerToneBase + kToneBlockSize == kParamOversampling);
static_assert(FxTypeParam(kNumFxSlots) == kParamFxChainLock);
static_assert(kLowerPatchBase + kPatchBlockSize == kParamUpperLfoSync);
static_assert(kCcMapBase + kNumSoundParams == kNumParams);

} // namespace cv9
