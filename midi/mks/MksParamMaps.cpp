// Contents of the MKS-80 conversion tables: parameter number -> instrument index and converters.
#include "midi/mks/MksParamMaps.h"

#include "midi/mks/MksConverters.h"

namespace cv9::mks {
namespace {

// The rows hold indexes of the upper tone and the upper patch settings. toneIndexInGroup and
// patchIndexInGroup move them to the lower block for group 2, so each table lists a parameter once
// for both groups.
constexpr int tone(int offset) { return kUpperToneBase + offset; }
constexpr int patch(int offset) { return kUpperPatchBase + offset; }

// Shorthands for rows whose decoder and encoder share one scale. Rows with converters of their
// own, or with a decoder and an encoder from different scales, are written out in full in the
// tables below.
constexpr ParamMapEntry percent(int index) { return {index, decodePercent, encodePercent}; }
constexpr ParamMapEntry threeStep(int index) { return {index, decodeThreeStepReversed, encodeThreeStepReversed}; }
constexpr ParamMapEntry fourStep(int index) { return {index, decodeFourStepReversed, encodeFourStepReversed}; }
constexpr ParamMapEntry switchRev(int index) { return {index, decodeSwitchReversed, encodeSwitchReversed}; }

} // namespace

// Row n stands for MKS-80 tone parameter number n. applyParamByte indexes this table directly with
// an IPR pair's number or with an APR value's position, so the rows must follow the unit's
// numbering. The trailing comments give each row's number. With 48 rows, an APR tone message is 7
// + 48 + 1 = 56 bytes.
const std::array<ParamMapEntry, kToneMapSize> kToneMap = {{
    percent(tone(kToneLfoRate)),                              // 0
    percent(tone(kToneLfoDelay)),                             // 1
    {tone(kToneLfoWave), decodeLfoWave, encodeLfoWave},       // 2
    percent(tone(kToneVcoModLfo)),                            // 3
    percent(tone(kToneVcoModEnv1)),                           // 4
    percent(tone(kTonePulseWidth)),                           // 5
    percent(tone(kTonePwmAmount)),                            // 6
    threeStep(tone(kTonePwmSource)),                          // 7
    switchRev(tone(kTonePwmPolarity)),                        // 8
    percent(tone(kToneVcoKeyFollow)),                         // 9
    threeStep(tone(kToneVcoKeyFollowSel)),                    // 10
    percent(tone(kToneCrossMod)),                             // 11
    percent(tone(kToneCrossModEnv1)),                         // 12
    switchRev(tone(kToneCrossModPolarity)),                   // 13
    threeStep(tone(kToneVco1Mod)),                            // 14
    {tone(kToneVco1Range), decodeVco1Range, encodeVco1Range}, // 15
    fourStep(tone(kToneVco1Wave)),                            // 16
    {tone(kToneVcoSync), decodeSyncMode, encodeSyncMode},     // 17
    threeStep(tone(kToneVco2Mod)),                            // 18
    {tone(kToneVco2Range), decodeVco2Range, encodeVco2Range}, // 19
    percent(tone(kToneVco2Fine)),                             // 20
    fourStep(tone(kToneVco2Wave)),                            // 21
    percent(tone(kToneVcoMix)),                               // 22
    percent(tone(kToneHpfCutoff)),                            // 23
    percent(tone(kToneVcfCutoff)),                            // 24
    percent(tone(kToneVcfResonance)),                         // 25
    switchRev(tone(kToneVcfEnvSelect)),                       // 26
    switchRev(tone(kToneVcfEnvPolarity)),                     // 27
    percent(tone(kToneVcfEnvAmount)),                         // 28
    percent(tone(kToneVcfLfoAmount)),                         // 29
    percent(tone(kToneVcfKeyFollow)),                         // 30
    percent(tone(kToneVcaLevel)),                             // 31
    percent(tone(kToneVcaLfoAmount)),                         // 32
    percent(tone(kToneDynamicsTime)),                         // 33
    percent(tone(kToneDynamicsLevel)),                        // 34
    switchRev(tone(kToneEnvReset)),                           // 35
    switchRev(tone(kToneEnv1Dynamics)),                       // 36
    percent(tone(kToneEnv1Attack)),                           // 37
    percent(tone(kToneEnv1Decay)),                            // 38
    percent(tone(kToneEnv1Sustain)),                          // 39
    percent(tone(kToneEnv1Release)),                          // 40
    percent(tone(kToneEnv1KeyFollow)),                        // 41
    switchRev(tone(kToneEnv2Dynamics)),                       // 42
    percent(tone(kToneEnv2Attack)),                           // 43
    percent(tone(kToneEnv2Decay)),                            // 44
    percent(tone(kToneEnv2Sustain)),                          // 45
    percent(tone(kToneEnv2Release)),                          // 46
    percent(tone(kToneEnv2KeyFollow)),                        // 47
}};

// Rows 0..2 use kParam indexes rather than patch(). They are shared by both groups as long as they
// fall outside the range that patchIndexInGroup moves. Rows 4..14 use patch() and are moved for
// group 2. Row 3 has index -1 and no converters. applyParamByte skips it, so an APR patch message
// turns its 15 values into at most 14 changes.
const std::array<ParamMapEntry, kPatchMapSize> kPatchMap = {{
    {kParamKeyMode, decodeKeyMode, encodeFourStepReversed},     // 0
    {kParamSplitPoint, decodeSplitPoint, encodeSplitPoint},     // 1
    percent(kParamBalance),                                     // 2
    {-1, nullptr, nullptr},                                     // 3: unused
    {patch(kPatchOctaveShift), decodeFiveStep, encodeFiveStep}, // 4
    {patch(kPatchAssignMode), decodeFiveStep, encodeFiveStep},  // 5
    percent(patch(kPatchUnisonDetune)),                         // 6
    {patch(kPatchHold), decodeHoldMode, encodeHoldMode},        // 7
    percent(patch(kPatchPortamento)),                           // 8
    percent(patch(kPatchBendRange)),                            // 9
    // The bend modes are read like the hold mode but written as three reversed steps.
    {patch(kPatchVco1Bend), decodeHoldMode, encodeThreeStepReversed}, // 10
    {patch(kPatchVco2Bend), decodeHoldMode, encodeThreeStepReversed}, // 11
    percent(patch(kPatchAtSens)),                                     // 12
    switchRev(patch(kPatchAtMode)),                                   // 13
    percent(patch(kPatchLfo2Rate)),                                   // 14
}};

// Only IPR reaches these rows, through applyParamByte with allowLevel40. Their indexes are used
// unchanged for group 1 and group 2, because no group mapping is applied at that level.
const std::array<ParamMapEntry, kLevel40MapSize> kLevel40Map = {{
    percent(kParamTune),         // 0
    percent(kParamDynamicsSens), // 1
    percent(kParamMaster),       // 2
    percent(kParamPatchVolume),  // 3
    percent(kParamStereo),       // 4
}};

} // namespace cv9::mks
