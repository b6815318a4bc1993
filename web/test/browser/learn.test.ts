// MIDI learn and the port menu with the fake host: markers and their targets, the CC editor, the
// toolbar with the knob mode, and the hardware port choice.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { EditorSizeLimits as L } from '../../src/bridge/msgTags';
import { launchBrowser, settle, type TestPage } from './harness';
import { openEditor, Tag } from './initialPush';

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

const learnRequests = async (p: TestPage) => (await p.samfui(Tag.MidiLearnRequest)).map((m) => JSON.parse(m.text));

describe('MIDI learn', () => {
  it('marks every control, selects and assigns targets, and leaves with CLOSE', async () => {
    const p = await openEditor(browser);
    const { page } = p;
    await p.samfd(
      Tag.MidiLearnState,
      JSON.stringify({ active: false, selectedParamIdx: null, assignments: { 29: 74, 10001: 21 } }),
    );
    await p.spvfd(117, 4 / 15); // slot 1 holds a Delay ...
    await p.spvfd(118, 1); // ... in Free mode

    await page.getByTestId('cc-learn-button').click();
    expect(await learnRequests(p)).toEqual([{ op: 'setActive', active: true }]);
    await page.getByTestId('midi-learn-toolbar').waitFor();
    const marker = (id: string) => page.locator(`[data-testid="learn-marker"][data-for="${id}"]`);
    await marker('param:upper:vcf.cutoff').waitFor();
    expect(await marker('param:upper:vcf.cutoff').textContent()).toContain('74');
    expect(await marker('action:patch-next').textContent()).toContain('21');
    expect(await marker('param:upper:vcf.resonance').textContent()).toBe('—');
    expect(await marker('effect:slot0:p2').getAttribute('data-learn-target')).toBe('119');
    expect(await marker('param:lower:vcf.cutoff').count()).toBe(0); // not on screen
    // The marker covers its control's box, and no more.
    const box = (await marker('param:upper:vcf.cutoff').boundingBox())!;
    const control = (await page.locator('[data-control-id="param:upper:vcf.cutoff"]').boundingBox())!;
    expect(box.x).toBeCloseTo(control.x, 0);
    expect(box.width).toBeCloseTo(control.width, 0);

    // Select a target; typing 130 in the CC editor assigns 119.
    await marker('param:upper:vcf.resonance').click();
    const editor = page.getByTestId('cc-editor');
    await editor.waitFor();
    expect(await marker('param:upper:vcf.resonance').textContent()).toBe('?');
    await editor.locator('.cc-input').fill('130');
    await editor.locator('.cc-input').press('Enter');
    await editor.waitFor({ state: 'detached' });
    expect((await learnRequests(p)).slice(1)).toEqual([
      { op: 'selectTarget', paramIdx: 30 },
      { op: 'assign', paramIdx: 30, cc: 119 },
    ]);
    expect(await marker('param:upper:vcf.resonance').textContent()).toContain('119');

    // The red cross clears; a control that is not displayed loses its marker.
    await marker('param:upper:vcf.cutoff').getByRole('button', { name: 'Clear CC assignment' }).click();
    expect((await learnRequests(p)).at(-1)).toEqual({ op: 'clearTarget', paramIdx: 29 });
    await page.evaluate(() => {
      (document.querySelector('[data-flow-id="upper:hpf"]') as HTMLElement).style.display = 'none';
    });
    await page.setViewportSize({ width: 1180, height: 761 });
    await settle(page);
    await page.waitForFunction(() => !document.querySelector('[data-for="param:upper:hpf.cutoff"]'));

    // The knob mode menu writes the preference.
    await page.getByTestId('knob-mode-button').click();
    expect(await page.getByRole('menuitem').allTextContents()).toEqual([
      expect.stringContaining('Jump'),
      expect.stringContaining('Pickup'),
      expect.stringContaining('Scaling'),
    ]);
    await page.getByRole('menuitem', { name: /Pickup/ }).click();
    expect(JSON.parse((await p.samfui(Tag.UIPrefs)).at(-1)!.text).knobMode).toBe('pickup');

    await page.getByRole('button', { name: 'CLOSE', exact: true }).click();
    expect((await learnRequests(p)).at(-1)).toEqual({ op: 'setActive', active: false });
    expect(await page.getByTestId('learn-marker').count()).toBe(0);
    expect(p.errors).toEqual([]);
    await p.close();
  });

  // Where the controls stand, by identity, rounded to the half pixel.
  const controlBoxes = (p: TestPage) =>
    p.page.evaluate(() =>
      Object.fromEntries(
        [...document.querySelectorAll('[data-control-id]')].map((el) => {
          const r = el.getBoundingClientRect();
          return [
            el.getAttribute('data-control-id'),
            [r.left, r.top, r.width, r.height].map((v) => Math.round(v * 2) / 2),
          ];
        }),
      ),
    );

  for (const lang of ['en', 'ja'])
    it(`keeps every marker to its own control and moves no control (${lang})`, async () => {
      const p = await openEditor(
        browser,
        { width: L.minWidth, height: L.minHeight, lang: lang === 'ja' ? 'ja-JP' : 'en-US' },
        { prefs: { lang } },
      );
      const { page } = p;
      // Eight effect knobs and a few assignments, so that markers carry their clear buttons.
      await p.samfd(
        Tag.MidiLearnState,
        JSON.stringify({
          active: false,
          selectedParamIdx: null,
          assignments: { 29: 74, 30: 71, 117: 20, 122: 21, 10001: 21 },
        }),
      );
      await p.spvfd(117, 11 / 15);
      const problems: string[] = [];
      for (const [width, height] of [
        [L.minWidth, L.minHeight],
        [L.defaultWidth, L.defaultHeight],
      ]) {
        await page.setViewportSize({ width, height });
        await settle(page);
        const before = await controlBoxes(p);
        await page.getByTestId('cc-learn-button').click();
        await page.getByTestId('midi-learn-toolbar').waitFor();
        await page.locator('[data-testid="learn-marker"][data-for="param:upper:vcf.cutoff"]').waitFor();
        await settle(page);
        const after = await controlBoxes(p);
        // (The chain's own buttons give way to the learn toolbar; every other control stays.)
        for (const [id, box] of Object.entries(before))
          if (after[id] && JSON.stringify(after[id]) !== JSON.stringify(box))
            problems.push(
              `${width} x ${height}: learn mode moves ${id} from ${JSON.stringify(box)} to ${JSON.stringify(after[id])}`,
            );
        // The centre and the four corners (1.5 px in) of every marker reach that marker.
        const misses = await page.evaluate(() => {
          const out: string[] = [];
          const markers = [...document.querySelectorAll('[data-testid="learn-marker"]')];
          for (const m of markers) {
            const r = m.getBoundingClientRect();
            const inset = 1.5;
            const points = [
              [r.left + r.width / 2, r.top + r.height / 2],
              [r.left + inset, r.top + inset],
              [r.right - inset, r.top + inset],
              [r.left + inset, r.bottom - inset],
              [r.right - inset, r.bottom - inset],
            ];
            for (const [x, y] of points) {
              const hit = document.elementFromPoint(x, y)?.closest('[data-testid="learn-marker"]');
              if (hit !== m)
                out.push(
                  `${m.getAttribute('data-for')} at ${x.toFixed(1)},${y.toFixed(1)} hits ${hit?.getAttribute('data-for') ?? document.elementFromPoint(x, y)?.className ?? 'nothing'}`,
                );
            }
          }
          return markers.length > 50 ? out : ['too few markers'];
        });
        problems.push(...misses.map((m) => `${width} x ${height}: ${m}`));
        await page.getByRole('button', { name: 'CLOSE', exact: true }).click();
        await page.getByTestId('learn-marker').first().waitFor({ state: 'detached' });
      }
      expect(problems).toEqual([]);
      expect(p.errors).toEqual([]);
      await p.close();
    });

  it('chooses the hardware ports after refreshing them', async () => {
    const p = await openEditor(browser);
    const { page } = p;
    await p.samfd(
      Tag.MidiPortList,
      JSON.stringify({ inputs: ['MKS-80 In', 'Keyboard'], outputs: [], selectedIn: '', selectedOut: '' }),
    );
    await page.getByTestId('midi-port-button').click();
    expect(await p.samfui(Tag.MidiPortRefresh)).toHaveLength(1);
    await page.getByRole('menuitem', { name: /^Out/ }).click();
    expect(await page.getByRole('menuitem').allTextContents()).toContain('No MIDI devices found');
    await page.keyboard.press('Escape');
    await page.getByRole('menuitem', { name: /^In/ }).click();
    await page.getByRole('menuitem', { name: 'MKS-80 In' }).click();
    expect((await p.samfui(Tag.MidiPortSelect)).map((m) => JSON.parse(m.text))).toEqual([
      { direction: 'in', name: 'MKS-80 In' },
    ]);
    expect(await page.getByRole('menu').count()).toBe(0);
    expect(p.errors).toEqual([]);
    await p.close();
  });
});
