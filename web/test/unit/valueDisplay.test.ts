// Display mapping, inverses, readouts and typed values against the plug-in's curve points.

import { describe, expect, it } from 'vitest';
import { ParamId as P } from '../../src/params/ParamId';
import { kParamDisplay } from '../../src/params/paramDisplay';
import {
  displayOf,
  displayToNormalized,
  formatReadout,
  normalizedToDisplay,
  parseValueEntry,
  unitHint,
  type ParamSnapshot,
} from '../../src/params/valueDisplay';
import { makeParamList } from '../fixtures/paramList';

const metas = Object.fromEntries(makeParamList().map((m) => [m.id, { min: m.min, max: m.max }]));
const rangeOf = (i: number) => metas[i];
const curveOf = (i: number) => displayOf(i)?.curve;
const display = (i: number, x: number) => normalizedToDisplay(x, rangeOf(i), curveOf(i));
const inverse = (i: number, v: number) => displayToNormalized(v, rangeOf(i), curveOf(i));

function snapshot(
  values: Record<number, number>,
  realValues: Record<number, number> = {},
  hostTempo?: number,
): ParamSnapshot {
  return { values, realValues, metas, hostTempo };
}

describe('display mapping', () => {
  it.each([
    // [parameter, normalized, displayed value] — points of the plug-in's curves
    [P.VCFCutoff, 0, 5],
    [P.VCFCutoff, 0.15, 20],
    [P.VCFCutoff, 0.5, 548.75],
    [P.VCFCutoff, 1, 30000],
    [P.Env1Attack, 0, 2.5312],
    [P.Env1Attack, 0.5, 206.625],
    [P.Env1Attack, 1, 20352.0833],
    [P.PortamentoTime, 0.5, 28],
    [P.PortamentoTime, 0.75, 270.5],
    [P.PulseWidth, 0, 50],
    [P.PulseWidth, 1, 0],
    [P.VCO2FineTune, 0, -49.862823],
    [P.VCO2FineTune, 0.5, 0],
    [P.HPFCutoff, 0.1, 20],
    [P.LFO1Rate, 1, 65.1064],
    [P.LFO2Rate, 0, 0.016],
    [P.LFO2Rate, 1, 16],
    [P.LFO2Rate, 0.5, 3.8967],
    [P.MasterVolume, 0.6, -12],
    [P.LowerVCFCutoff, 0.5, 548.75],
  ])('parameter %i at %f shows %f', (index, x, value) => {
    expect(display(index, x)).toBeCloseTo(value, 3);
  });

  it('interpolates the cutoff geometrically between its points', () => {
    // Between 50 % (548.75 Hz) and 55 % (869.63 Hz): the geometric mean at 52.5 %, not the arithmetic one.
    expect(display(P.VCFCutoff, 0.525)).toBeCloseTo(Math.sqrt(548.75 * 869.63), 6);
    expect(display(P.Env1Attack, 0.525)).toBeCloseTo((206.625 + 338.3333) / 2, 6);
  });

  it('clamps the normalized value and the result', () => {
    expect(display(P.VCFCutoff, -0.5)).toBe(5);
    expect(display(P.VCFCutoff, 1.7)).toBe(30000);
    expect(display(P.VCFCutoff, Number.NaN)).toBe(5);
  });
});

describe('inverse mapping', () => {
  it.each([
    [P.VCFCutoff, 548.75, 0.5],
    [P.VCFCutoff, 20, 0.15],
    [P.VCFCutoff, 4, 0],
    [P.VCFCutoff, 40000, 1],
    [P.Env1Attack, 1, 0], // below the first point (clamped to the range first)
    [P.Env1Attack, 30000, 1], // above the last point
    [P.PulseWidth, 25, 0.5], // decreasing table
    [P.PulseWidth, 50, 0],
    [P.PulseWidth, 0, 1],
    [P.HPFCutoff, 20, 0], // flat start
    [P.HPFCutoff, 30.39, 0.2], // first point reaching a value that a flat segment repeats
    [P.VCOModEnv1Amount, 0.0328, 0.15],
    [P.LFO2Rate, 0.016, 0],
    [P.LFO2Rate, 16, 1],
    [P.MasterVolume, -12, 0.6],
  ])('parameter %i value %f is normalized %f', (index, v, x) => {
    expect(inverse(index, v)).toBeCloseTo(x, 9);
  });

  it('maps every shown value of a curve back to a normalized value that shows it again', () => {
    const curved = Object.keys(kParamDisplay)
      .map(Number)
      .filter((i) => curveOf(i) !== undefined);
    for (const index of curved) {
      for (const x of [0.03, 0.27, 0.52, 0.81, 0.97]) {
        const v = display(index, x);
        expect(display(index, inverse(index, v)), `parameter ${index} at ${x}`).toBeCloseTo(v, 6);
      }
    }
  });

  it('gives 0 for an empty range', () => {
    expect(displayToNormalized(5, { min: 3, max: 3 })).toBe(0);
  });
});

