// The editor's frame: the output meter, the update chip, the help menu and the licence dialog.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchBrowser, settle } from './harness';
import { ParamId as P } from '../../src/params/ParamId';
import { checkLayout } from './layout';
import { openEditor, Tag } from './initialPush';

const kOutMeterL = 0;
const kOutMeterR = 1;

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

/** Answers the maker's version service with `body` (or a failure status). */
function serveVersion(body: string, status = 200) {
  return async (page: Page) => {
    await page.route('https://veltrane.example/api/corvel-9/version', (route) =>
      route.fulfill({ status, body, contentType: 'application/json', headers: { 'access-control-allow-origin': '*' } }),
    );
  };
}

/**
 * Colours of a meter bar's pixels in its middle column: `top` a few rows under the top edge (where a
 * -0.5 dB peak lies), `at` the row at `fraction` of the height from the bottom.
 */
async function barPixels(page: Page, bar: number, fraction: number): Promise<{ top: number[]; at: number[] }> {
  return page.evaluate(
    ([i, f]) => {
      const canvas = document.querySelectorAll<HTMLCanvasElement>('[data-testid="output-meter"] canvas')[i];
      const ctx = canvas.getContext('2d')!;
      const x = Math.floor(canvas.width / 2);
      const pixel = (y: number) => [...ctx.getImageData(x, y, 1, 1).data.slice(0, 3)];
      return { top: pixel(Math.floor(canvas.height / 60) + 1), at: pixel(Math.floor(canvas.height * (1 - f))) };
    },
    [bar, fraction],
  );
}

describe('output meter', () => {
  it('fills the left bar with a red peak at -0.5 dB and leaves the right one empty at -40 dB', async () => {
    const p = await openEditor(browser);
    const { page } = p;
    expect(await page.locator('[data-testid="output-meter"] canvas').count()).toBe(2);
    const width = await page
      .locator('[data-testid="output-meter"] canvas')
      .first()
      .evaluate((c) => c.clientWidth);
    expect(width).toBe(14);
    await p.scvfd(kOutMeterL, -0.5);
    await p.scvfd(kOutMeterR, -40);
    await settle(page);
    const left = await barPixels(page, 0, 0.5);
    expect(left.top).toEqual([0xff, 0x52, 0x52]); // the peak line, red
    expect(left.at).not.toEqual([0x16, 0x16, 0x16]); // filled half way
    const right = await barPixels(page, 1, 0.5);
    expect(right.at).toEqual([0x16, 0x16, 0x16]);
    expect(right.top).toEqual([0x16, 0x16, 0x16]);

    // Levels arrive many times a second while sound plays: each redraws its bar without asking
    // the page for a layout or setting up anything anew.
    const work = () =>
      page.evaluate(() => {
        const w = window as unknown as { __meterWork?: { observers: number; heights: number } };
        if (!w.__meterWork) {
          const work = { observers: 0, heights: 0 };
          const Observer = window.ResizeObserver;
          window.ResizeObserver = class extends Observer {
            constructor(cb: ResizeObserverCallback) {
              super(cb);
              work.observers++;
            }
          };
          const get = Object.getOwnPropertyDescriptor(Element.prototype, 'clientHeight')!.get!;
          Object.defineProperty(HTMLCanvasElement.prototype, 'clientHeight', {
            get() {
              work.heights++;
              return get.call(this);
            },
          });
          w.__meterWork = work;
        }
        return { ...w.__meterWork };
      });
    await work();
    for (let i = 0; i < 10; i++) await p.scvfd(kOutMeterL, -20 - i);
    await settle(page);
    expect(await work()).toEqual({ observers: 0, heights: 0 });
    expect((await barPixels(page, 0, 0.5)).at).toEqual([0x16, 0x16, 0x16]); // -29 dB: below half
    expect(p.errors).toEqual([]);
    await p.close();
  });
});

describe('update chip', () => {
  it.each([
    ['{"version":"1.0.22"}', 200, null],
    ['{"version":"1.1.0"}', 200, 'v1.1.0 Update?'],
    ['{"version":"latest"}', 200, null],
    ['{"version":"1.1.0"}', 500, null],
    ['not json', 200, null],
  ])('service reply %s (%i) shows %s', async (body, status, chip) => {
    const p = await openEditor(browser, { beforeLoad: serveVersion(body, status) });
    const { page } = p;
    if (chip) {
      await page.getByTestId('update-chip').waitFor();
      expect(await page.getByTestId('update-chip').innerText()).toBe(chip);
      expect(await page.getByTestId('update-chip').getAttribute('title')).toBe('Open account page to update');
      await page.getByTestId('update-chip').click();
      expect((await p.samfui(Tag.OpenUrl)).map((m) => m.text)).toEqual(['https://veltrane.example/account']);
      await page.locator('[data-testid="update-chip"] .MuiChip-deleteIcon').click();
      expect(await page.getByTestId('update-chip').count()).toBe(0);
    } else {
      await page.waitForTimeout(300);
      expect(await page.getByTestId('update-chip').count()).toBe(0);
    }
    await p.close();
  });
});

