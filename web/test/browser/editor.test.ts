// The instrument editor with the fake host: every control with its hook, the pushed values on the
// knobs, the gestures of each kind of control, the disabled rules, the tone tabs, and the layout.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchBrowser, openPage, settle, type Posted, type TestPage } from './harness';
import { realValues, sendInitialPush, Tag } from './initialPush';
import { checkLayout, controlIds } from './layout';

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

const ctl = (page: Page, id: string) => page.locator(`[data-control-id="${id}"]`);

/** Parameter messages posted since `from`, as "BPC:i", "SPV:i=v", "EPC:i". */
async function gestures(p: TestPage, from: number): Promise<string[]> {
  const short: Record<string, string> = { BPCFUI: 'BPC', SPVFUI: 'SPV', EPCFUI: 'EPC' };
  return (await p.sent())
    .slice(from)
    .filter((m: Posted) => m.msg in short)
    .map((m) => `${short[m.msg]}:${m.paramIdx}${m.msg === 'SPVFUI' ? '=' + Number(m.value).toFixed(4) : ''}`);
}

async function centre(page: Page, id: string): Promise<{ x: number; y: number }> {
  const box = (await ctl(page, id).boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** Waits until the page has posted an EPCFUI for the index after `from`. */
async function gestureEnded(p: TestPage, from: number, index: number): Promise<void> {
  await p.page.waitForFunction(
    ([f, i]) =>
      ((window as unknown as { __sent: { msg: string; paramIdx?: number }[] }).__sent ?? [])
        .slice(f)
        .some((m) => m.msg === 'EPCFUI' && m.paramIdx === i),
    [from, index],
  );
}

const kToneIds = [
  'key-follow.amount',
  'key-follow.sel',
  'vco-mod.lfo-amount',
  'vco-mod.env-amount',
  'vco-mod.vco1-mode',
  'vco-mod.vco2-mode',
  'vco-mod.xmod-manual',
  'vco-mod.xmod-env',
  'vco-mod.xmod-polarity',
  'vco-1.range',
  'vco-1.wave',
  'vco-1.sync',
  'vco-2.range',
  'vco-2.wave',
  'vco-2.fine-tune',
  'pwm.width',
  'pwm.amount',
  'pwm.source',
  'pwm.polarity',
  'mixer.balance',
  'hpf.cutoff',
  'vcf.cutoff',
  'vcf.resonance',
  'vcf.env-sel',
  'vcf.env-polarity',
  'vcf.env-amount',
  'vcf.lfo-amount',
  'vcf.key-follow',
  'vca.level',
  'vca.lfo-amount',
  'dynamics.time',
  'dynamics.level',
  'dynamics.eg-reset',
  ...['attack', 'decay', 'sustain', 'release', 'key-follow', 'dynamics'].flatMap((n) => [`env-1.${n}`, `env-2.${n}`]),
  'lfo-1.rate',
  'lfo-1.wave',
  'lfo-1.delay',
  'lfo-1.sync',
];
const kGlobalIds = [
  'oct-shift',
  'assign-mode',
  'unison-detune',
  'hold-mode',
  'glide',
  'bend-range',
  'vco1-bend-mode',
  'vco2-bend-mode',
  'after-touch-sens',
  'lfo-2-mode',
  'lfo-2-rate',
  'lfo-2-sync',
  'master-tune',
  'master-dynamics-sens',
  'stereo-mode',
  'key-mode',
  'split-point',
  'balance',
  'oversampling',
  'polyphony',
  'master-volume',
];

describe('instrument editor', () => {
  it('shows every control with its hook and the pushed plain values on the knobs', async () => {
    const p = await openPage(browser);
    // Whether the faces are loaded at the moment the application first renders into the root.
    await p.page.addInitScript(() => {
      const w = window as unknown as { __fontsAtMount?: boolean[] };
      new MutationObserver((_, observer) => {
        const root = document.getElementById('root');
        if (!root || root.childNodes.length === 0) return;
        w.__fontsAtMount = ['400 12px Jost', '600 12px Jost', '400 12px "Red Hat Mono"'].map((f) =>
          document.fonts.check(f),
        );
        observer.disconnect();
      }).observe(document, { childList: true, subtree: true });
    });
    await p.page.reload();
    await sendInitialPush(p);
    await p.samfd(
      Tag.ParamRealValue,
      realValues([
        [29, 548.75],
        [1, 50],
      ]),
    );
    await p.page.getByTestId('readout-0').waitFor();
    const ids = await controlIds(p.page);
    expect(kToneIds.filter((n) => !ids.includes(`param:upper:${n}`))).toEqual([]);
    expect(kGlobalIds.filter((n) => !ids.includes(`param:${n}`))).toEqual([]);
    expect(ids).not.toContain('param:upper:vco-1.rev');
    expect(await ctl(p.page, 'param:upper:vcf.cutoff').getAttribute('aria-valuenow')).toBe('0.5');
    expect(await ctl(p.page, 'param:upper:vcf.cutoff').getAttribute('aria-valuetext')).toBe('549 Hz');
    expect(await ctl(p.page, 'param:master-tune').getAttribute('aria-valuenow')).toBe('0.75');
    expect(await p.page.getByTestId('readout-29').textContent()).toBe('549 Hz');
    expect(await p.page.locator('[data-flow-id^="upper:"]').count()).toBeGreaterThanOrEqual(13);
    for (const w of ['bend', 'mod', 'vol']) expect(await p.page.getByTestId(`wheel-${w}`).count()).toBe(1);
    const fonts = await p.page.evaluate(() => (window as unknown as { __fontsAtMount?: boolean[] }).__fontsAtMount);
    expect(fonts).toEqual([true, true, true]);
    expect(await checkLayout(p.page)).toEqual([]);
    expect(p.errors).toEqual([]);
    await p.close();
  });

  it('turns knobs, faders, selectors, the envelope and the wheels into gestures', async () => {
    const p = await openPage(browser);
    await sendInitialPush(p);
    await p.samfd(Tag.ParamRealValue, realValues([[1, 50]])); // master tune at 0.75
    const { page } = p;
    await page.getByTestId('readout-0').waitFor();
    // Unlinked, so that no edit is mirrored onto the lower tone.
    await page.getByTestId('link-switch').click();
    expect(await page.getByTestId('link-switch').getAttribute('aria-pressed')).toBe('false');

    // A knob dragged 50 px down: one gesture from 0.75 to 0.5.
    let from = (await p.sent()).length;
    let c = await centre(page, 'param:master-tune');
    await page.mouse.move(c.x, c.y);
    await page.mouse.down();
    for (let i = 1; i <= 5; i++) await page.mouse.move(c.x, c.y + 10 * i);
    await page.mouse.up();
    await gestureEnded(p, from, 1);
    let g = await gestures(p, from);
    expect(g[0]).toBe('BPC:1');
    expect(g.at(-1)).toBe('EPC:1');
    expect(g.at(-2)).toBe('SPV:1=0.5000');
    expect(Number(await ctl(page, 'param:master-tune').getAttribute('aria-valuenow'))).toBeCloseTo(0.5, 9);

    // Ctrl-click (no movement) resets to the default.
    from = (await p.sent()).length;
    await page.keyboard.down('Control');
    await page.mouse.click(c.x, c.y);
    await page.keyboard.up('Control');
    await gestureEnded(p, from, 1);
    expect(await gestures(p, from)).toEqual(['BPC:1', 'SPV:1=0.5000', 'EPC:1']);

    // A fader dragged up by its whole track reaches the top.
    from = (await p.sent()).length;
    c = await centre(page, 'param:upper:vcf.resonance');
    const track = (await ctl(page, 'param:upper:vcf.resonance').boundingBox())!;
    await page.mouse.move(c.x, c.y);
    await page.mouse.down();
    await page.mouse.move(c.x, c.y - track.height / 2);
    await page.mouse.move(c.x, c.y - track.height * 2);
    await page.mouse.up();
    await gestureEnded(p, from, 30);
    g = await gestures(p, from);
    expect([g[0], g.at(-2), g.at(-1)]).toEqual(['BPC:30', 'SPV:30=1.0000', 'EPC:30']);

    // A selector choice is one gesture; the wheel moves one choice per notch (down = next).
    from = (await p.sent()).length;
    await ctl(page, 'param:upper:vco-1.range').getByRole('radio', { name: "4'" }).click();
    await gestureEnded(p, from, 21);
    expect(await gestures(p, from)).toEqual(['BPC:21', 'SPV:21=0.7500', 'EPC:21']);
    from = (await p.sent()).length;
    c = await centre(page, 'param:upper:vco-1.range');
    await page.mouse.move(c.x, c.y);
    await page.mouse.wheel(0, 100);
    await gestureEnded(p, from, 21);
    expect(await gestures(p, from)).toEqual(['BPC:21', 'SPV:21=1.0000', 'EPC:21']);

    // A wheel notch up on the master volume: 1 dB.
    from = (await p.sent()).length;
    c = await centre(page, 'param:master-volume');
    await page.mouse.move(c.x, c.y);
    await page.mouse.wheel(0, -100);
    await gestureEnded(p, from, 0);
    expect(await gestures(p, from)).toEqual(['BPC:0', `SPV:0=${(19 / 30).toFixed(4)}`, 'EPC:0']);

    // The decay handle moves decay and sustain: two gestures.
    from = (await p.sent()).length;
    const handle = page.locator('[data-flow-id="upper:env-1"] [data-handle="decay"]');
    const hb = (await handle.boundingBox())!;
    await page.mouse.move(hb.x + hb.width / 2, hb.y + hb.height / 2);
    await page.mouse.down();
    await page.mouse.move(hb.x + 10, hb.y - 6);
    await page.mouse.move(hb.x + 20, hb.y - 12);
    await page.mouse.up();
    await gestureEnded(p, from, 40);
    g = await gestures(p, from);
    expect(g.filter((m) => m.startsWith('BPC'))).toEqual(['BPC:39', 'BPC:40']);
    expect(g.filter((m) => m.startsWith('EPC'))).toEqual(['EPC:39', 'EPC:40']);

    // The bend wheel springs back from the top to the centre, sending every frame.
    from = (await p.sent()).length;
    const bend = (await page.getByTestId('wheel-bend').boundingBox())!;
    await page.mouse.move(bend.x + bend.width / 2, bend.y + bend.height / 2);
    await page.mouse.down();
    await page.mouse.move(bend.x + bend.width / 2, bend.y - 200);
    await page.mouse.up();
    await page.waitForFunction((f) => {
      const m = (window as unknown as { __sent: { msg: string; dataByte2?: number; dataByte1?: number }[] }).__sent
        .slice(f)
        .filter((x) => x.msg === 'SMMFUI');
      return m.length > 2 && m.at(-1)!.dataByte1 === 0 && m.at(-1)!.dataByte2 === 64;
    }, from);
    const bends = (await p.sent()).slice(from).filter((m) => m.msg === 'SMMFUI');
    expect(bends.every((m) => m.statusByte === 224)).toBe(true);
    expect(bends.some((m) => m.dataByte1 === 127 && m.dataByte2 === 127)).toBe(true);
    expect(bends.length).toBeGreaterThan(4); // the spring streams, it does not jump
    expect(p.errors).toEqual([]);
    await p.close();
  });

  it('disables what does not apply, opens the value entry, and switches and reorders the tone tabs', async () => {
    const p = await openPage(browser);
    await sendInitialPush(p);
    const { page } = p;
    await page.getByTestId('readout-0').waitFor();
    // Defaults: Poly-1 and Whole.
    expect(await ctl(page, 'param:unison-detune').getAttribute('aria-disabled')).toBe('true');
    expect(await ctl(page, 'param:split-point').getAttribute('aria-disabled')).toBe('true');
    expect(await ctl(page, 'param:balance').getAttribute('aria-disabled')).toBe('true');
    await ctl(page, 'param:assign-mode').getByRole('radio', { name: 'Poly-2' }).click();
    await ctl(page, 'param:key-mode').getByRole('radio', { name: 'Split-1' }).click();
    await ctl(page, 'param:lfo-2-mode').getByRole('radio', { name: 'VCF' }).click();
    expect(await ctl(page, 'param:unison-detune').getAttribute('aria-disabled')).toBeNull();
    expect(await ctl(page, 'param:split-point').getAttribute('aria-disabled')).toBeNull();
    expect(await ctl(page, 'param:balance').getAttribute('aria-disabled')).toBeNull();
    expect(await ctl(page, 'param:lfo-2-rate').getAttribute('aria-disabled')).toBe('true');
    expect(await page.getByTestId('tone-tab-lower').textContent()).not.toContain('WHOLE MODE');
    await ctl(page, 'param:key-mode').getByRole('radio', { name: 'Whole' }).click();
    expect(await page.getByTestId('tone-tab-lower').textContent()).toContain('WHOLE MODE');

    // Double click on a fader: the value entry, committed as one gesture.
    const from = (await p.sent()).length;
    await ctl(page, 'param:upper:vcf.resonance').dblclick();
    const dialog = page.getByRole('dialog');
    await dialog.waitFor();
    expect(await dialog.textContent()).toContain('RES');
    await dialog.getByRole('textbox').fill('25');
    await page.keyboard.press('Enter');
    await gestureEnded(p, from, 30);
    // The tones are linked (both Init), so the lower resonance follows in the same gesture.
    expect((await gestures(p, from)).slice(-4)).toEqual(['BPC:30', 'SPV:30=0.2500', 'SPV:79=0.2500', 'EPC:30']);

    // A click on a tab edits that tone; dragging a tab saves the new order.
    await page.getByTestId('tone-tab-lower').click();
    await ctl(page, 'param:lower:vcf.cutoff').waitFor();
    expect(await page.getByTestId('tone-tab-lower').getAttribute('aria-selected')).toBe('true');
    expect(await ctl(page, 'param:upper:vcf.cutoff').count()).toBe(0);
    const a = (await page.getByTestId('tone-tab-upper').boundingBox())!;
    const b = (await page.getByTestId('tone-tab-lower').boundingBox())!;
    await page.mouse.move(a.x + 30, a.y + 10);
    await page.mouse.down();
    for (let i = 1; i <= 10; i++) await page.mouse.move(a.x + 30 + ((b.x + b.width - a.x) * i) / 10, a.y + 10);
    await page.mouse.up();
    await page.waitForFunction(() => {
      const tabs = [...document.querySelectorAll('[role="tab"]')].map((t) => t.getAttribute('data-testid'));
      return tabs[0] === 'tone-tab-lower';
    });
    const prefs = (await p.samfui(Tag.UIPrefs)).map((m) => JSON.parse(m.text));
    expect(prefs.at(-1).toneTabOrder).toEqual(['lower', 'upper']);
    await settle(page);
    expect(await ctl(page, 'param:balance').locator('..').textContent()).toContain('LOWER');
    expect(p.errors).toEqual([]);
    await p.close();
  });

  it('lays out without controls outside the window or on top of each other', async () => {
    for (const [width, height, expand] of [
      [1180, 760, false],
      [910, 650, false],
      [910, 1000, true],
    ] as const) {
      const p = await openPage(browser, { width, height });
      await p.page.evaluate(() => Object.defineProperty(screen, 'height', { value: 1200 }));
      await sendInitialPush(p);
      await p.page.getByTestId('readout-0').waitFor();
      if (expand) {
        await p.page.getByTestId('expand-toggle').click();
        await p.page.locator('[data-flow-id^="lower:"]').first().waitFor();
        await p.page.waitForFunction(() => document.querySelectorAll('.tone-panel').length === 2);
        await settle(p.page);
        const flowIds = await p.page.$$eval('[data-flow-id]', (els) => els.map((e) => e.getAttribute('data-flow-id')));
        const modules = ['lfo-1', 'vco-mod', 'pwm', 'key-follow', 'vco-1', 'vco-2', 'mixer', 'hpf', 'vcf', 'vca'];
        for (const m of [...modules, 'dynamics', 'env-1', 'env-2'])
          for (const side of ['upper', 'lower']) expect(flowIds, `${side}:${m}`).toContain(`${side}:${m}`);
      }
      expect(await checkLayout(p.page), `${width} x ${height}`).toEqual([]);
      await p.close();
    }
  });
});
