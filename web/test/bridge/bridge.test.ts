// The built page in Debian's Chromium against the real plug-in through cv9-bridge: the initial
// push, a parameter gesture through the page's own bridge, host automation, the language
// preference, the resize grip, the start without a script that throws, and the effect-only edition.

import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { expect, it } from 'vitest';
import { screenshot } from '../browser/harness';
import { describeBridge } from './bridgeHarness';

describeBridge('page through cv9-bridge', (open) => {
  it('runs the instrument editor on the real plug-in', async () => {
    const s = await open();
    const { page } = s;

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
    await s.finish();
  });

  it('sends the page no script before it has loaded: nothing throws at start', async () => {
    // With the manual clock the plug-in's ticks run only when told: a few before the view can load
    // its page send the values and meters a running plug-in sends on every tick.
    const s = await open({
      args: ['--manual-clock'],
      beforeReady: async (b) => {
        b.send({ kind: 'automate', paramIdx: 0, normalized: 0.75 });
        for (let i = 0; i < 3; i++) b.send({ kind: 'advance', ms: 40 });
        await b.ask({ kind: 'editor' });
      },
    });
    const master = await s.ask({ kind: 'get', paramIdx: 0 }, 'value');
    expect(master.normalized).toBeCloseTo(0.75, 12);
    await expect.poll(() => s.page.getByTestId('readout-0').textContent()).toContain(master.display);
    s.send({ kind: 'advance', ms: 100 });
    await s.ask({ kind: 'editor' });
    await s.finish();
  });

  it('shows the effect-only editor through cv9-bridge-fx', async () => {
    const s = await open({ fx: true });
    expect(await s.page.getByTestId('instrument-editor').count()).toBe(0);
    await screenshot(s.page, 'bridge-fx');
    await s.finish();
  });
});
