// The controls' arithmetic: drag travel and its 3 px start, wheel notches, clicks, the disabled
// rules, the envelope geometry and handles, the bend spring, and the per-frame sending of a drag.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { bendMessage } from '../../src/bridge/wheels';
import { bendSpringPosition, kBendSpringMs } from '../../src/controls/bendSpring';
import {
  ClickTimer,
  defaultNormalized,
  DragTracker,
  dragChange,
  kKnobTravelPx,
  WheelNotches,
  wheelStep,
} from '../../src/controls/controlMath';
import { envelopeShape, handleChanges } from '../../src/controls/envelopeGeometry';
import { knobArcs } from '../../src/controls/knobGeometry';
import { beginEdit, editValue, endEdit } from '../../src/controls/paramEdit';
import { isDisabledBySetting } from '../../src/editor/disabledRules';
import { ParamId as P } from '../../src/params/ParamId';
import { useParamStore } from '../../src/stores/paramStore';
import { makeParamList } from '../fixtures/paramList';
import { installFakeHost } from './fakeHost';

describe('drag and wheel', () => {
  it('moves half the range for 100 px up, a tenth with a modifier, nothing inside 3 px', () => {
    expect(dragChange(-100, kKnobTravelPx, false)).toBeCloseTo(0.5, 12);
    expect(dragChange(-100, kKnobTravelPx, true)).toBeCloseTo(0.1, 12);
    expect(dragChange(50, kKnobTravelPx, false)).toBeCloseTo(-0.25, 12);
    const drag = new DragTracker(10, 10);
    expect(drag.move(12, 11)).toBe(0); // 2.2 px: still a click
    expect(drag.hasMoved).toBe(false);
    expect(drag.move(10, 14)).toBe(4); // out of the circle: the whole movement counts
    expect(drag.move(10, 4)).toBe(-10);
    expect(drag.hasMoved).toBe(true);
  });

  it('steps once per mouse-wheel event and once per 100 px of small deltas', () => {
    const w = new WheelNotches();
    expect([w.take(-100, 0), w.take(120, 0), w.take(3, 1)]).toEqual([1, -1, -1]);
    const touch = [30, 30, 30, 30, -10].map((d) => w.take(d, 0));
    expect(touch).toEqual([0, 0, 0, -1, 0]);
  });

  it.each([
    [P.MasterVolume, false, 1 / 30], // 1 dB over -30..0
    [P.MasterVolume, true, 0.1 / 30],
    [P.LFO1SyncDiv, false, 1 / 21],
    [P.VCFCutoff, false, 0.02], // no wheel step of its own
    [P.VCFCutoff, true, 0.004],
  ])('wheel step of %i (fine %s) is %f', (index, fine, step) => {
    const meta = makeParamList()[index];
    expect(wheelStep(index, meta, fine)).toBeCloseTo(step, 12);
  });

  it('tells a double click within 350 ms and 6 px, and a reset goes to the mapped default', () => {
    const c = new ClickTimer();
    expect(c.click(0, 0, 0)).toBe(false);
    expect(c.click(350, 4, 4)).toBe(true);
    expect(c.click(400, 0, 0)).toBe(false);
    expect(c.click(751, 0, 0)).toBe(false); // too late: starts a new pair
    expect(c.click(800, 7, 0)).toBe(false); // too far
    const cutoff = makeParamList()[P.VCFCutoff];
    expect(defaultNormalized(P.VCFCutoff, { ...cutoff, default: 548.75 })).toBeCloseTo(0.5, 9);
    expect(defaultNormalized(P.MasterTune, makeParamList()[P.MasterTune])).toBe(0.5);
  });

  it('draws the ring from the lower left, a bipolar arc from the top, none at its centre', () => {
    expect(knobArcs(0, false).value).toBeNull();
    expect(knobArcs(1, false).value).toMatch(/^M/);
    expect(knobArcs(0.50005, true).value).toBeNull();
    expect(knobArcs(0.6, true).value!.startsWith('M20.000 3.000')).toBe(true);
    const [, , x2, y2] = knobArcs(0, false).pointer; // lower left
    expect(x2).toBeLessThan(20);
    expect(y2).toBeGreaterThan(20);
  });
});

