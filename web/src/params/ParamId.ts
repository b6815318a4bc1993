// Names of the plug-in's parameter indexes 0..188 as the page uses them.

const kMaster = ['MasterVolume', 'MasterTune', 'MasterDynamicsSens', 'KeyMode', 'SplitPoint', 'Balance'] as const;
const kPatchSettings = [
  'OctaveShift',
  'AssignMode',
  'UnisonDetune',
  'HoldMode',
  'PortamentoTime',
  'BendRange',
  'VCO1BendMode',
  'VCO2BendMode',
  'AftertouchSensitivity',
  'LFO2Rate',
  'LFO2Mode',
] as const;
export const kToneParamNames = [
  'RevSelect',
  'VCOKeyFollow',
  'VCOKeyFollowSel',
  'VCO1ModMode',
  'VCO1Range',
  'VCO1Wave',
  'VCO2ModMode',
  'VCO2Range',
  'VCO2Wave',
  'VCO2FineTune',
  'VCOMix',
  'HPFCutoff',
  'VCFCutoff',
  'VCFResonance',
  'VCFEnvSelect',
  'VCFEnvPolarity',
  'VCFEnvAmount',
  'VCFLFOAmount',
  'VCFKeyFollow',
  'VCALevel',
  'VCALFOAmount',
  'Env1Attack',
  'Env1Decay',
  'Env1Sustain',
  'Env1Release',
  'Env1KeyFollow',
  'Env1DynamicsOn',
  'Env2Attack',
  'Env2Decay',
  'Env2Sustain',
  'Env2Release',
  'Env2KeyFollow',
  'Env2DynamicsOn',
  'LFO1Rate',
  'LFO1Wave',
  'LFO1Delay',
  'VCOModLFOAmount',
  'VCOModEnv1Amount',
  'PulseWidth',
  'PWMAmount',
  'PWMSource',
  'PWMPolarity',
  'XModManual',
  'XModEnv1Amount',
  'XModPolarity',
  'VCOSync',
  'DynamicsTime',
  'DynamicsLevel',
  'EGReset',
] as const;

type Entries<T extends readonly string[], P extends string> = { [K in T[number] as `${P}${K}`]: number };

function indexed<T extends readonly string[], P extends string>(names: T, base: number, prefix: P): Entries<T, P> {
  const out: Record<string, number> = {};
  names.forEach((n, i) => (out[prefix + n] = base + i));
  return out as Entries<T, P>;
}

export const kUpperToneBase = 17;
export const kLowerToneOffset = 49;
export const kLowerPatchOffset = 164;
export const kLowerSyncOffset = 2;
export const kNumUiParams = 189;

export const ParamId = {
  ...indexed(kMaster, 0, ''),
  ...indexed(kPatchSettings, 6, ''),
  ...indexed(kToneParamNames, 17, ''),
  ...indexed(kToneParamNames, 66, 'Lower'),
  GlobalOversampling: 115,
  GlobalPolyphony: 116,
  Slot1Type: 117,
  Slot2Type: 126,
  Slot3Type: 135,
  Slot4Type: 144,
  Slot5Type: 153,
  EffectChainLock: 162,
  Slot1Bypass: 163,
  Slot2Bypass: 164,
  Slot3Bypass: 165,
  Slot4Bypass: 166,
  Slot5Bypass: 167,
  PatchVolume: 168,
  StereoMode: 169,
  ...indexed(kPatchSettings, 170, 'Lower'),
  LFO1SyncOn: 181,
  LFO1SyncDiv: 182,
  LowerLFO1SyncOn: 183,
  LowerLFO1SyncDiv: 184,
  LFO2SyncOn: 185,
  LFO2SyncDiv: 186,
  LowerLFO2SyncOn: 187,
  LowerLFO2SyncDiv: 188,
} as const;

export const kLearnActionBase = 10000;
export const LearnAction = { patchPrev: 10000, patchNext: 10001 } as const;

export const kNumSlots = 5;
export const slotTypeIndex = (slot: number) => 117 + 9 * slot;
export const slotValueIndex = (slot: number, k: number) => 118 + 9 * slot + k;
export const slotBypassIndex = (slot: number) => 163 + slot;

/** Effect type of a slot from its normalized value, and back. */
export const effectTypeFromValue = (v: number) => Math.min(15, Math.max(0, Math.round(v * 15)));
export const effectTypeToValue = (type: number) => type / 15;

export const isUpperTone = (i: number) => i >= 17 && i <= 65;
export const isLowerTone = (i: number) => i >= 66 && i <= 114;
export const isUpperPatchSetting = (i: number) => i >= 6 && i <= 16;
export const isLowerPatchSetting = (i: number) => i >= 170 && i <= 180;
const isUpperSync = (i: number) => i === 181 || i === 182 || i === 185 || i === 186;
const isLowerSync = (i: number) => i === 183 || i === 184 || i === 187 || i === 188;

/**
 * The lower-side index of an upper tone value (+49), upper patch setting (+164) or upper LFO sync
 * value (+2); any other index is its own counterpart. The one place these offsets live.
 */
export function lowerIndexOf(upper: number): number {
  if (isUpperTone(upper)) return upper + kLowerToneOffset;
  if (isUpperPatchSetting(upper)) return upper + kLowerPatchOffset;
  if (isUpperSync(upper)) return upper + kLowerSyncOffset;
  return upper;
}

/** Lower-side indexes map to their upper counterpart, so both sides share display metadata. */
export function canonicalIndex(i: number): number {
  if (isLowerTone(i)) return i - kLowerToneOffset;
  if (isLowerPatchSetting(i)) return i - kLowerPatchOffset;
  if (isLowerSync(i)) return i - kLowerSyncOffset;
  return i;
}

/** True for an index that has a separate lower-side counterpart (tone, patch setting, LFO sync). */
export const hasLowerCounterpart = (i: number) => lowerIndexOf(canonicalIndex(i)) !== canonicalIndex(i);

/** The other side's index of a two-sided parameter (upper to lower and back); others unchanged. */
export function counterpartIndex(i: number): number {
  const upper = canonicalIndex(i);
  return upper === i ? lowerIndexOf(i) : upper;
}

/** The index an upper-side parameter has on the given side. */
export const indexOnSide = (upper: number, side: 'upper' | 'lower') => (side === 'upper' ? upper : lowerIndexOf(upper));
