// Control ids: every id round-trips, bad input throws the exact texts, unknown ids parse as null.

import { describe, expect, it } from 'vitest';
import {
  effectBypassModuleId,
  effectKnobModuleId,
  effectTypeModuleId,
  globalParamModuleId,
  kActionModuleIds,
  parseModuleId,
  toneParamModuleId,
} from '../../src/params/moduleId';
import { ParamId as P } from '../../src/params/ParamId';

const toneIndexes = [...Array.from({ length: 49 }, (_, i) => 17 + i), P.LFO1SyncOn, P.LFO1SyncDiv];
const lowerOf = (i: number) => (i === P.LFO1SyncOn || i === P.LFO1SyncDiv ? i + 2 : i + 49);
const globalIndexes = [...Array.from({ length: 17 }, (_, i) => i), 115, 116, 162, 168, 169, 185, 186];

describe('control ids', () => {
  it('round-trips every tone parameter on both sides', () => {
    const ids = new Set<string>();
    for (const upper of toneIndexes) {
      for (const [side, index] of [
        ['upper', upper],
        ['lower', lowerOf(upper)],
      ] as const) {
        const id = toneParamModuleId(side, index);
        ids.add(id);
        expect(parseModuleId(id), id).toBe(index);
      }
    }
    expect(ids.size).toBe(toneIndexes.length * 2);
  });

  it('round-trips every global parameter, effect control and action', () => {
    for (const index of globalIndexes) expect(parseModuleId(globalParamModuleId(index))).toBe(index);
    for (let s = 0; s < 5; s++) {
      expect(parseModuleId(effectTypeModuleId(s))).toBe(117 + 9 * s);
      expect(parseModuleId(effectBypassModuleId(s))).toBe(163 + s);
      for (let k = 0; k < 8; k++) expect(parseModuleId(effectKnobModuleId(s, k))).toBe(118 + 9 * s + k);
    }
    expect(parseModuleId(kActionModuleIds.patchPrev)).toBe(10000);
    expect(parseModuleId(kActionModuleIds.patchNext)).toBe(10001);
  });

  it.each([
    [() => effectTypeModuleId(5), 'assertSlotIdx: slotIdx 5 out of range [0, 4]'],
    [() => effectKnobModuleId(-1, 0), 'assertSlotIdx: slotIdx -1 out of range [0, 4]'],
    [() => effectKnobModuleId(0, 8), 'effectKnobModuleId: knob 8 out of range [0, 7]'],
    [() => toneParamModuleId('upper', 3), 'toneParamModuleId: paramIdx 3 (canonical 3) is not a known Tone param'],
    [() => toneParamModuleId('lower', 171), 'toneParamModuleId: paramIdx 171 (canonical 7) is not a known Tone param'],
    [() => globalParamModuleId(170), 'globalParamModuleId: paramIdx 170 is not a known global param'],
    [() => globalParamModuleId(29), 'globalParamModuleId: paramIdx 29 is not a known global param'],
  ])('rejects a bad input: %#', (build, message) => {
    expect(build).toThrow(new Error(message));
  });

  it.each([
    '',
    'param:',
    'param:upper:',
    'param:upper:constructor',
    'param:toString',
    'param:side:vcf.cutoff',
    'effect:slot5:type',
    'effect:slot0:p8',
    'action:patch',
    'param:lower:master-volume',
  ])('parses %j as unknown', (id) => expect(parseModuleId(id)).toBeNull());
});
