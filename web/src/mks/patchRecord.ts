// The MKS-80's 23-byte patch record, both ways: key mode, split point, balance, the two tone numbers
// and the per-tone patch settings of the upper (bytes 4..12) and lower (14..22) side.

import { lowerIndexOf, ParamId as P } from '../params/ParamId';
import { clamp } from '../util/math';
import { decodePercent, encodePercent, stepIndex } from './toneRecord';

export const kPatchBytes = 23;
const kUpperSettings = 4;
const kLowerSettings = 14;

const idx = stepIndex;

export interface PatchValues {
  /** Parameter index to normalized value: key mode, split, balance and both sides' settings. */
  values: Record<number, number>;
  upperTone: number;
  lowerTone: number;
}

/** Hold mode and the bend modes: field 0 is step 2, field 1 step 1, anything else step 0 (of 3). */
const decodeThreeField = (f: number) => (f === 0 ? 2 : f === 1 ? 1 : 0) / 2;
const encodeThreeField = (x: number) => [2, 1, 0][idx(x, 3)];

function decodeSettings(b: Uint8Array, at: number, side: 'upper' | 'lower', out: Record<number, number>): void {
  const set = (upper: number, v: number) => (out[side === 'upper' ? upper : lowerIndexOf(upper)] = clamp(v, 0, 1));
  set(P.AssignMode, (b[at] & 7) / 4);
  set(P.HoldMode, decodeThreeField(b[at + 1] & 3));
  set(P.VCO1BendMode, decodeThreeField(b[at + 2] & 3));
  set(P.VCO2BendMode, decodeThreeField((b[at + 2] >> 2) & 3));
  set(P.OctaveShift, ((b[at + 3] >> 1) & 7) / 4);
  set(P.LFO2Mode, b[at + 3] & 1 ? 0 : 1);
  set(P.UnisonDetune, decodePercent(b[at + 4]));
  set(P.PortamentoTime, decodePercent(b[at + 5]));
  set(P.BendRange, decodePercent(b[at + 6]));
  set(P.AftertouchSensitivity, decodePercent(b[at + 7]));
  set(P.LFO2Rate, decodePercent(b[at + 8]));
}

export function decodePatch(b: Uint8Array): PatchValues {
  if (b.length !== kPatchBytes) throw new Error(`patch byte length ${b.length} (want ${kPatchBytes})`);
  const values: Record<number, number> = {
    [P.KeyMode]: (3 - (b[0] & 3)) / 3,
    [P.SplitPoint]: clamp((b[1] - 21) / 87, 0, 1),
    [P.Balance]: decodePercent(b[2]),
  };
  decodeSettings(b, kUpperSettings, 'upper', values);
  decodeSettings(b, kLowerSettings, 'lower', values);
  return { values, upperTone: b[3] & 0x3f, lowerTone: b[13] & 0x3f };
}

function encodeSettings(out: Uint8Array, at: number, side: 'upper' | 'lower', values: Record<number, number>): void {
  const v = (upper: number) => values[side === 'upper' ? upper : lowerIndexOf(upper)] ?? 0;
  out[at] = idx(v(P.AssignMode), 5);
  out[at + 1] = encodeThreeField(v(P.HoldMode));
  out[at + 2] = (encodeThreeField(v(P.VCO2BendMode)) << 2) | encodeThreeField(v(P.VCO1BendMode));
  out[at + 3] = (idx(v(P.OctaveShift), 5) << 1) | (idx(v(P.LFO2Mode), 2) === 0 ? 1 : 0);
  out[at + 4] = encodePercent(v(P.UnisonDetune));
  out[at + 5] = encodePercent(v(P.PortamentoTime));
  out[at + 6] = encodePercent(v(P.BendRange));
  out[at + 7] = encodePercent(v(P.AftertouchSensitivity));
  out[at + 8] = encodePercent(v(P.LFO2Rate));
}

/** The record of a patch's values (a missing value counts as 0) with its two tone numbers. */
export function encodePatch(p: PatchValues): Uint8Array {
  const v = (i: number) => p.values[i] ?? 0;
  const out = new Uint8Array(kPatchBytes);
  out[0] = 3 - idx(v(P.KeyMode), 4);
  out[1] = clamp(Math.round(clamp(v(P.SplitPoint), 0, 1) * 87) + 21, 21, 108);
  out[2] = encodePercent(v(P.Balance));
  out[3] = p.upperTone & 0x3f;
  encodeSettings(out, kUpperSettings, 'upper', p.values);
  out[13] = p.lowerTone & 0x3f;
  encodeSettings(out, kLowerSettings, 'lower', p.values);
  return out;
}

/** Fields out of range in a patch record (for the plausibility of a data set). */
export function patchOutOfRange(b: Uint8Array): number {
  const limits: [number, number][] = [
    [0, 3],
    [1, 108],
    [2, 100],
    [3, 63],
    [13, 63],
    ...[8, 9, 10, 11, 12, 18, 19, 20, 21, 22].map((i): [number, number] => [i, 100]),
  ];
  return limits.filter(([i, limit]) => b[i] > limit).length;
}
