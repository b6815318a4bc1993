// Typed values with the fake host: the field offers the current value in the mode shown, switching
// the mode converts it, confirming without typing changes nothing, and Enter confirms from anywhere
// in the dialog but its action buttons.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { ParamId as P } from '../../src/params/ParamId';
import { launchBrowser, type Posted, type TestPage } from './harness';
import { openEditor } from './initialPush';

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

interface Case {
  kind: string;
  id: string;
  index: number;
  value: number;
  /** The field in each mode for `value` (raw only: no panel text). */
  panel: string | null;
  raw: string;
  /** A typed raw number and the value it sets. */
  typed: [string, number];
}

// Each value lies between the points a shown text rounds to, so confirming the text would move it.
const kCases: Case[] = [
  {
    kind: 'cents',
    id: 'param:master-tune',
    index: P.MasterTune,
    value: 0.5,
    panel: '50',
    raw: '0.0',
    typed: ['25', 0.625],
  },
  {
    kind: 'Hz (a curve)',
    id: 'param:upper:vcf.cutoff',
    index: P.VCFCutoff,
    value: 0.503,
    panel: '50',
    raw: '564',
    typed: ['2.5k', 0.6712],
  },
  {
    kind: 'ms (shown through another curve)',
    id: 'param:upper:env-1.decay',
    index: P.Env1Decay,
    value: 0.251,
    panel: '25',
    raw: '35.6',
    typed: ['1000', 0.6057],
  },
  {
    kind: 'shown normalized',
    id: 'param:upper:vcf.env-amount',
    index: P.VCFEnvAmount,
    value: 0.304,
    panel: '30',
    raw: '0.30',
    typed: ['0.6', 0.6],
  },
  {
    kind: 'a key number, raw only',
    id: 'param:split-point',
    index: P.SplitPoint,
    value: 0.4,
    panel: null,
    raw: '56',
    typed: ['60', 0.4483],
  },
  {
    kind: 'inverted (UPPER / LOWER)',
    id: 'param:balance',
    index: P.Balance,
    value: 0.304,
    panel: '70',
    raw: '0.71',
    typed: ['0.2', 0.7898],
  },
];

/** The values the page set for `index` since `from`. */
async function setValues(p: TestPage, from: number, index: number): Promise<number[]> {
  return (await p.sent())
    .slice(from)
    .filter((m: Posted) => m.msg === 'SPVFUI' && m.paramIdx === index)
    .map((m) => Number(m.value));
}

describe('typed values', () => {
  it('offers the current value in each mode and changes nothing unless a value was typed', async () => {
    const p = await openEditor(browser);
    const { page } = p;
    const dialog = page.getByRole('dialog');
    const field = dialog.getByRole('textbox');
    await p.spvfd(P.KeyMode, 2 / 3); // Split-1: the split point and the balance apply
    for (const c of kCases) {
      await p.spvfd(c.index, c.value);
      const from = (await p.sent()).length;
      const open = async () => {
        await page.locator(`[data-control-id="${c.id}"]`).dblclick();
        await dialog.waitFor();
      };
      const modes = c.panel === null ? (['raw'] as const) : (['raw', 'panel', 'raw'] as const);
      await open();
      for (const mode of modes) {
        if (c.panel !== null) await dialog.getByTestId(`entry-mode-${mode}`).click();
        const want = mode === 'panel' ? c.panel : c.raw;
        expect(await field.inputValue(), `${c.kind}, ${mode}`).toBe(want);
        // Enter on the mode switch (or, without one, in the field) confirms the untouched text.
        await page.keyboard.press('Enter');
        await dialog.waitFor({ state: 'detached' });
        await open();
        expect(await field.inputValue(), `${c.kind}, ${mode}, opened again`).toBe(want);
      }
      await dialog.getByRole('button', { name: 'OK' }).click();
      await dialog.waitFor({ state: 'detached' });
      expect(await setValues(p, from, c.index), c.kind).toEqual([]);

      // A typed number is taken in the mode shown.
      await open();
      await field.fill(c.typed[0]);
      await page.keyboard.press('Enter');
      await dialog.waitFor({ state: 'detached' });
      const set = await setValues(p, from, c.index);
      expect(set, c.kind).toHaveLength(1);
      expect(set[0], c.kind).toBeCloseTo(c.typed[1], 3);
    }
    expect(p.errors).toEqual([]);
    await p.close();
  });
});
