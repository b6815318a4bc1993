// The signal-flow overlay with the fake host: the edges a hovered module draws under the tone's
// values, the dimming around a hovered control, none while a hint is open, the switch, and lines and
// labels that leave what a user reads and grabs uncovered.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { ParamId as P } from '../../src/params/ParamId';
import { launchBrowser, settle, type TestPage } from './harness';
import { openEditor } from './initialPush';

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

const edges = (p: TestPage) =>
  p.page.$$eval('[data-testid="flow-overlay"] [data-edge]', (els) =>
    els.map((e) => e.getAttribute('data-edge')!).sort(),
  );
/** What the overlay must never cover: module titles, control labels, choice names, readouts, fader caps. */
const kCovered = '.module-title > span, .control-label, .choice, .readout, .fader-thumb';

/** Overlay lines, arrow heads and labels that cross one of those elements, as readable lines. */
const coveredTexts = (p: TestPage) =>
  p.page.evaluate((selector) => {
    const found: string[] = [];
    const texts = [...document.querySelectorAll(selector)]
      .map((e) => ({ e, r: e.getBoundingClientRect() }))
      .filter(({ r }) => r.width > 0 && r.height > 0);
    const what = (e: Element) => `${e.className} "${e.textContent}"`;
    const svg = document.querySelector('[data-testid="flow-overlay"]')!.getBoundingClientRect();
    // Whether the segment crosses the rectangle (Liang-Barsky).
    const crosses = (x1: number, y1: number, x2: number, y2: number, r: DOMRect) => {
      let t0 = 0;
      let t1 = 1;
      const sides: [number, number][] = [
        [x1 - x2, x1 - r.left],
        [x2 - x1, r.right - x1],
        [y1 - y2, y1 - r.top],
        [y2 - y1, r.bottom - y1],
      ];
      for (const [d, q] of sides) {
        if (d === 0) {
          if (q < 0) return false;
        } else if (d < 0) t0 = Math.max(t0, q / d);
        else t1 = Math.min(t1, q / d);
      }
      return t0 < t1;
    };
    for (const path of document.querySelectorAll('[data-testid="flow-overlay"] [data-edge] path')) {
      const edge = path.parentElement!.getAttribute('data-edge');
      const n = (path.getAttribute('d') ?? '').match(/-?[\d.]+(e-?\d+)?/g)!.map(Number);
      for (let i = 0; i + 3 < n.length; i += 4)
        for (const { e, r } of texts)
          if (crosses(svg.left + n[i], svg.top + n[i + 1], svg.left + n[i + 2], svg.top + n[i + 3], r))
            found.push(`line ${edge} over ${what(e)}`);
      // The arrow head: 14 px back along the last part from its end, 7 px either side.
      if (path.getAttribute('marker-end') && n.length >= 4) {
        const [x1, y1, x2, y2] = n.slice(-4);
        const len = Math.hypot(x2 - x1, y2 - y1) || 1;
        const [ux, uy] = [(x2 - x1) / len, (y2 - y1) / len];
        for (const side of [-7, 0, 7])
          for (const { e, r } of texts)
            if (
              crosses(
                svg.left + x2 - ux * 14 - uy * side,
                svg.top + y2 - uy * 14 + ux * side,
                svg.left + x2 - uy * side,
                svg.top + y2 + ux * side,
                r,
              )
            )
              found.push(`arrow ${edge} over ${what(e)}`);
      }
    }
    for (const label of document.querySelectorAll('[data-testid="flow-overlay"] text')) {
      const b = label.getBoundingClientRect();
      for (const { e, r } of texts)
        if (b.left < r.right && r.left < b.right && b.top < r.bottom && r.top < b.bottom)
          found.push(`label "${label.textContent}" over ${what(e)}`);
    }
    return [...new Set(found)];
  }, kCovered);

const opacity = (p: TestPage, flowId: string) =>
  p.page.$eval(`[data-flow-id="${flowId}"]`, (e) => getComputedStyle(e).opacity);

