// The signal-flow overlay with the fake host: the edges a hovered module draws under the tone's
// values, the dimming around a hovered control, none while a hint is open, and the switch.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { ParamId as P } from '../../src/params/ParamId';
import { launchBrowser, type TestPage } from './harness';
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
    expect(await hpf.locator('line').getAttribute('marker-end')).toBe('url(#flow-arrow-audio)');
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
});
