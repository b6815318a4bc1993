// The MKS-80's 39-byte tone record, both ways: bytes 0..32 hold values 0..100 (the two VCO ranges
// their own steps), bytes 33..38 pack the switches in bit fields. Values are the upper tone's
// parameter indexes; a record decodes into all 49 tone values plus the LFO-1 sync pair.

import { ParamId as P } from '../params/ParamId';
import { clamp } from '../util/math';

export const kToneBytes = 39;

/** The step (0..n-1) of a normalized value among n steps. */
export const stepIndex = (x: number, n: number) => Math.round(clamp(Number.isFinite(x) ? x : 0, 0, 1) * (n - 1));
const idx = stepIndex;

export const decodePercent = (b: number) => clamp(b / 100, 0, 1);
export const encodePercent = (x: number) => idx(x, 101);

/** The bytes holding one value 0..100, in byte order. */
const kPercentBytes: Record<number, number> = {
  0: P.LFO1Rate,
  1: P.LFO1Delay,
  2: P.VCOModLFOAmount,
  3: P.VCOModEnv1Amount,
  4: P.PulseWidth,
  5: P.PWMAmount,
  6: P.VCOKeyFollow,
  7: P.XModManual,
  8: P.XModEnv1Amount,
  11: P.VCO2FineTune,
  12: P.VCOMix,
  13: P.HPFCutoff,
  14: P.VCFCutoff,
  15: P.VCFResonance,
  16: P.VCFEnvAmount,
  17: P.VCFLFOAmount,
  18: P.VCFKeyFollow,
  19: P.VCALevel,
  20: P.VCALFOAmount,
  21: P.DynamicsTime,
  22: P.DynamicsLevel,
  23: P.Env1Attack,
  24: P.Env1Decay,
  25: P.Env1Sustain,
  26: P.Env1Release,
  27: P.Env1KeyFollow,
  28: P.Env2Attack,
  29: P.Env2Decay,
  30: P.Env2Sustain,
  31: P.Env2Release,
  32: P.Env2KeyFollow,
};

/** A choice of steps in a bit field: field value f reads as step decode[f], step i is written as
 * encode[i] (so there are encode.length steps). */
interface Codec {
  mask: number;
  decode: readonly number[];
  encode: readonly number[];
}
interface Field extends Codec {
  param: number;
  byte: number;
  shift: number;
}

const field = (param: number, byte: number, shift: number, codec: Codec): Field => ({ param, byte, shift, ...codec });
/** Three steps stored the other way round; the unused field value 3 reads as step 0. */
const kThreeReversed: Codec = { mask: 3, decode: [2, 1, 0, 0], encode: [2, 1, 0] };
const kFourReversed: Codec = { mask: 3, decode: [3, 2, 1, 0], encode: [3, 2, 1, 0] };
/** A switch whose bit is set when it is off. */
const kBit: Codec = { mask: 1, decode: [1, 0], encode: [1, 0] };

const kFields: Field[] = [
  field(P.LFO1Wave, 33, 0, { mask: 3, decode: [4, 3, 1, 0], encode: [3, 2, 2, 1, 0] }),
  field(P.PWMSource, 33, 2, kThreeReversed),
  field(P.PWMPolarity, 34, 0, kBit),
  field(P.XModPolarity, 34, 1, kBit),
  field(P.VCOKeyFollowSel, 34, 2, kThreeReversed),
  field(P.VCO1ModMode, 35, 0, kThreeReversed),
  field(P.VCO2ModMode, 35, 2, kThreeReversed),
  field(P.VCFEnvSelect, 36, 0, kBit),
  field(P.VCFEnvPolarity, 36, 1, kBit),
  field(P.Env1DynamicsOn, 36, 2, kBit),
  field(P.Env2DynamicsOn, 36, 3, kBit),
  field(P.VCO1Wave, 37, 0, kFourReversed),
  field(P.VCO2Wave, 37, 2, kFourReversed),
  field(P.VCOSync, 38, 0, { mask: 3, decode: [2, 0, 1, 0], encode: [1, 2, 0] }),
  field(P.EGReset, 38, 2, kBit),
];

export const decodeVco1Range = (b: number) => clamp(Math.round(b / 12), 0, 4) / 4;
export const encodeVco1Range = (x: number) => 12 * idx(x, 5);
export function decodeVco2Range(b: number): number {
  const i = b === 0 ? 0 : b >= 50 ? 6 : clamp(Math.round((b - 1) / 12) + 1, 1, 5);
  return i / 6;
}
export function encodeVco2Range(x: number): number {
  const i = idx(x, 7);
  return i === 0 ? 0 : i === 6 ? 50 : 12 * (i - 1) + 1;
}

/** The tone's 49 values (upper indexes) from its record; throws on a record of another length. */
export function decodeTone(bytes: Uint8Array): Record<number, number> {
  if (bytes.length !== kToneBytes) throw new Error(`tone byte length ${bytes.length} (want ${kToneBytes})`);
  const out: Record<number, number> = { [P.RevSelect]: 0, [P.LFO1SyncOn]: 0, [P.LFO1SyncDiv]: 8 / 21 };
  for (const [byte, param] of Object.entries(kPercentBytes)) out[param] = decodePercent(bytes[Number(byte)]);
  out[P.VCO1Range] = decodeVco1Range(bytes[9]);
  out[P.VCO2Range] = decodeVco2Range(bytes[10]);
  for (const f of kFields) out[f.param] = f.decode[(bytes[f.byte] >> f.shift) & f.mask] / (f.encode.length - 1);
  for (let i = P.RevSelect; i <= P.EGReset; i++)
    if (out[i] === undefined) throw new Error(`Tone param missing for id ${i}`);
  return out;
}

/** The record of a tone's values (upper indexes; a missing value counts as 0). */
export function encodeTone(values: Record<number, number>): Uint8Array {
  const v = (i: number) => values[i] ?? 0;
  const out = new Uint8Array(kToneBytes);
  for (const [byte, param] of Object.entries(kPercentBytes)) out[Number(byte)] = encodePercent(v(param));
  out[9] = encodeVco1Range(v(P.VCO1Range));
  out[10] = encodeVco2Range(v(P.VCO2Range));
  for (const f of kFields) out[f.byte] |= (f.encode[idx(v(f.param), f.encode.length)] & f.mask) << f.shift;
  return out;
}

/** Fields out of range in a tone record (for the plausibility of a data set). */
export function toneOutOfRange(bytes: Uint8Array): number {
  let n = 0;
  for (let i = 0; i <= 32; i++) {
    const limit = i === 9 ? 48 : i === 10 ? 50 : 100;
    if (bytes[i] > limit) n++;
  }
  return n;
}