describe('signal-flow overlay', () => {
  it('draws the hovered module edges that carry signal, with arrow heads', async () => {
    const p = await openEditor(browser);
    await p.page.locator('[data-flow-id="upper:vcf"] .module-title').hover();
    await expect
      .poll(() => edges(p))
      .toEqual([
        'upper:env-1->upper:vcf',
        'upper:glide->upper:vcf',
        'upper:hpf->upper:vcf',
        'upper:lfo-1->upper:vcf',
        'upper:vcf->upper:vca',
      ]);
    const hpf = p.page.locator('[data-edge="upper:hpf->upper:vcf"]');
    expect(await hpf.getAttribute('data-edge-type')).toBe('audio');
    expect(await hpf.locator('path').getAttribute('marker-end')).toBe('url(#flow-arrow-audio)');
    expect(await p.page.locator('[data-edge="upper:env-1->upper:vcf"] text').textContent()).toBe(
      'VCF env select = ENV-1',
    );

    await p.spvfd(P.VCFEnvSelect, 1);
    await expect.poll(() => edges(p)).toContain('upper:env-2->upper:vcf');
    expect(await edges(p)).not.toContain('upper:env-1->upper:vcf');

    await p.page.locator('[data-flow-id="upper:vco-2"] .module-title').hover();
    await p.spvfd(P.VCOSync, 0.5);
    await expect.poll(() => edges(p)).toContain('upper:vco-1->upper:vco-2');
    expect(await p.page.locator('[data-edge="upper:vco-1->upper:vco-2"]').getAttribute('data-edge-type')).toBe('sync');

    await p.page.locator('[data-testid="fx-slot"][data-slot="0"]').hover();
    await expect.poll(() => edges(p)).toEqual(['upper:vca->fx:slot0']);
    expect(p.errors).toEqual([]);
    await p.close();
  });

  it('dims all but the neighbours around a hovered control, nothing while a hint is open, nothing when off', async () => {
    const p = await openEditor(browser);
    await p.spvfd(P.VCFEnvSelect, 1);
    await p.page.locator('[data-control-id="param:upper:vcf.cutoff"]').hover();
    await expect.poll(() => opacity(p, 'upper:mixer')).toBe('0.35');
    for (const lit of ['upper:vcf', 'upper:hpf', 'upper:env-2', 'upper:lfo-1', 'upper:glide', 'upper:vca'])
      expect(await opacity(p, lit), lit).toBe('1');
    for (const dim of ['upper:env-1', 'upper:vco-1', 'patch:master']) expect(await opacity(p, dim), dim).toBe('0.35');

    // The pointer stays on the control while a hint opens.
    await p.page.evaluate(() =>
      (document.querySelector('[data-flow-id="upper:vcf"] .hint-label') as HTMLElement).click(),
    );
    await p.page.getByTestId('hint-popover').waitFor();
    await expect.poll(() => opacity(p, 'upper:mixer')).toBe('1');
    // The popover keeps the pointer off the page; a control reached anyway (by a stray event) dims nothing.
    await p.page.evaluate(() =>
      document
        .querySelector('[data-control-id="param:upper:vcf.cutoff"]')!
        .dispatchEvent(new PointerEvent('pointerover', { bubbles: true })),
    );
    await p.page.waitForTimeout(300);
    expect(await opacity(p, 'upper:mixer')).toBe('1');
    await p.page.keyboard.press('Escape');
    await p.page.getByTestId('hint-popover').waitFor({ state: 'detached' });

    await p.page.getByTestId('flow-toggle').click();
    expect(await p.page.getByTestId('flow-toggle').getAttribute('aria-pressed')).toBe('false');
    await p.page.locator('[data-control-id="param:upper:vcf.cutoff"]').hover();
    await p.page.locator('[data-flow-id="upper:vcf"] .module-title').hover();
    expect(await p.page.getByTestId('flow-overlay').count()).toBe(0);
    expect(await opacity(p, 'upper:mixer')).toBe('1');
    expect(p.errors).toEqual([]);
    await p.close();
  });

  // Every module hovered in turn, with the values at their defaults and then with every conditional
  // edge that can hold at once switched on.
  for (const [width, height] of [
    [910, 650],
    [1180, 760],
  ])
    it(`keeps lines and labels off titles, choices, readouts and fader caps of every module at ${width} x ${height}`, async () => {
      const p = await openEditor(browser, { width, height });
      const { page } = p;
      const problems: string[] = [];
      let drawn = 0;
      for (const values of [
        [],
        [
          [P.VCOSync, 1],
          [P.VCFEnvSelect, 1],
          [P.PWMSource, 1],
          [P.LFO2Mode, 1],
          [P.Env1DynamicsOn, 1],
          [P.Env2DynamicsOn, 1],
        ],
      ]) {
        for (const [index, value] of values) await p.spvfd(index, value);
        const ids = await page.$$eval('[data-flow-id]', (els) =>
          els.filter((e) => e.getBoundingClientRect().width > 0).map((e) => e.getAttribute('data-flow-id')!),
        );
        expect(ids.length).toBeGreaterThan(15);
        for (const id of ids) {
          const module = page.locator(`[data-flow-id="${id}"]`);
          const title = module.locator('.module-title > span');
          await ((await title.count()) > 0 ? title.first() : module).hover();
          await settle(page);
          drawn += await page.locator('[data-testid="flow-overlay"] [data-edge] path').count();
          problems.push(...(await coveredTexts(p)).map((s) => `${id}: ${s}`));
        }
      }
      expect(drawn).toBeGreaterThan(40);
      expect(problems).toEqual([]);
      expect(p.errors).toEqual([]);
      await p.close();
    });

  for (const lang of ['en', 'ja'])
    it(`keeps lines and labels off every title, choice, readout and fader cap during a drag (${lang})`, async () => {
      const p = await openEditor(browser, { lang: lang === 'ja' ? 'ja-JP' : 'en-US' }, { prefs: { lang } });
      const { page } = p;
      await p.spvfd(P.VCOSync, 1);
      await p.spvfd(P.VCFEnvSelect, 1);
      const ids = [
        'param:glide',
        'param:upper:vco-mod.xmod-manual',
        'param:upper:vcf.cutoff',
        'param:upper:vco-2.fine-tune',
        'param:upper:env-1.attack',
        'param:upper:lfo-1.rate',
        'param:upper:vca.level',
      ];
      const problems: string[] = [];
      for (const id of ids) {
        const control = page.locator(`[data-control-id="${id}"]`);
        const box = (await control.boundingBox())!;
        const x = box.x + box.width / 2;
        const y = box.y + box.height / 2;
        await page.mouse.move(x, y);
        await page.mouse.down();
        for (let i = 1; i <= 6; i++) {
          await page.mouse.move(x, y - i * 8);
          await settle(page);
          problems.push(...(await coveredTexts(p)).map((s) => `${id}: ${s}`));
        }
        expect(await page.locator('[data-testid="flow-overlay"] [data-edge]').count(), id).toBeGreaterThan(0);
        await page.mouse.up();
      }
      expect(problems).toEqual([]);
      expect(p.errors).toEqual([]);
      await p.close();
    });
});
