// The built page in Debian's Chromium against the real plug-in through cv9-bridge: the initial
// push, a parameter gesture through the page's own bridge, host automation, the language
// preference, the resize grip, and the effect-only edition.

import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { launchBrowser, screenshot } from '../browser/harness';
import { BridgeSession, bridgeProgram, kBridgeMissing } from './bridgeHarness';

const kRun = !kBridgeMissing || process.env.CI === 'true';

describe.skipIf(!kRun)('page through cv9-bridge', () => {
  let browser: Browser;
  beforeAll(async () => {
    if (kBridgeMissing) throw new Error(`${bridgeProgram()} or its -fx twin is not built (CI=true needs them)`);
    browser = await launchBrowser();
  });
  afterAll(async () => {
    await browser?.close();
  });

  it('runs the instrument editor on the real plug-in', async () => {
    const s = await BridgeSession.start(browser);
    const { page } = s;
    await page.getByTestId('instrument-editor').waitFor();

    // The push arrived: the readout of parameter 0 shows the plug-in's value.
    const master = await s.ask({ kind: 'get', paramIdx: 0 }, 'value');
    const readout = page.getByTestId('readout-0');
    await expect.poll(() => readout.textContent()).toContain(master.display);

    // A gesture through the page's own bridge moves the parameter and reaches the host as an edit.
    const mark = s.mark();
    await page.evaluate(() =>
      (window as unknown as { __cv9Test: { gesture(i: number, v: number): void } }).__cv9Test.gesture(7, 0.25),
    );
    await s.waitFor((l) => l.what === 'host-edit' && l.edit === 'end' && l.paramIdx === 7, mark);
    const edits = s.lines.filter((l) => l.what === 'host-edit' && l.paramIdx === 7).map((l) => l.edit);
    expect(edits).toEqual(['begin', 'value', 'end']);
    expect((await s.ask({ kind: 'get', paramIdx: 7 }, 'value')).normalized).toBeCloseTo(0.25, 12);

    // Host automation shows on the page on a later tick.
    s.send({ kind: 'automate', paramIdx: 0, normalized: 0.9 });
    await expect.poll(async () => (await s.ask({ kind: 'get', paramIdx: 0 }, 'value')).normalized).toBeCloseTo(0.9, 12);
    const after = await s.ask({ kind: 'get', paramIdx: 0 }, 'value');
    await expect.poll(() => readout.textContent()).toContain(after.display);

    // The language switch is stored by the plug-in in "preferences.json".
    await page.getByTestId('lang-ja').click();
    const prefs = join(s.root, 'config', 'Corvel-9', 'preferences.json');
    await expect
      .poll(() => {
        try {
          return JSON.parse(readFileSync(prefs, 'utf8')).lang;
        } catch {
          return undefined;
        }
      })
      .toBe('ja');
    await page.getByTestId('lang-en').click();

    // Dragging the resize grip changes the plug-in's editor size, and the window follows.
    await page.mouse.move(1180 - 10, 760 - 10);
    await page.mouse.down();
    await page.mouse.move(1180 + 60, 760 + 40, { steps: 8 });
    await page.mouse.up();
    await expect.poll(async () => (await s.ask({ kind: 'editor' })).editorWidth, { timeout: 10000 }).toBe(1250);
    const editor = await s.ask({ kind: 'editor' });
    expect(editor.editorHeight).toBe(810);
    await expect.poll(() => page.evaluate(() => window.innerWidth)).toBe(1250);

    await screenshot(page, 'bridge-instrument');
    expect(s.errors).toEqual([]);
    expect(await s.close()).toBe(0);
  });

  it('shows the effect-only editor through cv9-bridge-fx', async () => {
    const s = await BridgeSession.start(browser, { fx: true });
    await s.page.getByTestId('fx-editor').waitFor();
    expect(await s.page.getByTestId('instrument-editor').count()).toBe(0);
    await screenshot(s.page, 'bridge-fx');
    expect(s.errors).toEqual([]);
    expect(await s.close()).toBe(0);
  });
});
