// Text identities of on-screen controls ("param:...", "effect:slot...", "action:..."), built and parsed.

import {
  canonicalIndex,
  LearnAction,
  lowerIndexOf,
  ParamId as P,
  slotBypassIndex,
  slotTypeIndex,
  slotValueIndex,
} from './ParamId';

export type ToneSide = 'upper' | 'lower';

const kToneNames: Record<string, number> = {
  'key-follow.amount': P.VCOKeyFollow,
  'key-follow.sel': P.VCOKeyFollowSel,
  'vco-1.rev': P.RevSelect,
  'vco-mod.lfo-amount': P.VCOModLFOAmount,
  'vco-mod.env-amount': P.VCOModEnv1Amount,
  'vco-mod.vco1-mode': P.VCO1ModMode,
  'vco-mod.vco2-mode': P.VCO2ModMode,
  'vco-mod.xmod-manual': P.XModManual,
  'vco-mod.xmod-env': P.XModEnv1Amount,
  'vco-mod.xmod-polarity': P.XModPolarity,
  'vco-1.range': P.VCO1Range,
  'vco-1.wave': P.VCO1Wave,
  'vco-1.sync': P.VCOSync,
  'vco-2.range': P.VCO2Range,
  'vco-2.wave': P.VCO2Wave,
  'vco-2.fine-tune': P.VCO2FineTune,
  'pwm.width': P.PulseWidth,
  'pwm.amount': P.PWMAmount,
  'pwm.source': P.PWMSource,
  'pwm.polarity': P.PWMPolarity,
  'mixer.balance': P.VCOMix,
  'hpf.cutoff': P.HPFCutoff,
  'vcf.cutoff': P.VCFCutoff,
  'vcf.resonance': P.VCFResonance,
  'vcf.env-sel': P.VCFEnvSelect,
  'vcf.env-polarity': P.VCFEnvPolarity,
  'vcf.env-amount': P.VCFEnvAmount,
  'vcf.lfo-amount': P.VCFLFOAmount,
  'vcf.key-follow': P.VCFKeyFollow,
  'vca.level': P.VCALevel,
  'vca.lfo-amount': P.VCALFOAmount,
  'dynamics.time': P.DynamicsTime,
  'dynamics.level': P.DynamicsLevel,
  'dynamics.eg-reset': P.EGReset,
  'env-1.attack': P.Env1Attack,
  'env-1.decay': P.Env1Decay,
  'env-1.sustain': P.Env1Sustain,
  'env-1.release': P.Env1Release,
  'env-1.key-follow': P.Env1KeyFollow,
  'env-1.dynamics': P.Env1DynamicsOn,
  'env-2.attack': P.Env2Attack,
  'env-2.decay': P.Env2Decay,
  'env-2.sustain': P.Env2Sustain,
  'env-2.release': P.Env2Release,
  'env-2.key-follow': P.Env2KeyFollow,
  'env-2.dynamics': P.Env2DynamicsOn,
  'lfo-1.rate': P.LFO1Rate,
  'lfo-1.wave': P.LFO1Wave,
  'lfo-1.delay': P.LFO1Delay,
  'lfo-1.sync': P.LFO1SyncOn,
  'lfo-1.sync-div': P.LFO1SyncDiv,
};

const kGlobalNames: Record<string, number> = {
  'master-volume': P.MasterVolume,
  'master-tune': P.MasterTune,
  'master-dynamics-sens': P.MasterDynamicsSens,
  'key-mode': P.KeyMode,
  'split-point': P.SplitPoint,
  balance: P.Balance,
  'oct-shift': P.OctaveShift,
  'assign-mode': P.AssignMode,
  'unison-detune': P.UnisonDetune,
  'hold-mode': P.HoldMode,
  glide: P.PortamentoTime,
  'bend-range': P.BendRange,
  'vco1-bend-mode': P.VCO1BendMode,
  'vco2-bend-mode': P.VCO2BendMode,
  'after-touch-sens': P.AftertouchSensitivity,
  'lfo-2-rate': P.LFO2Rate,
  'lfo-2-mode': P.LFO2Mode,
  'lfo-2-sync': P.LFO2SyncOn,
  'lfo-2-sync-div': P.LFO2SyncDiv,
  'patch-volume': P.PatchVolume,
  'stereo-mode': P.StereoMode,
  oversampling: P.GlobalOversampling,
  polyphony: P.GlobalPolyphony,
  'effect-chain-lock': P.EffectChainLock,
};

const invert = (table: Record<string, number>) => new Map(Object.entries(table).map(([k, v]) => [v, k]));
const kToneByIndex = invert(kToneNames);
const kGlobalByIndex = invert(kGlobalNames);

export function toneParamModuleId(side: ToneSide, paramIdx: number): string {
  const canonical = canonicalIndex(paramIdx);
  const name = kToneByIndex.get(canonical);
  if (name === undefined) {
    throw new Error(`toneParamModuleId: paramIdx ${paramIdx} (canonical ${canonical}) is not a known Tone param`);
  }
  return `param:${side}:${name}`;
}

export function globalParamModuleId(paramIdx: number): string {
  const name = kGlobalByIndex.get(paramIdx);
  if (name === undefined) throw new Error(`globalParamModuleId: paramIdx ${paramIdx} is not a known global param`);
  return `param:${name}`;
}

export function assertSlotIdx(slotIdx: number): void {
  if (!Number.isInteger(slotIdx) || slotIdx < 0 || slotIdx > 4) {
    throw new Error(`assertSlotIdx: slotIdx ${slotIdx} out of range [0, 4]`);
  }
}

export function effectTypeModuleId(slotIdx: number): string {
  assertSlotIdx(slotIdx);
  return `effect:slot${slotIdx}:type`;
}

export function effectBypassModuleId(slotIdx: number): string {
  assertSlotIdx(slotIdx);
  return `effect:slot${slotIdx}:bypass`;
}

/** A knob of a slot by the slot value it edits (p0..p7 of the effect layout). */
export function effectKnobModuleId(slotIdx: number, k: number): string {
  assertSlotIdx(slotIdx);
  if (!Number.isInteger(k) || k < 0 || k > 7) throw new Error(`effectKnobModuleId: knob ${k} out of range [0, 7]`);
  return `effect:slot${slotIdx}:p${k}`;
}

export const kActionModuleIds = { patchPrev: 'action:patch-prev', patchNext: 'action:patch-next' } as const;

/** The parameter index (or 10000 + action) a control id stands for; null when unknown. */
export function parseModuleId(id: string): number | null {
  if (id === kActionModuleIds.patchPrev) return LearnAction.patchPrev;
  if (id === kActionModuleIds.patchNext) return LearnAction.patchNext;
  const tone = /^param:(upper|lower):(.+)$/.exec(id);
  if (tone) {
    if (!Object.hasOwn(kToneNames, tone[2])) return null;
    const upper = kToneNames[tone[2]];
    return tone[1] === 'upper' ? upper : lowerIndexOf(upper);
  }
  const effect = /^effect:slot([0-4]):(type|bypass|p([0-7]))$/.exec(id);
  if (effect) {
    const slot = Number(effect[1]);
    if (effect[2] === 'type') return slotTypeIndex(slot);
    if (effect[2] === 'bypass') return slotBypassIndex(slot);
    return slotValueIndex(slot, Number(effect[3]));
  }
  const global = /^param:([a-z0-9-]+)$/.exec(id);
  if (global && Object.hasOwn(kGlobalNames, global[1])) return kGlobalNames[global[1]];
  return null;
}
