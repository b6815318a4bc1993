// The parameter declarations. Continuous parameters read range and default from the descriptor table;
// enumerated ones carry their default here (the descriptors hold the same).
#include "core/iparams/ParamDeclarations.h"

#include "core/iparams/ParamShapes.h"
#include "params/ParamDescriptor.h"
#include "platform/CLocale.h"

#include <utility>

namespace cv9 {
namespace {

using iplug::kFlagCannotAutomate;
using iplug::kUnitCustom;
using iplug::kUnitFrequency;

constexpr int kNoFlags = 0;

// Declares every parameter through the index accessor it is given, keeping only a reference to it.
// Continuous parameters take default, minimum and maximum from GetParamDescriptor of the same
// index, so each such index needs a descriptor entry; the helpers here choose only step, label,
// flags, group and shape. Enumerated parameters pass their default index and labels directly.
class ParamDeclarer {
public:
  explicit ParamDeclarer(const ParamRef& param) : mParam(param) {}

  void DeclareAll();

private:
  // Each call goes back through the accessor, so declaring a parameter and later reading its name
  // (as the MIDI-learn loop does) see the same object.
  iplug::IParam& Param(int index) const { return mParam(index); }

  void InitDoubleParam(int index, std::string_view name, double step, std::string_view label, int flags,
                       std::string_view group);
  // Like InitDoubleParam, but the shape changes how the range is spread over the normalized value.
  // Unit stays custom unless a caller asks for frequency.
  void InitShapedParam(int index, std::string_view name, double step, std::string_view label, int flags,
                       std::string_view group, const iplug::IParam::Shape& shape, iplug::EParamUnit unit = kUnitCustom);
  void InitSyncDivParam(int index, std::string_view name, std::string_view group);
  void InitOffOnParam(int index, std::string_view name, std::string_view group);
  void InitPatchParams(int base, std::string_view namePrefix);
  void InitToneParams(int base, std::string_view prefix);
  void InitFxSlotParams(int slot);

