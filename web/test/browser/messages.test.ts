// Messages between page and plug-in: values in, bank state and resize out, key forwarding.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { launchBrowser, openPage, type TestPage } from './harness';
import { realValues, sendInitialPush, Tag } from './initialPush';

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

async function ready(opts: Parameters<typeof openPage>[1] = {}): Promise<TestPage> {
  const p = await openPage(browser, opts);
  await sendInitialPush(p);
  await p.page.getByTestId('readout-0').waitFor();
  return p;
}

const readout = (p: TestPage) => p.page.getByTestId('readout-0').textContent();

describe('values from the plug-in', () => {
  it('shows host values, prefers echoed plain values, and ignores short or bad payloads', async () => {
    const p = await ready();
    expect(await readout(p)).toBe('-12.0 dB');
    await p.spvfd(0, 1);
    expect(await readout(p)).toBe('0.0 dB');
    await p.samfd(Tag.ParamRealValue, realValues([[0, -3.5]]));
    expect(await readout(p)).toBe('-3.5 dB');
    await p.samfd(Tag.ParamRealValue, realValues([[0, -20]]).subarray(0, 11));
    expect(await readout(p)).toBe('-3.5 dB');

    await p.page.evaluate(() =>
      (window as unknown as { SAMFD: (a: number, b: number, c: string) => void }).SAMFD(201, 9, '%%%%%%%%'),
    );
    await p.samfd(Tag.BankStateRestore, '{"patch":');
    expect(p.console.filter((l) => l === '[main.tsx] failed to parse BankStateRestore')).toHaveLength(2);
    expect(await p.page.getByTestId('patch-name').textContent()).toBe('Init');
    expect(p.errors).toEqual([]);
    await p.close();
  });

  it('restores the bank state without sending it back', async () => {
    const p = await ready({ clock: true });
    await p.page.clock.runFor(50); // the loaded baseline is taken 50 ms after the parameter list
    expect(await p.samfui(Tag.BankState)).toHaveLength(1);
    const before = (await p.samfui(Tag.BankState)).length;
    await p.samfd(
      Tag.BankStateRestore,
      JSON.stringify({
        patch: { name: 'Glass Pad', path: '/lib/Glass Pad.cvp' },
        linkEnabled: false,
        loadedPerfParams: { 3: 0 },
      }),
    );
    await p.page.getByText('Glass Pad').waitFor();
    expect((await p.samfui(Tag.BankState)).length).toBe(before);
    await p.close();
  });
});

describe('messages to the plug-in', () => {
  it('sends a resize drag released within one frame once, at the clamped size', async () => {
    const p = await openPage(browser, { clock: true });
    await sendInitialPush(p);
    await p.page.getByTestId('instrument-editor').waitFor();
    await p.page.clock.runFor(20); // the splash goes on the first frame
    await p.page.mouse.move(1168, 748);
    await p.page.mouse.down();
    await p.page.mouse.move(1168 - 90, 748 - 52);
    await p.page.mouse.move(1168 - 180, 748 - 104);
    await p.page.mouse.up();
    expect((await p.samfui(Tag.ResizeEditor)).map((m) => m.data)).toEqual(['6AMAAJACAAA=']); // 1000 x 656
    await p.page.mouse.move(1168, 748);
    await p.page.mouse.down();
    await p.page.mouse.move(100, 100);
    await p.page.mouse.up();
    const last = (await p.samfui(Tag.ResizeEditor)).at(-1)!;
    expect(Buffer.from(last.data, 'base64').toString('hex')).toBe('8e0300008a020000'); // 910 x 650
    await p.close();
  });

  it('sends the bank state and a taller size when the tones are expanded', async () => {
    const p = await openPage(browser, { height: 760, clock: true });
    await p.page.evaluate(() => Object.defineProperty(screen, 'height', { value: 1200 }));
    await sendInitialPush(p);
    await p.page.getByTestId('expand-toggle').waitFor();
    await p.page.clock.runFor(20); // the splash goes on the first frame
    // With the clock held, animation frames wait for it too, so the click skips the stability wait.
    await p.page.getByTestId('expand-toggle').click({ force: true });
    await p.page.clock.runFor(179);
    expect(await p.samfui(Tag.ResizeEditor)).toEqual([]);
    await p.page.clock.runFor(221);
    const docs = (await p.samfui(Tag.BankState)).map((m) => JSON.parse(m.text));
    expect(docs.at(-1)).toMatchObject({ expandedTones: true, editTarget: 'upperTone' });
    const size = Buffer.from((await p.samfui(Tag.ResizeEditor)).at(-1)!.data, 'base64');
    expect([size.readInt32LE(0), size.readInt32LE(4)]).toEqual([1180, 1000]);
    await p.close();
  });
});

