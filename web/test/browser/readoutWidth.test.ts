// Readouts that change width while a value moves leave the panels where they are: every module and
// control keeps its place and size over each parameter's whole range.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { ParamId as P } from '../../src/params/ParamId';
import { launchBrowser } from './harness';
import { openEditor } from './initialPush';

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

// Readouts of every length: ms to five digits, kHz, signed cents, divisions of a synced rate.
const kSwept = [
  P.Env1Attack,
  P.Env1Release,
  P.Env2Decay,
  P.VCFCutoff,
  P.HPFCutoff,
  P.VCO2FineTune,
  P.PortamentoTime,
  P.LFO1Rate,
  P.LFO1Delay,
  P.MasterTune,
  P.MasterVolume,
  P.LFO2Rate,
  P.BendRange,
  P.VCOModEnv1Amount,
];

describe('readout widths', () => {
  it('keep every module and control in place (910 x 650, where panels are tightest)', async () => {
    const p = await openEditor(browser, { width: 910, height: 650 });
    // Each parameter over its range inside the page (one round trip per parameter).
    const moved = await p.page.evaluate(async (indexes) => {
      const set = (window as unknown as { SPVFD: (i: number, v: number) => void }).SPVFD;
      // React commits a store change in a task of its own; reading the boxes then lays the page out.
      const frame = () => new Promise((done) => setTimeout(done, 0));
      const boxes = () =>
        [...document.querySelectorAll('.module, .control')].map((e) => {
          const r = e.getBoundingClientRect();
          return [r.left, r.width];
        });
      // A text and the character unit may round apart by a small fraction of a pixel.
      const same = (a: number[], b: number[]) => Math.abs(a[0] - b[0]) < 0.25 && Math.abs(a[1] - b[1]) < 0.25;
      const found: string[] = [];
      for (const index of indexes) {
        const start = boxes();
        for (let step = 0; step <= 40; step++) {
          set(index, step / 40);
          await frame();
          const now = boxes();
          const first = now.findIndex((b, i) => !same(b, start[i]));
          if (first >= 0) {
            found.push(`parameter ${index} at ${step / 40}: box ${first} ${start[first]} -> ${now[first]}`);
            break;
          }
        }
      }
      return found;
    }, kSwept);
    expect(moved).toEqual([]);
    expect(p.errors).toEqual([]);
    await p.close();
  });
});