  // Not owned; the accessor must outlive the declarer, which DeclareParams guarantees by using a
  // temporary.
  const ParamRef& mParam;
};

void ParamDeclarer::InitDoubleParam(int index, std::string_view name, double step, std::string_view label, int flags,
                                    std::string_view group)
{
  const ParamDescriptor& d = GetParamDescriptor(index);
  Param(index).InitDouble(name, d.defaultValue, d.min, d.max, step, label, flags, group);
}

void ParamDeclarer::InitShapedParam(int index, std::string_view name, double step, std::string_view label, int flags,
                                    std::string_view group, const iplug::IParam::Shape& shape, iplug::EParamUnit unit)
{
  const ParamDescriptor& d = GetParamDescriptor(index);
  Param(index).InitDouble(name, d.defaultValue, d.min, d.max, step, label, flags, group, shape, unit);
}

void ParamDeclarer::InitSyncDivParam(int index, std::string_view name, std::string_view group)
{
  // The 22 labels run from the longest division to the shortest, with dotted and triplet values
  // placed by length: "1/2." (0.75 of a whole) comes before "1/2" (0.5), and "1/2T" (0.33) before
  // "1/4" (0.25). The default index 8 is "1/4". The count comes from kNumSyncDivisions.
  Param(index).InitEnum(name, 8, kNumSyncDivisions, "", kNoFlags, group,
                        {"8/1", "4/1",   "2/1",  "1/1",  "1/2.",  "1/2",   "1/4.", "1/2T",  "1/4",   "1/8.", "1/4T",
                         "1/8", "1/16.", "1/8T", "1/16", "1/32.", "1/16T", "1/32", "1/64.", "1/32T", "1/64", "1/64T"});
}

void ParamDeclarer::InitOffOnParam(int index, std::string_view name, std::string_view group)
{
  // Index 0 is "Off", which is the default.
  Param(index).InitEnum(name, 0, 2, "", kNoFlags, group, {"Off", "On"});
}

// The patch settings of one tone; the lower block's names start with "Lower ", its group does not.
void ParamDeclarer::InitPatchParams(int base, std::string_view namePrefix)
{
  // Copied into a std::string so that p + "..." builds each name; a string_view cannot be joined
  // to a literal with +.
  const std::string p(namePrefix);
  const char* group = "Patch";
  // Default index 2 is "Norm", the middle of the five shifts.
  Param(base + kPatchOctaveShift)
      .InitEnum(p + "Octave Shift", 2, 5, "", kNoFlags, group, {"-2", "-1", "Norm", "+1", "+2"});
  // Default index 3 is "Poly-1".
  Param(base + kPatchAssignMode)
      .InitEnum(p + "Assign Mode", 3, 5, "", kNoFlags, group, {"Solo", "Unison-1", "Unison-2", "Poly-1", "Poly-2"});
  InitDoubleParam(base + kPatchUnisonDetune, p + "Unison Detune", 0.001, "", kNoFlags, group);
  Param(base + kPatchHold).InitEnum(p + "Hold", 0, 3, "", kNoFlags, group, {"MIDI", "On", "Off"});
  InitShapedParam(base + kPatchPortamento, p + "Portamento", 0.1, "ms", kNoFlags, group, GlideTimeShape());
  InitDoubleParam(base + kPatchBendRange, p + "Bend Range", 0.1, "st", kNoFlags, group);
  // Both VCO bends default to index 1, "Norm".
  Param(base + kPatchVco1Bend).InitEnum(p + "VCO1 Bend", 1, 3, "", kNoFlags, group, {"Wide", "Norm", "Off"});
  Param(base + kPatchVco2Bend).InitEnum(p + "VCO2 Bend", 1, 3, "", kNoFlags, group, {"Wide", "Norm", "Off"});
  InitDoubleParam(base + kPatchAtSens, p + "AT Sens", 0.001, "", kNoFlags, group);
  InitShapedParam(base + kPatchLfo2Rate, p + "LFO2 Rate", 0.001, "Hz", kNoFlags, group, Lfo2RateShape(),
                  kUnitFrequency);
  Param(base + kPatchAtMode).InitEnum(p + "AT Mode", 0, 2, "", kNoFlags, group, {"VCO", "VCF"});
}

void ParamDeclarer::InitToneParams(int base, std::string_view prefix)
{
  // Every name and group in the tone block gets the prefix. With "Upper", "VCF Cutoff" becomes
  // "Upper VCF Cutoff" in group "Upper VCF". This differs from the patch block, whose group stays
  // "Patch".
  const auto n = [prefix](std::string_view name) { return MakeToneParamName(prefix, name); };
  const std::string keyFollow = n("Key Follow");
  const std::string vco1 = n("VCO1");
  const std::string vco2 = n("VCO2");
  const std::string vcf = n("VCF");
  const std::string vca = n("VCA");
  const std::string env1 = n("ENV1");
  const std::string env2 = n("ENV2");
  const std::string lfo = n("LFO");
  const std::string vcoMod = n("VCO Mod");
  const std::string pwm = n("PWM");
  const std::string xmod = n("XMod");
  const std::string dynamics = n("Dynamics");
  // Shorthand for the enumerated entries; the offsets are relative to the tone block's base, so
  // both tones share one layout.
  auto enumParam = [&](int offset) -> iplug::IParam& { return Param(base + offset); };

  // A placeholder that hosts may not automate; both labels read "Reserved", and the default is
  // index 0.
  enumParam(kToneReserved)
      .InitEnum(n("Reserved"), 0, 2, "", kFlagCannotAutomate, n("Reserved"), {"Reserved", "Reserved"});
  InitDoubleParam(base + kToneVcoKeyFollow, n("VCO Key Follow"), 0.001, "", kNoFlags, keyFollow);
  // Default index 1 selects "Off".
  enumParam(kToneVcoKeyFollowSel)
      .InitEnum(n("VCO Key Follow Sel"), 1, 3, "", kNoFlags, keyFollow, {"VCO-1", "Off", "VCO-2"});
  enumParam(kToneVco1Mod).InitEnum(n("VCO1 Mod"), 0, 3, "", kNoFlags, vco1, {"NRM", "Off", "INV"});
  // The default index 2 is "8'". VCO2 below reaches the same "8'" with index 3, because its list
  // starts with an extra "LOW".
  enumParam(kToneVco1Range).InitEnum(n("VCO1 Range"), 2, 5, "", kNoFlags, vco1, {"32'", "16'", "8'", "4'", "2'"});
  // Default index 1 is "Sawtooth", for both VCOs.
  enumParam(kToneVco1Wave)
      .InitEnum(n("VCO1 Wave"), 1, 4, "", kNoFlags, vco1, {"Triangle", "Sawtooth", "Pulse", "Square"});
  enumParam(kToneVco2Mod).InitEnum(n("VCO2 Mod"), 0, 3, "", kNoFlags, vco2, {"NRM", "Off", "INV"});
  enumParam(kToneVco2Range)
      .InitEnum(n("VCO2 Range"), 3, 7, "", kNoFlags, vco2, {"LOW", "32'", "16'", "8'", "4'", "2'", "HI"});
  enumParam(kToneVco2Wave)
      .InitEnum(n("VCO2 Wave"), 1, 4, "", kNoFlags, vco2, {"Triangle", "Sawtooth", "Pulse", "Noise"});
  InitShapedParam(base + kToneVco2Fine, n("VCO2 Fine"), 0.1, "cents", kNoFlags, vco2, Vco2FineShape());
  InitDoubleParam(base + kToneVcoMix, n("VCO Mix"), 0.001, "", kNoFlags, n("VCO"));
  InitShapedParam(base + kToneHpfCutoff, n("HPF Cutoff"), 0.01, "Hz", kNoFlags, n("HPF"), HpfCutoffShape(),
                  kUnitFrequency);
  InitShapedParam(base + kToneVcfCutoff, n("VCF Cutoff"), 0.01, "Hz", kNoFlags, vcf, VcfCutoffShape(), kUnitFrequency);
  InitDoubleParam(base + kToneVcfResonance, n("VCF Resonance"), 0.001, "", kNoFlags, vcf);
  enumParam(kToneVcfEnvSelect).InitEnum(n("VCF Env Select"), 0, 2, "", kNoFlags, vcf, {"ENV-1", "ENV-2"});
  enumParam(kToneVcfEnvPolarity).InitEnum(n("VCF Env Polarity"), 0, 2, "", kNoFlags, vcf, {"NRM", "INV"});
  InitShapedParam(base + kToneVcfEnvAmount, n("VCF Env Amount"), 0.001, "oct", kNoFlags, vcf, VcfEnvAmountShape());
  InitShapedParam(base + kToneVcfLfoAmount, n("VCF LFO Amount"), 0.001, "oct", kNoFlags, vcf, VcfLfoAmountShape());
  InitDoubleParam(base + kToneVcfKeyFollow, n("VCF Key Follow"), 0.001, "", kNoFlags, vcf);
  InitShapedParam(base + kToneVcaLevel, n("VCA Level"), 0.001, "", kNoFlags, vca, VcaLevelShape());
  InitShapedParam(base + kToneVcaLfoAmount, n("VCA LFO Amount"), 0.001, "", kNoFlags, vca, VcaLfoAmountShape());
  InitShapedParam(base + kToneEnv1Attack, n("ENV1 Attack"), 0.1, "ms", kNoFlags, env1, EnvAttackShape());
  InitShapedParam(base + kToneEnv1Decay, n("ENV1 Decay"), 0.1, "ms", kNoFlags, env1, Env1DecayShape());
  InitShapedParam(base + kToneEnv1Sustain, n("ENV1 Sustain"), 0.001, "", kNoFlags, env1, EnvSustainShape());
  InitShapedParam(base + kToneEnv1Release, n("ENV1 Release"), 0.1, "ms", kNoFlags, env1, Env1ReleaseShape());
  InitDoubleParam(base + kToneEnv1KeyFollow, n("ENV1 Key Follow"), 0.001, "", kNoFlags, env1);
  // The labels list "On" first, so the default 0 means dynamics on; the same holds for ENV2
  // Dynamics and ENV Reset.
  enumParam(kToneEnv1Dynamics).InitEnum(n("ENV1 Dynamics"), 0, 2, "", kNoFlags, env1, {"On", "Off"});
  InitShapedParam(base + kToneEnv2Attack, n("ENV2 Attack"), 0.1, "ms", kNoFlags, env2, EnvAttackShape());
  InitShapedParam(base + kToneEnv2Decay, n("ENV2 Decay"), 0.1, "ms", kNoFlags, env2, Env2DecayShape());
  InitShapedParam(base + kToneEnv2Sustain, n("ENV2 Sustain"), 0.001, "", kNoFlags, env2, EnvSustainShape());
  InitShapedParam(base + kToneEnv2Release, n("ENV2 Release"), 0.1, "ms", kNoFlags, env2, Env2ReleaseShape());
  InitDoubleParam(base + kToneEnv2KeyFollow, n("ENV2 Key Follow"), 0.001, "", kNoFlags, env2);
  enumParam(kToneEnv2Dynamics).InitEnum(n("ENV2 Dynamics"), 0, 2, "", kNoFlags, env2, {"On", "Off"});
  // The tone's LFO Rate keeps unit custom, unlike LFO2 Rate and the cutoffs.
  InitShapedParam(base + kToneLfoRate, n("LFO Rate"), 0.01, "Hz", kNoFlags, lfo, Lfo1RateShape());
  enumParam(kToneLfoWave)
      .InitEnum(n("LFO Wave"), 0, 5, "", kNoFlags, lfo, {"Triangle", "Saw Up", "Saw Down", "Square", "Random"});
  InitShapedParam(base + kToneLfoDelay, n("LFO Delay"), 0.1, "ms", kNoFlags, lfo, Lfo1DelayShape());
  InitShapedParam(base + kToneVcoModLfo, n("VCO Mod LFO"), 0.001, "st", kNoFlags, vcoMod, VcoModLfoShape());
  InitShapedParam(base + kToneVcoModEnv1, n("VCO Mod ENV1"), 0.001, "st", kNoFlags, vcoMod, VcoModEnvShape());
  InitShapedParam(base + kTonePulseWidth, n("Pulse Width"), 0.1, "%", kNoFlags, pwm, PulseWidthShape());
  InitShapedParam(base + kTonePwmAmount, n("PWM Amount"), 0.001, "", kNoFlags, pwm, PwmAmountShape());
  // Default index 1 is "LFO-1".
  enumParam(kTonePwmSource).InitEnum(n("PWM Source"), 1, 3, "", kNoFlags, pwm, {"ENV-1", "LFO-1", "KBD"});
  enumParam(kTonePwmPolarity).InitEnum(n("PWM Polarity"), 0, 2, "", kNoFlags, pwm, {"NRM", "INV"});
  InitDoubleParam(base + kToneCrossMod, n("Cross Mod"), 0.001, "", kNoFlags, xmod);
  InitDoubleParam(base + kToneCrossModEnv1, n("Cross Mod ENV1"), 0.001, "", kNoFlags, xmod);
  enumParam(kToneCrossModPolarity).InitEnum(n("Cross Mod Polarity"), 0, 2, "", kNoFlags, xmod, {"NRM", "INV"});
  enumParam(kToneVcoSync).InitEnum(n("VCO Sync"), 0, 3, "", kNoFlags, n("Sync"), {"Off", "1->2", "2->1"});
  InitShapedParam(base + kToneDynamicsTime, n("Dynamics Time"), 0.001, "", kNoFlags, dynamics, DynamicsTimeShape());
  InitDoubleParam(base + kToneDynamicsLevel, n("Dynamics Level"), 0.001, "", kNoFlags, dynamics);
  enumParam(kToneEnvReset).InitEnum(n("ENV Reset"), 0, 2, "", kNoFlags, dynamics, {"On", "Off"});
}

void ParamDeclarer::InitFxSlotParams(int slot)
{
  const char* group = "Effects";
  // Names are one-based ("FX 1 Type" for slot 0), and the default 0 is "Off". The 16 labels end in
  // three "(reserved)" entries; the value count comes from kNumFxTypeValues.
  Param(FxTypeParam(slot))
      .InitEnum(platform::FormatC("FX %d Type", slot + 1), 0, kNumFxTypeValues, "", kNoFlags, group,
                {"Off", "Synth Chorus", "Studio Chorus", "Digital Chorus", "Delay", "Phaser", "Flanger", "EQ",
                 "Compressor", "Distortion", "Reverb", "Pitch Chorus", "Arpeggiator", "(reserved)", "(reserved)",
                 "(reserved)"});
  // Value parameters keep a zero-based suffix, so slot 0, value 3 is named "FX 1 P3". Their ranges
  // come from the descriptor at FxValueParam(slot, k).
  for (int k = 0; k < kFxValuesPerSlot; ++k)
    InitDoubleParam(FxValueParam(slot, k), platform::FormatC("FX %d P%d", slot + 1, k), 0.001, "", kNoFlags, group);
}

// The order matters only for the MIDI-learn names, which read names declared earlier, so those
// come last.
void ParamDeclarer::DeclareAll()
{
  // Gain parameters use InitGain with the descriptor's default and range, instead of InitDouble
  // with a step and label.
  Param(kParamMaster)
      .InitGain("Master", GetParamDescriptor(kParamMaster).defaultValue, GetParamDescriptor(kParamMaster).min,
                GetParamDescriptor(kParamMaster).max);
  InitDoubleParam(kParamTune, "Tune", 0.1, "cents", kNoFlags, "Master");
  InitDoubleParam(kParamDynamicsSens, "Dynamics Sens", 0.001, "", kNoFlags, "Master");
  Param(kParamPatchVolume)
      .InitGain("Patch Volume", GetParamDescriptor(kParamPatchVolume).defaultValue,
                GetParamDescriptor(kParamPatchVolume).min, GetParamDescriptor(kParamPatchVolume).max);
  Param(kParamStereo).InitEnum("Stereo", 0, 2, "", kNoFlags, "Patch", {"Mix", "Separate"});
  Param(kParamKeyMode).InitEnum("Key Mode", 0, 4, "", kNoFlags, "Patch", {"Whole", "Split-2", "Split-1", "Dual"});
  // A step of 1 keeps the split on whole note numbers.
  InitDoubleParam(kParamSplitPoint, "Split Point", 1, "note", kNoFlags, "Patch");
  InitShapedParam(kParamBalance, "Balance", 0.001, "", kNoFlags, "Patch", BalanceShape());
  // The upper block has no name prefix; both blocks share the group "Patch".
  InitPatchParams(kUpperPatchBase, "");
  InitPatchParams(kLowerPatchBase, "Lower ");
  InitOffOnParam(kParamUpperLfoSync, "Upper LFO Sync", "Upper LFO");
  InitSyncDivParam(kParamUpperLfoSyncDiv, "Upper LFO Sync Div", "Upper LFO");
  InitOffOnParam(kParamLowerLfoSync, "Lower LFO Sync", "Lower LFO");
  InitSyncDivParam(kParamLowerLfoSyncDiv, "Lower LFO Sync Div", "Lower LFO");
  InitOffOnParam(kParamLfo2Sync, "LFO2 Sync", "Patch");
  InitSyncDivParam(kParamLfo2SyncDiv, "LFO2 Sync Div", "Patch");
  InitOffOnParam(kParamLowerLfo2Sync, "Lower LFO2 Sync", "Patch");
  InitSyncDivParam(kParamLowerLfo2SyncDiv, "Lower LFO2 Sync Div", "Patch");
  Param(kParamOversampling).InitEnum("Oversampling", 0, 3, "", kNoFlags, "Settings", {"Off", "2x", "4x"});
  // Default index 0 is "8" voices.
  Param(kParamPolyphony).InitEnum("Polyphony", 0, 5, "", kNoFlags, "Settings", {"8", "12", "16", "20", "24"});
  for (int slot = 0; slot < kNumFxSlots; ++slot)
    InitFxSlotParams(slot);
  InitOffOnParam(kParamFxChainLock, "FX Chain Lock", "Settings");
  // The bypass switches sit in group "Settings", apart from the slots' "Effects" group. They are
  // declared after the chain lock, but their indices come from FxBypassParam.
  for (int slot = 0; slot < kNumFxSlots; ++slot)
    InitOffOnParam(FxBypassParam(slot), platform::FormatC("FX %d Bypass", slot + 1), "Settings");
  InitToneParams(kUpperToneBase, "Upper");
  InitToneParams(kLowerToneBase, "Lower");
  // Last: each name is built from the name of the parameter it maps, declared above.
  for (int t = 0; t < kNumSoundParams; ++t) {
    // Each name is "CC Map: " followed by the name of parameter t, so the loop assumes the sound
    // parameters hold indices 0 to kNumSoundParams - 1. A step of 1 and the no-automation flag
    // apply to every entry.
    InitDoubleParam(CcMapParam(t), platform::FormatC("CC Map: %s", Param(t).GetName()), 1, "", kFlagCannotAutomate,
                    "MIDI Learn");
  }
}

} // namespace

// Joins prefix, a space and name: ("Lower", "VCF") gives "Lower VCF". An empty prefix still adds
// the space, giving " VCF".
std::string MakeToneParamName(std::string_view prefix, std::string_view name)
{
  std::string out(prefix);
  out += ' ';
  out += name;
  return out;
}

// The temporary declarer lives only for this call, so the accessor need only stay valid until
// DeclareAll returns.
void DeclareParams(const ParamRef& param) { ParamDeclarer(param).DeclareAll(); }

} // namespace cv9