describe('key forwarding', () => {
  const forwarded = async (p: TestPage) => (await p.samfui(Tag.ForwardKeyEvent)).map((m) => JSON.parse(m.text));
  const dispatch = (p: TestPage, type: string, init: KeyboardEventInit, target = 'body'): Promise<boolean> =>
    p.page.evaluate((json: string) => {
      const a = JSON.parse(json) as { type: string; init: KeyboardEventInit; target: string };
      const e = new KeyboardEvent(a.type, { bubbles: true, cancelable: true, ...a.init });
      document.querySelector(a.target)!.dispatchEvent(e);
      return e.defaultPrevented;
    }, JSON.stringify({ type, init, target }));

  it('forwards plain keys with their fields and nothing typed into a text field', async () => {
    const p = await ready();
    await p.page.keyboard.press('KeyA');
    const keys = await forwarded(p);
    const keyA = {
      key: 'a',
      code: 'KeyA',
      keyCode: 65,
      repeat: false,
      altKey: false,
      ctrlKey: false,
      shiftKey: false,
      metaKey: false,
    };
    expect(keys).toEqual([
      { type: 'keydown', ...keyA },
      { type: 'keyup', ...keyA },
    ]);
    await p.page.evaluate(() => {
      const input = document.createElement('input');
      input.id = 'typing';
      document.body.appendChild(input);
      const range = document.createElement('input');
      range.type = 'range';
      range.id = 'slider';
      document.body.appendChild(range);
    });
    await p.page.locator('#typing').focus();
    await p.page.keyboard.type('xyz');
    expect(await p.page.locator('#typing').inputValue()).toBe('xyz');
    expect(await forwarded(p)).toHaveLength(2);
    expect(await dispatch(p, 'keydown', { key: 'q', code: 'KeyQ' }, '#slider')).toBe(false);
    expect((await forwarded(p)).at(-1)).toMatchObject({ code: 'KeyQ' });
    await p.close();
  });

  it('sends a keyup that arrives twice within 200 ms once, and every repeat of a held key', async () => {
    const p = await ready({ clock: true });
    await dispatch(p, 'keyup', { key: 'b', code: 'KeyB' });
    expect(await dispatch(p, 'keyup', { key: 'b', code: 'KeyB' })).toBe(true);
    await p.page.clock.runFor(200);
    await dispatch(p, 'keyup', { key: 'b', code: 'KeyB' });
    await dispatch(p, 'keydown', { key: 'c', code: 'KeyC' });
    await dispatch(p, 'keydown', { key: 'c', code: 'KeyC', repeat: true });
    await dispatch(p, 'keydown', { key: 'c', code: 'KeyC', repeat: true });
    expect((await forwarded(p)).map((k) => `${k.type}:${k.code}:${k.repeat}`)).toEqual([
      'keyup:KeyB:false',
      'keyup:KeyB:false',
      'keydown:KeyC:false',
      'keydown:KeyC:true',
      'keydown:KeyC:true',
    ]);
    await p.close();
  });

  it('blocks browser zoom but still forwards it, and only Space while a dialog is open', async () => {
    const p = await ready();
    expect(await dispatch(p, 'keydown', { key: '=', code: 'Equal', ctrlKey: true })).toBe(true);
    expect((await forwarded(p)).at(-1)).toMatchObject({ key: '=', ctrlKey: true });

    await p.samfd(
      Tag.PresetActionResult,
      JSON.stringify({ operation: 'loadPatch', status: 'error', message: 'Cannot read file' }),
    );
    await p.page.getByRole('dialog').waitFor();
    const count = (await forwarded(p)).length;
    await p.page.keyboard.press('KeyA');
    expect(await forwarded(p)).toHaveLength(count);
    await dispatch(p, 'keydown', { key: ' ', code: 'Space' });
    expect((await forwarded(p)).at(-1)).toMatchObject({ type: 'keydown', code: 'Space' });
    expect(await dispatch(p, 'keydown', { key: 'ArrowUp', code: 'ArrowUp' }, '[data-testid="instrument-editor"]')).toBe(
      false,
    );
    await p.page.keyboard.press('Escape');
    await p.page.getByRole('dialog').waitFor({ state: 'detached' });
    await p.close();
  });

  it('keeps keys on the page while a hint is open and closes it with Escape', async () => {
    const p = await ready();
    await p.page.getByText('VOLUME', { exact: true }).click();
    await p.page.getByTestId('hint-popover').waitFor();
    const before = (await forwarded(p)).length;
    await p.page.keyboard.press('ArrowDown');
    await p.page.keyboard.press('Escape');
    await p.page.getByTestId('hint-popover').waitFor({ state: 'detached' });
    expect(await forwarded(p)).toHaveLength(before);
    await p.page.keyboard.press('KeyA');
    expect(await forwarded(p)).toHaveLength(before + 2);
    await p.close();
  });

  it('leaves the preset browser its keys', async () => {
    const p = await ready();
    await p.page.evaluate(() => {
      const list = document.createElement('div');
      list.setAttribute('data-preset-browser-keys', 'tags');
      list.id = 'browser';
      document.body.appendChild(list);
    });
    const before = (await forwarded(p)).length;
    for (const [key, code] of [
      ['ArrowDown', 'ArrowDown'],
      ['3', 'Digit3'],
      ['Delete', 'Delete'],
    ]) {
      await dispatch(p, 'keydown', { key, code }, '#browser');
    }
    expect(await forwarded(p)).toHaveLength(before);
    await dispatch(p, 'keydown', { key: 'ArrowDown', code: 'ArrowDown', ctrlKey: true }, '#browser');
    expect(await forwarded(p)).toHaveLength(before + 1);
    await p.close();
  });
});
