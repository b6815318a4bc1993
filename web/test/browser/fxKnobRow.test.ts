// The effect knob row in the bottom bar at the smallest and the default window, in both languages:
// for every effect type, with every knob at a sweep of values (so that each choice shows its longest
// option), no two legends, rings or readouts overlap and none leaves the effect area.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { EditorSizeLimits as L } from '../../src/bridge/msgTags';
import { kFxKnobLayout } from '../../src/params/fxKnobLayout';
import { slotTypeIndex, slotValueIndex } from '../../src/params/ParamId';
import { launchBrowser, settle } from './harness';
import { openEditor } from './initialPush';

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

const kSizes: [number, number][] = [
  [L.minWidth, L.minHeight],
  [L.defaultWidth, L.defaultHeight],
];
/** Every knob of the slot at k / 12: each option of a choice of up to 12 shows at one of them. */
const kSteps = 12;

describe('effect knob row', () => {
  for (const lang of ['en', 'ja']) {
    it(`keeps legends, rings and readouts apart and inside the effect area (${lang})`, async () => {
      const p = await openEditor(
        browser,
        { width: kSizes[0][0], height: kSizes[0][1], lang: lang === 'ja' ? 'ja-JP' : 'en-US' },
        { prefs: { lang } },
      );
      const problems: string[] = [];
      for (const [width, height] of kSizes) {
        await p.page.setViewportSize({ width, height });
        await settle(p.page);
        for (const row of kFxKnobLayout.filter((r) => r.knobs.length > 0)) {
          const found = await p.page.evaluate(
            async ({ typeIndex, type, valueIndex, steps }) => {
              const w = window as unknown as { SPVFD: (i: number, v: number) => void };
              const frame = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
              const out: string[] = [];
              w.SPVFD(typeIndex, type / 15);
              for (let k = 0; k <= steps; k++) {
                for (let v = 0; v < 8; v++) w.SPVFD(valueIndex + v, k / steps);
                await frame();
                const area = document.querySelector('[data-testid="fx-knobs"]')!.getBoundingClientRect();
                // A text's own width (not its block's), over the height of its lines (the glyphs'
                // boxes reach above the line a little).
                const textBox = (el: Element | null) => {
                  if (!el) return null;
                  const range = document.createRange();
                  range.selectNodeContents(el);
                  const r = range.getBoundingClientRect();
                  const lines = el.getBoundingClientRect();
                  return r.width > 0 ? new DOMRect(r.left, lines.top, r.width, lines.height) : null;
                };
                const boxes: { what: string; r: DOMRect; knob: number }[] = [];
                const knobs = [...document.querySelectorAll('[data-testid="fx-knobs"] .knob')];
                for (const [n, knob] of knobs.entries()) {
                  const name = knob.querySelector('[role="slider"]')?.getAttribute('aria-label') ?? '?';
                  const label = textBox(knob.querySelector('.control-label'));
                  const readout = textBox(knob.querySelector('.control-readout'));
                  const ring = knob.querySelector('.knob-dial')!.getBoundingClientRect();
                  if (label) boxes.push({ what: `legend of ${name}`, r: label, knob: n });
                  boxes.push({ what: `ring of ${name}`, r: ring, knob: n });
                  if (readout)
                    boxes.push({
                      what: `readout "${knob.querySelector('.control-readout')!.textContent}" of ${name}`,
                      r: readout,
                      knob: n,
                    });
                }
                const tol = 0.5;
                for (const { what, r } of boxes)
                  if (
                    r.left < area.left - tol ||
                    r.right > area.right + tol ||
                    r.top < area.top - tol ||
                    r.bottom > area.bottom + tol
                  )
                    out.push(`${what} leaves the area at ${k}/${steps}`);
                // A legend or readout wider than its column reads as its neighbour's.
                for (const { what, r, knob } of boxes) {
                  const col = knobs[knob].getBoundingClientRect();
                  if (!what.startsWith('ring') && (r.left < col.left - tol || r.right > col.right + tol))
                    out.push(`${what} is wider than its column at ${k}/${steps}`);
                }
                for (let i = 0; i < boxes.length; i++)
                  for (let j = i + 1; j < boxes.length; j++) {
                    // A knob's own legend, ring and readout are stacked in its column.
                    if (boxes[i].knob === boxes[j].knob) continue;
                    const a = boxes[i].r;
                    const b = boxes[j].r;
                    const x = Math.min(a.right, b.right) - Math.max(a.left, b.left);
                    const y = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
                    if (x > tol && y > tol)
                      out.push(`${boxes[i].what} / ${boxes[j].what} by ${x.toFixed(1)} px at ${k}/${steps}`);
                  }
              }
              return out;
            },
            { typeIndex: slotTypeIndex(0), type: row.type, valueIndex: slotValueIndex(0, 0), steps: kSteps },
          );
          // One line per fault and type, not one per value of the sweep.
          const seen = new Set<string>();
          for (const f of found) {
            const key = f.replace(/ (by [\d.]+ px )?at \d+\/\d+$/, '');
            if (seen.has(key)) continue;
            seen.add(key);
            problems.push(`${width} x ${height} ${row.title}: ${f}`);
          }
        }
      }
      expect(problems).toEqual([]);
      expect(p.errors).toEqual([]);
      await p.close();
    });
  }
});