describe('disabled rules', () => {
  const values = (entries: [number, number][]) => Object.fromEntries(entries);
  it.each([
    [P.UnisonDetune, 'upper', [[P.AssignMode, 0]], true], // Solo
    [P.UnisonDetune, 'upper', [[P.AssignMode, 0.75]], true], // Poly-1
    [P.UnisonDetune, 'upper', [[P.AssignMode, 1]], false], // Poly-2
    [P.UnisonDetune, 'lower', [[P.LowerAssignMode, 0.75]], true], // the lower tone's own assign mode
    [P.UnisonDetune, 'lower', [[P.AssignMode, 0.75]], true], // lower at 0 = Solo
    [P.SplitPoint, 'upper', [[P.KeyMode, 1 / 3]], true], // Split-2
    [P.SplitPoint, 'upper', [[P.KeyMode, 2 / 3]], false], // Split-1
    [P.Balance, 'upper', [[P.KeyMode, 0]], true], // Whole
    [P.Balance, 'upper', [[P.KeyMode, 1]], false], // Dual
    [P.LFO2Rate, 'upper', [[P.LFO2Mode, 1]], true], // VCF
    [P.LFO2Rate, 'lower', [[P.LFO2Mode, 1]], false], // the lower selection is VCO
    [P.VCFCutoff, 'upper', [], false],
  ] as const)('%i on the %s side with %j: disabled %s', (param, side, entries, disabled) => {
    expect(isDisabledBySetting(param, side, values(entries as unknown as [number, number][]))).toBe(disabled);
  });
});

describe('envelope graph', () => {
  it('splits the width inside 5 px in sevenths and draws the sustain level', () => {
    // 75 x 45: usable 65 x 35, a seventh is 65/7.
    const s = envelopeShape({ attack: 1, decay: 0.5, sustain: 0.25, release: 1 }, 75, 45);
    const seventh = 65 / 7;
    expect(s.points[0]).toEqual([5, 40]);
    expect(s.handles.attack[0]).toBeCloseTo(5 + 2 * seventh, 9);
    expect(s.handles.attack[1]).toBe(5);
    expect(s.handles.decay[0]).toBeCloseTo(5 + 3 * seventh, 9);
    expect(s.handles.decay[1]).toBeCloseTo(5 + 0.75 * 35, 9);
    expect(s.points[3][0]).toBeCloseTo(5 + 4 * seventh, 9);
    expect(s.handles.release).toEqual([expect.closeTo(5 + 6 * seventh, 9), 40]);
  });

  it('moves time by travel over 2/7 V and the sustain by travel over the plot height', () => {
    const seg = (2 / 7) * 65;
    expect(handleChanges('attack', seg / 2, 10, 75, 45)).toEqual({ attack: 0.5 });
    expect(handleChanges('decay', -seg, -17.5, 75, 45)).toEqual({ decay: -1, sustain: 0.5 });
    expect(handleChanges('release', seg, 0, 75, 45)).toEqual({ release: 1 });
  });
});

describe('bend spring', () => {
  it('eases out from the release point and ends at the centre, sent as 8192', () => {
    const frames = [0, 16, 33, 50, 66, 83, 100, 116, 133, 150].map((t) => bendSpringPosition(1, t));
    expect(frames[0]).toBe(1);
    for (let i = 1; i < frames.length; i++) expect(frames[i]).toBeLessThanOrEqual(frames[i - 1]);
    expect(bendSpringPosition(1, kBendSpringMs / 2)).toBeCloseTo(1 - 0.5 * (1 - 0.125), 12);
    expect(frames.at(-1)).toBe(0.5);
    expect(bendMessage(frames.at(-1)!)).toEqual([224, 0, 64]);
  });
});

describe('sending during a drag', () => {
  let host: ReturnType<typeof installFakeHost>;
  beforeEach(() => {
    vi.useFakeTimers();
    host = installFakeHost();
    useParamStore.getState().registerParams(makeParamList());
  });
  afterEach(() => {
    host.remove();
    vi.useRealTimers();
  });

  it('sends the latest value once per frame and the last one before the end', () => {
    beginEdit(P.VCFCutoff);
    editValue(P.VCFCutoff, 0.1);
    editValue(P.VCFCutoff, 0.2);
    editValue(P.VCFCutoff, 0.3);
    vi.advanceTimersByTime(16);
    editValue(P.VCFCutoff, 0.4);
    endEdit(P.VCFCutoff);
    vi.advanceTimersByTime(50);
    expect(host.sent.map((m) => `${m.msg}:${m.value ?? ''}`)).toEqual([
      'BPCFUI:',
      'SPVFUI:0.3',
      'SPVFUI:0.4',
      'EPCFUI:',
    ]);
  });
});
