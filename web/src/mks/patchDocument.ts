// The patch document the page builds from decoded MKS-80 records (the plug-in writes it as a patch
// file), and the values the page reads back from a document (the Bank Builder's patches).

import { lowerIndexOf, ParamId as P } from '../params/ParamId';
import { kPageVersion } from '../site';

/** Tone keys in the tone's parameter order (17..65). */
export const kToneKeys = [
  'rev.select',
  'keyFollow.vco',
  'keyFollow.vcoTarget',
  'vco1.modMode',
  'vco1.range',
  'vco1.wave',
  'vco2.modMode',
  'vco2.range',
  'vco2.wave',
  'vco2.fineTune',
  'vco.mix',
  'hpf.cutoff',
  'vcf.cutoff',
  'vcf.resonance',
  'vcf.envSelect',
  'vcf.envPolarity',
  'vcf.envAmount',
  'vcf.lfoAmount',
  'vcf.keyFollow',
  'vca.level',
  'vca.lfoAmount',
  'env1.attack',
  'env1.decay',
  'env1.sustain',
  'env1.release',
  'env1.keyFollow',
  'env1.dynamics',
  'env2.attack',
  'env2.decay',
  'env2.sustain',
  'env2.release',
  'env2.keyFollow',
  'env2.dynamics',
  'lfo1.rate',
  'lfo1.wave',
  'lfo1.delay',
  'vcoMod.lfoAmount',
  'vcoMod.env1Amount',
  'pwm.pulseWidth',
  'pwm.amount',
  'pwm.source',
  'pwm.polarity',
  'xmod.manual',
  'xmod.env1Amount',
  'xmod.polarity',
  'sync.mode',
  'dynamics.time',
  'dynamics.level',
  'eg.reset',
] as const;

const kSettingKeys: [number, string][] = [
  [P.OctaveShift, 'octaveShift'],
  [P.AssignMode, 'assignMode'],
  [P.UnisonDetune, 'unisonDetune'],
  [P.HoldMode, 'holdMode'],
  [P.PortamentoTime, 'portamentoTime'],
  [P.BendRange, 'bendRange'],
  [P.VCO1BendMode, 'vco1BendMode'],
  [P.VCO2BendMode, 'vco2BendMode'],
  [P.AftertouchSensitivity, 'aftertouchSensitivity'],
  [P.LFO2Rate, 'lfo2Rate'],
  [P.LFO2Mode, 'lfo2Mode'],
];

/** The patch values a decoded record sets, under their document keys. */
export const kDecodedPatchKeys: [number, string][] = [
  [P.KeyMode, 'patch.keyMode'],
  [P.SplitPoint, 'patch.splitPoint'],
  [P.Balance, 'patch.balance'],
  ...kSettingKeys.map(([i, k]): [number, string] => [i, `patch.${k}`]),
  ...kSettingKeys.map(([i, k]): [number, string] => [lowerIndexOf(i), `patch.lower.${k}`]),
];

const kSyncDivDefault = 8 / 21;

function defaultPatchParams(): Record<string, number> {
  const params: Record<string, number> = {
    'patch.tune': 0.5,
    'patch.dynamicsSens': 1,
    'patch.volume': 0.5,
    'patch.stereoMode': 0,
    'patch.lfo2Sync': 0,
    'patch.lfo2SyncDiv': kSyncDivDefault,
    'patch.lower.lfo2Sync': 0,
    'patch.lower.lfo2SyncDiv': kSyncDivDefault,
  };
  for (let s = 1; s <= 5; s++) {
    params[`patch.fx${s}.type`] = 0;
    for (let k = 0; k < 8; k++) params[`patch.fx${s}.p${k}`] = 0;
  }
  return params;
}

const toneParams = (tone: Record<number, number>) =>
  Object.fromEntries(
    kToneKeys.flatMap((key, i) => {
      const v = tone[P.RevSelect + i];
      return typeof v === 'number' && Number.isFinite(v) ? [[key, v]] : [];
    }),
  );

export interface PatchDocument {
  format: 'com.corvel9.patch';
  formatVersion: 1;
  kind: 'patch';
  createdWith: { name: string; version: string };
  patch: {
    params: Record<string, number>;
    toneA: { modelRevision: 'rev4'; params: Record<string, number> };
    toneB: { modelRevision: 'rev4'; params: Record<string, number> };
  };
}

/** A document from a patch's values and its two tones' values (upper tone indexes). */
export function buildPatchDocument(
  patch: Record<number, number>,
  upper: Record<number, number>,
  lower: Record<number, number>,
): PatchDocument {
  const params = defaultPatchParams();
  for (const [index, key] of kDecodedPatchKeys) {
    const v = patch[index];
    if (typeof v === 'number' && Number.isFinite(v)) params[key] = v;
  }
  return {
    format: 'com.corvel9.patch',
    formatVersion: 1,
    kind: 'patch',
    createdWith: { name: 'Corvel-9', version: kPageVersion },
    patch: {
      params,
      toneA: { modelRevision: 'rev4', params: toneParams(upper) },
      toneB: { modelRevision: 'rev4', params: toneParams(lower) },
    },
  };
}

const numberAt = (obj: unknown, key: string): number => {
  if (typeof obj !== 'object' || obj === null) return 0;
  const v = (obj as Record<string, unknown>)[key];
  return typeof v === 'number' && Number.isFinite(v) ? v : 0;
};
const objectAt = (obj: unknown, key: string): unknown =>
  typeof obj === 'object' && obj !== null ? (obj as Record<string, unknown>)[key] : undefined;

/** A document's patch values and tones (upper indexes), numbers only, missing ones as 0. */
export function readPatchDocument(doc: unknown): {
  patch: Record<number, number>;
  toneA: Record<number, number>;
  toneB: Record<number, number>;
} {
  const patch = objectAt(doc, 'patch');
  const params = objectAt(patch, 'params');
  const tone = (key: 'toneA' | 'toneB') => {
    const p = objectAt(objectAt(patch, key), 'params');
    return Object.fromEntries(kToneKeys.map((k, i) => [P.RevSelect + i, numberAt(p, k)]));
  };
  return {
    patch: Object.fromEntries(kDecodedPatchKeys.map(([i, k]) => [i, numberAt(params, k)])),
    toneA: tone('toneA'),
    toneB: tone('toneB'),
  };
}
