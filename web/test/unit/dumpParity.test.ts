// The page's display curves and knob layout against the files the plug-in writes
// (CV9_DUMP_CURVES_PATH and CV9_DUMP_FX_LAYOUT_PATH of the standalone program).

import { existsSync, readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { kDisplayCurves, kDisplayCurveSources, type DisplayCurveName } from '../../src/params/displayCurves';
import { kFxKnobLayout } from '../../src/params/fxKnobLayout';

const curvesPath = process.env.CV9_PAGE_CURVES_FIXTURE ?? '';
const layoutPath = process.env.CV9_PAGE_FX_LAYOUT_FIXTURE ?? '';
const haveCurves = curvesPath !== '' && existsSync(curvesPath);
const haveLayout = layoutPath !== '' && existsSync(layoutPath);

// A developer's plain `npm test` may skip them; CI never does.
const inCi = process.env.CI === 'true';
if (!haveCurves) console.warn('dumpParity: CV9_PAGE_CURVES_FIXTURE not set or missing; curve parity skipped');
if (!haveLayout) console.warn('dumpParity: CV9_PAGE_FX_LAYOUT_FIXTURE not set or missing; layout parity skipped');

describe('parity with the plug-in dumps', () => {
  it.runIf(inCi)('has both dump files in CI', () => {
    expect({ curves: haveCurves, layout: haveLayout }).toEqual({ curves: true, layout: true });
  });

  it.skipIf(!haveCurves)('display curves equal the plug-in curves at 21 points', () => {
    const dump = JSON.parse(readFileSync(curvesPath, 'utf8')) as { params: { id: number; real: number[] }[] };
    const byId = new Map(dump.params.map((p) => [p.id, p.real]));
    for (const [name, id] of Object.entries(kDisplayCurveSources)) {
      const real = byId.get(id)!;
      expect(real, name).toHaveLength(21);
      kDisplayCurves[name as DisplayCurveName].forEach((v, k) => {
        // The page keeps 12 significant digits.
        expect(Math.abs(v - real[k]), `${name}[${k}]`).toBeLessThanOrEqual(1e-10 * Math.max(1, Math.abs(real[k])));
      });
    }
  });

  it.skipIf(!haveLayout)('knob layout equals the plug-in layout', () => {
    const dump = JSON.parse(readFileSync(layoutPath, 'utf8'));
    const page = {
      layouts: kFxKnobLayout.map((row) => ({
        knobs: row.knobs.map((k) =>
          k.visibleWhen ? { offset: k.offset, visibleWhen: k.visibleWhen } : { offset: k.offset },
        ),
        type: row.type,
      })),
      numTypes: kFxKnobLayout.length,
    };
    expect(page).toEqual(dump);
  });
});
