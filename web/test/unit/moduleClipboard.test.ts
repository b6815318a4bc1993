// Module copy and paste: the text, the lower tone's reading offsets, the conversion between different
// parameters of one kind, and the texts that are refused.

import { describe, expect, it } from 'vitest';
import { moduleClipText, planModulePaste } from '../../src/clipboard/moduleClipboard';
import { kAllModules, moduleParams, type ModuleDef } from '../../src/editor/toneLayout';
import { ParamId as P } from '../../src/params/ParamId';
import { normalizedToDisplay } from '../../src/params/valueDisplay';
import { makeParamList } from '../fixtures/paramList';

const metas = Object.fromEntries(makeParamList().map((m) => [m.id, m]));
const mod = (title: string) => kAllModules.find((m) => m.title === title) as ModuleDef;
const vcf = mod('VCF');
const env1 = mod('ENV-1');
const env2 = mod('ENV-2');

describe('module kinds', () => {
  it('has 21 modules of 20 kinds, each parameter in one module only', () => {
    expect(kAllModules).toHaveLength(21);
    expect(new Set(kAllModules.map((m) => m.kind)).size).toBe(20);
    const all = kAllModules.flatMap(moduleParams);
    expect(new Set(all).size).toBe(all.length);
    expect(moduleParams(mod('LFO-1'))).toEqual([P.LFO1Rate, P.LFO1Delay, P.LFO1Wave, P.LFO1SyncOn, P.LFO1SyncDiv]);
    expect(moduleParams(mod('MIXER'))).toEqual([P.VCOMix]);
    expect(moduleParams(mod('MOD & AFTER TOUCH'))).toEqual([
      P.AftertouchSensitivity,
      P.LFO2Mode,
      P.LFO2Rate,
      P.LFO2SyncOn,
      P.LFO2SyncDiv,
    ]);
  });
});

describe('module paste', () => {
  const values: Record<number, number> = {};
  for (let i = 0; i < 189; i++) values[i] = (i % 10) / 10;

  it('copies the lower tone under the upper indexes and pastes the upper VCF into the lower one', () => {
    const lowerText = moduleClipText(vcf, 'lower', 'tone', values);
    const doc = JSON.parse(lowerText);
    expect(doc).toMatchObject({ format: 'corvel9-module', version: 1, kind: 'vcf' });
    expect(doc.params.map((p: { id: number }) => p.id)).toEqual([29, 30, 31, 32, 33, 34, 35]);
    expect(doc.params[0].value).toBe(values[78]);
    expect(lowerText).toContain('\n  "format"'); // two-space indentation

    const upperText = moduleClipText(vcf, 'upper', 'tone', values);
    const writes = planModulePaste(upperText, vcf, 'lower', 'tone', metas)!;
    expect(writes.map(([i]) => i)).toEqual([78, 79, 80, 81, 82, 83, 84]);
    expect(writes.map(([, v]) => v)).toEqual([29, 30, 31, 32, 33, 34, 35].map((i) => values[i]));
  });

  it('reads the lower side of the performance block at +164 and its LFO-2 sync at +2', () => {
    const doc = JSON.parse(moduleClipText(mod('MOD & AFTER TOUCH'), 'lower', 'performance', values));
    expect(doc.params.map((p: { value: number }) => p.value)).toEqual([178, 180, 179, 187, 188].map((i) => values[i]));
  });

  it('pastes ENV-1 into ENV-2 through the plain values, so times keep their milliseconds', () => {
    const text = JSON.stringify({
      format: 'corvel9-module',
      version: 1,
      kind: 'env',
      params: [P.Env1Attack, P.Env1Decay, P.Env1Sustain, P.Env1Release, P.Env1KeyFollow, P.Env1DynamicsOn].map(
        (id) => ({ id, value: 0.5 }),
      ),
    });
    const writes = planModulePaste(text, env2, 'upper', 'tone', metas)!;
    expect(writes.map(([i]) => i)).toEqual([
      P.Env2Attack,
      P.Env2Decay,
      P.Env2Sustain,
      P.Env2Release,
      P.Env2KeyFollow,
      P.Env2DynamicsOn,
    ]);
    // Decay: the engine's milliseconds of ENV-1 at 0.5, as ENV-2 shows them on its own curve.
    const ms = normalizedToDisplay(0.5, metas[P.Env1Decay], 'env1Decay');
    expect(normalizedToDisplay(writes[1][1], metas[P.Env2Decay], 'env2Decay')).toBeCloseTo(ms, 6);
    expect(writes[2][1]).toBe(0.5); // sustain: both 0..1 on the same curve
    // ENV-1 into ENV-1 takes the values as they are.
    expect(planModulePaste(text, env1, 'upper', 'tone', metas)!.every(([, v]) => v === 0.5)).toBe(true);
  });

  it.each([
    ['another format', { format: 'corvel9-effect-chain', kind: 'vcf', params: [] }],
    [
      'another kind',
      {
        format: 'corvel9-module',
        kind: 'vca',
        params: [
          { id: 38, value: 0 },
          { id: 39, value: 0 },
        ],
      },
    ],
    ['an empty kind', { format: 'corvel9-module', kind: '', params: [] }],
    ['too few values', { format: 'corvel9-module', kind: 'vcf', params: [{ id: 29, value: 0.5 }] }],
    ['an id that is no number', { format: 'corvel9-module', kind: 'hpf', params: [{ id: '28', value: 0.5 }] }],
    ['an unknown id', { format: 'corvel9-module', kind: 'hpf', params: [{ id: 9999, value: 0.5 }] }],
    ['params that are no list', { format: 'corvel9-module', kind: 'hpf', params: {} }],
  ])('refuses %s', (_, doc) => {
    expect(
      planModulePaste(JSON.stringify(doc), vcf.kind === doc.kind ? vcf : mod('HPF'), 'upper', 'tone', metas),
    ).toBeNull();
  });

  it('refuses what is not JSON and counts a value that is no number as 0', () => {
    expect(planModulePaste('{"format":', mod('HPF'), 'upper', 'tone', metas)).toBeNull();
    const text = JSON.stringify({ format: 'corvel9-module', kind: 'hpf', params: [{ id: P.HPFCutoff, value: 'x' }] });
    expect(planModulePaste(text, mod('HPF'), 'lower', 'tone', metas)).toEqual([[P.LowerHPFCutoff, 0]]);
  });
});
