// The tables that name parameters in patch documents and in the host state: one row per parameter,
// {parameter index, key}. A document's tone keys carry no "upper."/"lower." prefix: the tone follows
// from "toneA"/"toneB", and the lower tone's parameters are the rows' indexes plus the tone offset.
#pragma once

#include <array>
#include <cstdint>

namespace cv9 {

struct ParamKeyEntry {
  std::int32_t paramIdx;
  const char* key;
};

// The lower tone's parameters: tone keys at index + kLowerToneKeyOffset, the tone's two LFO sync
// keys at index + kLowerToneSyncKeyOffset.
inline constexpr int kLowerToneKeyOffset = 49;
inline constexpr int kLowerToneSyncKeyOffset = 2;
// With the effect-chain lock on, a load applies only the rows before the five effect slots.
inline constexpr int kPatchKeysBeforeEffects = 33;

// The patch-level "params" of a document: the patch settings, then the five effect slots.
inline constexpr std::array<ParamKeyEntry, 78> kPatchParamKeys = {{
    {3, "patch.keyMode"},
    {4, "patch.splitPoint"},
    {5, "patch.balance"},
    {6, "patch.octaveShift"},
    {7, "patch.assignMode"},
    {8, "patch.unisonDetune"},
    {9, "patch.holdMode"},
    {10, "patch.portamentoTime"},
    {11, "patch.bendRange"},
    {12, "patch.vco1BendMode"},
    {13, "patch.vco2BendMode"},
    {14, "patch.aftertouchSensitivity"},
    {15, "patch.lfo2Rate"},
    {16, "patch.lfo2Mode"},
    {170, "patch.lower.octaveShift"},
    {171, "patch.lower.assignMode"},
    {172, "patch.lower.unisonDetune"},
    {173, "patch.lower.holdMode"},
    {174, "patch.lower.portamentoTime"},
    {175, "patch.lower.bendRange"},
    {176, "patch.lower.vco1BendMode"},
    {177, "patch.lower.vco2BendMode"},
    {178, "patch.lower.aftertouchSensitivity"},
    {179, "patch.lower.lfo2Rate"},
    {180, "patch.lower.lfo2Mode"},
    {185, "patch.lfo2Sync"},
    {186, "patch.lfo2SyncDiv"},
    {187, "patch.lower.lfo2Sync"},
    {188, "patch.lower.lfo2SyncDiv"},
    {1, "patch.tune"},
    {2, "patch.dynamicsSens"},
    {168, "patch.volume"},
    {169, "patch.stereoMode"},
    {117, "patch.fx1.type"},
    {118, "patch.fx1.p0"},
    {119, "patch.fx1.p1"},
    {120, "patch.fx1.p2"},
    {121, "patch.fx1.p3"},
    {122, "patch.fx1.p4"},
    {123, "patch.fx1.p5"},
    {124, "patch.fx1.p6"},
    {125, "patch.fx1.p7"},
    {126, "patch.fx2.type"},
    {127, "patch.fx2.p0"},
    {128, "patch.fx2.p1"},
    {129, "patch.fx2.p2"},
    {130, "patch.fx2.p3"},
    {131, "patch.fx2.p4"},
    {132, "patch.fx2.p5"},
    {133, "patch.fx2.p6"},
    {134, "patch.fx2.p7"},
    {135, "patch.fx3.type"},
    {136, "patch.fx3.p0"},
    {137, "patch.fx3.p1"},
    {138, "patch.fx3.p2"},
    {139, "patch.fx3.p3"},
    {140, "patch.fx3.p4"},
    {141, "patch.fx3.p5"},
    {142, "patch.fx3.p6"},
    {143, "patch.fx3.p7"},
    {144, "patch.fx4.type"},
    {145, "patch.fx4.p0"},
    {146, "patch.fx4.p1"},
    {147, "patch.fx4.p2"},
    {148, "patch.fx4.p3"},
    {149, "patch.fx4.p4"},
    {150, "patch.fx4.p5"},
    {151, "patch.fx4.p6"},
    {152, "patch.fx4.p7"},
    {153, "patch.fx5.type"},
    {154, "patch.fx5.p0"},
    {155, "patch.fx5.p1"},
    {156, "patch.fx5.p2"},
    {157, "patch.fx5.p3"},
    {158, "patch.fx5.p4"},
    {159, "patch.fx5.p5"},
    {160, "patch.fx5.p6"},
    {161, "patch.fx5.p7"},
}};

// A tone's "params", at the upper tone's indexes.
inline constexpr std::array<ParamKeyEntry, 49> kToneParamKeys = {{
    {17, "rev.select"},       {18, "keyFollow.vco"},     {19, "keyFollow.vcoTarget"},
    {20, "vco1.modMode"},     {21, "vco1.range"},        {22, "vco1.wave"},
    {23, "vco2.modMode"},     {24, "vco2.range"},        {25, "vco2.wave"},
    {26, "vco2.fineTune"},    {27, "vco.mix"},           {28, "hpf.cutoff"},
    {29, "vcf.cutoff"},       {30, "vcf.resonance"},     {31, "vcf.envSelect"},
    {32, "vcf.envPolarity"},  {33, "vcf.envAmount"},     {34, "vcf.lfoAmount"},
    {35, "vcf.keyFollow"},    {36, "vca.level"},         {37, "vca.lfoAmount"},
    {38, "env1.attack"},      {39, "env1.decay"},        {40, "env1.sustain"},
    {41, "env1.release"},     {42, "env1.keyFollow"},    {43, "env1.dynamics"},
    {44, "env2.attack"},      {45, "env2.decay"},        {46, "env2.sustain"},
    {47, "env2.release"},     {48, "env2.keyFollow"},    {49, "env2.dynamics"},
    {50, "lfo1.rate"},        {51, "lfo1.wave"},         {52, "lfo1.delay"},
    {53, "vcoMod.lfoAmount"}, {54, "vcoMod.env1Amount"}, {55, "pwm.pulseWidth"},
    {56, "pwm.amount"},       {57, "pwm.source"},        {58, "pwm.polarity"},
    {59, "xmod.manual"},      {60, "xmod.env1Amount"},   {61, "xmod.polarity"},
    {62, "sync.mode"},        {63, "dynamics.time"},     {64, "dynamics.level"},
    {65, "eg.reset"},
}};

// The tone's LFO sync, also in the tone's "params".
inline constexpr std::array<ParamKeyEntry, 2> kToneSyncParamKeys = {{
    {181, "lfo1.sync"},
    {182, "lfo1.syncDiv"},
}};

// The LFO2 sync rows of kPatchParamKeys, reset to their defaults when a document lacks them.
inline constexpr std::array<ParamKeyEntry, 4> kPatchSyncParamKeys = {{
    {185, "patch.lfo2Sync"},
    {186, "patch.lfo2SyncDiv"},
    {187, "patch.lower.lfo2Sync"},
    {188, "patch.lower.lfo2SyncDiv"},
}};

// The sync settings in the host state's JSON, which the host state's value block leaves out.
inline constexpr std::array<ParamKeyEntry, 8> kStateSyncParamKeys = {{
    {181, "upper.lfo1.sync"},
    {182, "upper.lfo1.syncDiv"},
    {183, "lower.lfo1.sync"},
    {184, "lower.lfo1.syncDiv"},
    {185, "patch.lfo2Sync"},
    {186, "patch.lfo2SyncDiv"},
    {187, "patch.lower.lfo2Sync"},
    {188, "patch.lower.lfo2SyncDiv"},
}};

} // namespace cv9