describe('help menu and licences', () => {
  it('asks for the factory check on opening, offers the repair when files are missing, and Escape stays on the page', async () => {
    const p = await openEditor(browser);
    const { page } = p;
    await page.getByTestId('help-button').click();
    const menu = page.getByRole('menu');
    await menu.waitFor();
    const actions = (await p.samfui(Tag.PresetAction)).map((m) => JSON.parse(m.text));
    expect(actions).toContainEqual({ operation: 'checkFactoryPresets' });
    expect(await menu.getByRole('menuitem').allInnerTexts()).toEqual(['Online manual', 'Manual (PDF)']);
    const keysBefore = (await p.samfui(Tag.ForwardKeyEvent)).length;
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });
    expect(await p.samfui(Tag.ForwardKeyEvent)).toHaveLength(keysBefore);

    await p.samfd(
      Tag.PresetActionResult,
      JSON.stringify({ operation: 'checkFactoryPresets', status: 'ok', factoryPresetsMissing: true }),
    );
    await page.getByTestId('help-button').click();
    await menu.waitFor();
    expect(await menu.getByRole('menuitem').allInnerTexts()).toEqual([
      'Online manual',
      'Manual (PDF)',
      'Restore Factory Presets',
    ]);
    await menu.getByRole('menuitem', { name: 'Manual (PDF)' }).click();
    expect((await p.samfui(Tag.OpenManualPdf)).map((m) => m.text)).toEqual(['en']);
    await page.getByTestId('help-button').click();
    await menu.getByRole('menuitem', { name: 'Restore Factory Presets' }).click();
    const last = (await p.samfui(Tag.PresetAction)).map((m) => JSON.parse(m.text)).at(-1);
    expect(last).toEqual({ operation: 'addMissingFactoryPresets' });
    await page.getByTestId('help-button').click();
    await menu.getByRole('menuitem', { name: 'Online manual' }).click();
    expect((await p.samfui(Tag.OpenUrl)).map((m) => m.text)).toEqual(['https://veltrane.example/corvel-9/manual']);
    await p.close();
  });

  it('lists the libraries and the page packages with their licence texts on demand', async () => {
    const p = await openEditor(browser);
    const { page } = p;
    await page.getByTestId('credit-link').click();
    const dialog = page.getByTestId('license-dialog');
    await dialog.getByRole('dialog').waitFor();
    const text = await dialog.innerText();
    for (const heading of ['Plugin SDKs', 'Backend Dependencies', 'Frontend Dependencies', 'Show license text'])
      expect(text).toContain(heading);
    for (const name of ['react', 'react-dom', '@mui/material', 'zustand'])
      expect(await dialog.locator(`tr[data-package="${name}"]`).count()).toBe(1);
    await dialog.locator('tr[data-package="react"] .license-show').click();
    expect(await dialog.locator('tr[data-package="react"] .license-text').innerText()).toContain('MIT License');
    await dialog.getByRole('button', { name: 'Close' }).click();
    await dialog.waitFor({ state: 'detached' });
    await p.close();
  });
});

describe('effect-only editor', () => {
  it('fits the chain, the volume and the narrow meter into 900 x 200 with readable dialogs', async () => {
    const p = await openEditor(browser, { width: 900, height: 200 }, { variant: 'fx', version: '1.0.20' });
    const { page } = p;
    const dialog = page.getByRole('dialog');
    await dialog.waitFor();
    const fit = await dialog.evaluate((el) => {
      const paper = el.getBoundingClientRect();
      const content = el.querySelector('.MuiDialogContent-root') as HTMLElement;
      const button = el.querySelector('.MuiDialogActions-root button')!.getBoundingClientRect();
      return {
        inside: paper.top >= 0 && paper.left >= 0 && paper.bottom <= innerHeight && paper.right <= innerWidth,
        buttonShown: button.height > 0 && button.bottom <= paper.bottom && button.top >= paper.top,
        // Text that does not fit scrolls in a box at least three lines tall.
        readable: content.scrollHeight <= content.clientHeight + 1 || content.clientHeight >= 60,
      };
    });
    expect(fit).toEqual({ inside: true, buttonShown: true, readable: true });
    await dialog.getByRole('button', { name: 'OK' }).click();
    await dialog.waitFor({ state: 'detached' });

    expect(await page.getByTestId('fx-slot').count()).toBe(5);
    expect(await page.locator('[data-control-id="param:master-volume"]').count()).toBe(1);
    const bars = await page
      .locator('[data-testid="output-meter"] canvas')
      .evaluateAll((els) => els.map((e) => e.clientWidth));
    expect(bars).toEqual([8, 8]);
    for (const id of ['preset-browser-button', 'cc-learn-button', 'sysex-panel', 'help-button', 'tone-tab-upper'])
      expect(await page.getByTestId(id).count(), id).toBe(0);
    expect(await page.getByTestId('credit-link').count()).toBe(1);
    expect(await checkLayout(page)).toEqual([]);
    // The window cannot be resized: no grip.
    expect(await page.getByTestId('resize-grip').count()).toBe(0);

    // Every hint of the effects' first knobs (the mode lists) shows whole, in both languages.
    const cut: string[] = [];
    for (const lang of ['en', 'ja']) {
      await page.getByTestId(`lang-${lang}`).click();
      for (let type = 1; type <= 15; type++) {
        await p.spvfd(P.Slot1Type, type / 15);
        const label = page.locator('[data-testid="fx-knobs"] .hint-label').first();
        if ((await label.count()) === 0) continue;
        await label.click();
        const hint = page.getByTestId('hint-popover');
        const [scroll, client] = await hint.evaluate((e) => [e.scrollHeight, e.clientHeight]);
        if (scroll > client + 1) cut.push(`${lang} type ${type}: ${scroll} px in ${client} px`);
        await page.keyboard.press('Escape');
        await hint.waitFor({ state: 'detached' });
      }
    }
    expect(cut).toEqual([]);
    expect(p.errors).toEqual([]);
    await p.close();
  });
});
