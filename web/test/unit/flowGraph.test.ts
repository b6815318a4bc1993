// The signal-flow graph: which edges touch a module under which values (both tones, the shared
// first effect slot), the neighbours that stay lit, and where an edge's line is drawn.

import { describe, expect, it } from 'vitest';
import { activeFlowEdges, edgeSegment, flowNeighbours } from '../../src/editor/flowGraph';
import { lowerIndexOf, ParamId as P } from '../../src/params/ParamId';

const ids = (flowId: string, values: Record<number, number>) =>
  activeFlowEdges(flowId, values)
    .map((e) => e.id)
    .sort();

describe('flow edges', () => {
  // A value not given is 0, every choice at its first entry: PWM source ENV-1, VCF env ENV-1, mod
  // modes NRM, key follow VCO-1, sync Off, both dynamics switches On, LFO-2 on the VCOs.
  it.each([
    [
      'the VCF with ENV-1 selected',
      'upper:vcf',
      {},
      [
        'upper:env-1->upper:vcf',
        'upper:glide->upper:vcf',
        'upper:hpf->upper:vcf',
        'upper:lfo-1->upper:vcf',
        'upper:vcf->upper:vca',
      ],
    ],
    [
      'the lower VCF reads the lower tone (ENV-2, LFO-2 on the VCF)',
      'lower:vcf',
      { [lowerIndexOf(P.VCFEnvSelect)]: 1, [lowerIndexOf(P.LFO2Mode)]: 1, [P.VCFEnvSelect]: 0 },
      [
        'lower:after-touch->lower:vcf',
        'lower:env-2->lower:vcf',
        'lower:glide->lower:vcf',
        'lower:hpf->lower:vcf',
        'lower:lfo-1->lower:vcf',
        'lower:vcf->lower:vca',
      ],
    ],
    [
      'PWM from the LFO',
      'upper:pwm',
      { [P.PWMSource]: 0.5 },
      ['upper:lfo-1->upper:pwm', 'upper:pwm->upper:vco-1', 'upper:pwm->upper:vco-2'],
    ],
    [
      'PWM from the keyboard',
      'upper:pwm',
      { [P.PWMSource]: 1 },
      ['upper:key-follow->upper:pwm', 'upper:pwm->upper:vco-1', 'upper:pwm->upper:vco-2'],
    ],
    [
      'VCO-2 with its mod OFF, sync 2→1, key follow on VCO-1 only',
      'upper:vco-2',
      { [P.VCO2ModMode]: 0.5, [P.VCOSync]: 1, [P.VCOKeyFollowSel]: 0 },
      [
        'upper:after-touch->upper:vco-2',
        'upper:glide->upper:vco-2',
        'upper:pitch-bend->upper:vco-2',
        'upper:pwm->upper:vco-2',
        'upper:vco-2->upper:mixer',
        'upper:vco-2->upper:vco-1',
        'upper:vco-2->upper:vco-1',
      ],
    ],
    [
      'the key follow set OFF reaches both VCOs',
      'upper:key-follow',
      { [P.VCOKeyFollowSel]: 0.5 },
      ['upper:key-follow->upper:vco-1', 'upper:key-follow->upper:vco-2'],
    ],
    [
      'the dynamics with ENV-2 switched Off',
      'upper:dynamics',
      { [P.Env2DynamicsOn]: 1 },
      ['upper:dynamics->upper:env-1'],
    ],
    ['the first effect slot takes both tones', 'fx:slot0', {}, ['lower:vca->fx:slot0', 'upper:vca->fx:slot0']],
    ['a patch-block module has none', 'patch:master', {}, []],
  ])('%s', (_, flowId, values, expected) => {
    expect(ids(flowId, values)).toEqual(expected);
  });

  it('types the sync edges and keeps the lit neighbours to the active edges', () => {
    const sync12 = activeFlowEdges('upper:vco-1', { [P.VCOSync]: 0.5 }).filter((e) => e.type === 'sync');
    expect(sync12.map((e) => e.id)).toEqual(['upper:vco-1->upper:vco-2']);
    expect(activeFlowEdges('upper:hpf', {}).every((e) => e.type === 'audio')).toBe(true);
    expect(flowNeighbours('upper:vcf', { [P.VCFEnvSelect]: 1 }).sort()).toEqual(
      ['upper:env-2', 'upper:glide', 'upper:hpf', 'upper:lfo-1', 'upper:vca', 'upper:vcf'].sort(),
    );
  });
});

describe('edge lines', () => {
  const a = { left: 0, top: 0, width: 200, height: 100 };
  const b = { left: 204, top: 0, width: 160, height: 100 };

  it('ends inside both panels and draws the two sync directions 20 px apart', () => {
    const one = edgeSegment(a, b, 10, 'upper:vco-1', 'upper:vco-2');
    const two = edgeSegment(b, a, -10, 'upper:vco-2', 'upper:vco-1');
    for (const s of [one, two]) {
      expect(Math.min(s.x1, s.x2)).toBeGreaterThan(a.left + a.width / 2);
      expect(Math.max(s.x1, s.x2)).toBeLessThan(b.left + b.width / 2);
      expect(Math.abs(s.x2 - s.x1)).toBeGreaterThan(60);
    }
    expect(one.x2).toBeGreaterThan(one.x1);
    expect(two.x2).toBeLessThan(two.x1);
    expect(Math.abs(one.y1 - two.y1)).toBeCloseTo(20, 9);
  });
});