describe('readout', () => {
  it.each([
    [P.VCFCutoff, 1, '30.0k', 'Hz'],
    [P.VCFCutoff, 0.5, '549', 'Hz'],
    [P.Env1Attack, 1, '20352', 'ms'],
    [P.Env1Attack, 0.5, '206.6', 'ms'],
    [P.KeyMode, 1 / 3, 'Split-2', ''],
    [P.KeyMode, 1, 'Dual', ''],
    [P.LowerVCO1Wave, 1, 'Square', ''],
    [P.VCFEnvAmount, 0.25, '0.25', ''],
    [P.LFO1SyncDiv, 8 / 21, '1/4', ''],
  ])('parameter %i at %f reads %s %s', (index, x, text, unit) => {
    expect(formatReadout(index, snapshot({ [index]: x }))).toEqual({ text, unit });
  });

  it('prefers the plain value the plug-in echoed', () => {
    expect(formatReadout(P.VCFCutoff, snapshot({ [P.VCFCutoff]: 0.5 }, { [P.VCFCutoff]: 1234.5 }))).toEqual({
      text: '1.2k',
      unit: 'Hz',
    });
  });

  it('shows ENV1 decay and release on the ENV2 curves whatever the plug-in echoed', () => {
    const s = snapshot({ [P.Env1Decay]: 1, [P.Env1Release]: 0 }, { [P.Env1Decay]: 9775.0104, [P.Env1Release]: 7.2188 });
    expect(formatReadout(P.Env1Decay, s)).toEqual({ text: '19745', unit: 'ms' });
    expect(formatReadout(P.Env1Release, s)).toEqual({ text: '9.8', unit: 'ms' });
  });

  it.each([
    [0.12, '2.00 Hz'],
    [0, '2.00 Hz'], // no tempo from the host: 120
    [0.09, '1.50 Hz'],
  ])('shows a synced rate as the division and its rate at tempo control %f', (tempo, unit) => {
    const s = snapshot({ [P.LFO1Rate]: 0.3, [P.LFO1SyncOn]: 1, [P.LFO1SyncDiv]: 8 / 21 }, {}, tempo);
    expect(formatReadout(P.LFO1Rate, s)).toEqual({ text: '1/4', unit });
  });

  it('reads the lower LFO2 rate through its own sync switch', () => {
    const s = snapshot(
      { [P.LowerLFO2Rate]: 0.5, [P.LowerLFO2SyncOn]: 1, [P.LowerLFO2SyncDiv]: 0, [P.LFO2SyncOn]: 0 },
      {},
      0.12,
    );
    expect(formatReadout(P.LowerLFO2Rate, s)).toEqual({ text: '8/1', unit: '0.06 Hz' });
    expect(formatReadout(P.LFO2Rate, snapshot({ [P.LFO2Rate]: 1 })).text).toBe('16.00');
  });
});

describe('typed values', () => {
  const entry = (text: string, mode: 'panel' | 'raw', index: number, inverted = false) =>
    parseValueEntry(text, mode, index, rangeOf(index), inverted);

  it.each([
    ['', 'raw', P.VCFCutoff, 'empty'],
    ['12abc', 'raw', P.VCFCutoff, 'invalid'],
    ['k', 'raw', P.VCFCutoff, 'invalid'],
    ['101', 'panel', P.VCFCutoff, 'invalid'],
    ['-5', 'panel', P.VCFCutoff, 'invalid'],
    ['5.5', 'panel', P.VCFCutoff, 'invalid'],
    ['50', 'panel', P.VCFCutoff, 0.5],
    ['100', 'panel', P.VCFCutoff, 1],
    ['40000', 'raw', P.VCFCutoff, 1],
    ['1', 'raw', P.VCFCutoff, 0],
    ['0.4', 'raw', P.VCFEnvAmount, 0.4], // shown normalized: the number is the normalized value
    ['7', 'raw', P.VCFEnvAmount, 1],
    ['-12', 'panel', P.MasterVolume, 'invalid'], // also parsed as raw only when raw is chosen
  ] as const)('%j in %s mode for parameter %i gives %s', (text, mode, index, expected) => {
    const result = entry(text, mode, index);
    if (typeof expected === 'number') expect(result).toBeCloseTo(expected, 9);
    else expect(result).toBe(expected);
  });

  it.each(['2.5k', '2.5 k', '2.5K', '2500'])('reads %j as 2500 Hz', (text) => {
    const x = entry(text, 'raw', P.VCFCutoff);
    expect(typeof x).toBe('number');
    expect(display(P.VCFCutoff, x as number)).toBeCloseTo(2500, 6);
  });

  it('takes only raw values for raw-only parameters', () => {
    const x = entry('6', 'panel', P.PatchVolume);
    expect(x).toBeCloseTo(0.75, 9);
    expect(entry('60', 'panel', P.SplitPoint)).toBeCloseTo((60 - 21) / 87, 9);
  });

  it('mirrors values for controls drawn inverted', () => {
    expect(entry('25', 'panel', P.VCFCutoff, true)).toBeCloseTo(0.75, 9);
    expect(entry('30000', 'raw', P.VCFCutoff, true)).toBeCloseTo(0, 9);
  });

  it.each([
    [P.VCFEnvAmount, '0-1'],
    [P.VCFCutoff, 'Hz'],
    [P.SplitPoint, '21-108'],
    [P.LFO2SyncOn, '0-1'],
    [P.VCO2FineTune, 'cents'],
  ])('hints the unit of parameter %i as %s', (index, hint) => {
    expect(unitHint(index, rangeOf(index))).toBe(hint);
  });
});
