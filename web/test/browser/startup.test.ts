// Start-up in a host: handshake timing, edition choice, version warning, languages, error panel.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { kClockStart, launchBrowser, openPage, popoverShown, screenshot, settle } from './harness';
import { sendInitialPush, Tag } from './initialPush';

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

const watchInstrument = () => {
  const w = window as unknown as { __sawInstrument: boolean };
  w.__sawInstrument = false;
  new MutationObserver(() => {
    if (document.querySelector('[data-testid="instrument-editor"]')) w.__sawInstrument = true;
  }).observe(document, { childList: true, subtree: true });
};

describe('handshake', () => {
  it('asks for the initial state from 1.5 s every 500 ms until the parameter list arrives', async () => {
    const p = await openPage(browser, { clock: true });
    await p.page.clock.runFor(1499);
    expect(await p.samfui(Tag.RequestInit)).toHaveLength(0);
    await p.page.clock.runFor(1001);
    const requests = await p.samfui(Tag.RequestInit);
    expect(requests.map((r) => r.at - kClockStart)).toEqual([1500, 2000, 2500]);
    expect(requests[0].data).toBe('');
    await sendInitialPush(p);
    await p.page.clock.runFor(3000);
    expect(await p.samfui(Tag.RequestInit)).toHaveLength(3);
    expect(p.errors).toEqual([]);
    await p.close();
  });
});

describe('edition', () => {
  it('never shows the instrument editor when "fx" arrives within 2 s', async () => {
    const p = await openPage(browser, { clock: true });
    await p.page.addInitScript(watchInstrument);
    await p.page.reload();
    await p.page.clock.runFor(500);
    await p.page.getByTestId('blank-frame').waitFor();
    await p.page.clock.runFor(500);
    await p.samfd(Tag.PluginVariant, ' fx ');
    await p.page.getByTestId('fx-editor').waitFor();
    await p.page.clock.runFor(5000);
    expect(await p.page.evaluate(() => (window as unknown as { __sawInstrument: boolean }).__sawInstrument)).toBe(
      false,
    );
    expect(await p.page.getByText('Corvel-9 FX').count()).toBe(1);
    await p.close();
  });

  it('settles on the instrument 2 s after start when the plug-in says nothing', async () => {
    const p = await openPage(browser, { clock: true });
    await p.page.clock.runFor(1900);
    expect(await p.page.getByTestId('instrument-editor').count()).toBe(0);
    await p.page.clock.runFor(200);
    await p.page.getByTestId('instrument-editor').waitFor();
    await p.close();
  });

  it('shows the instrument at once outside a host, in the browser language, and posts nothing', async () => {
    const p = await openPage(browser, { host: false, lang: 'ja-JP' });
    await p.page.getByTestId('instrument-editor').waitFor();
    expect(await p.page.getByTestId('lang-ja').getAttribute('aria-pressed')).toBe('true');
    expect(await p.page.evaluate(() => (window as unknown as { __sent?: unknown }).__sent)).toBeUndefined();
    await p.close();
  });
  it('keeps its preferences in local storage outside a host, ignoring a copy with an unknown language', async () => {
    const p = await openPage(browser, { host: false, lang: 'en-US' });
    await p.page.getByTestId('lang-ja').click();
    const stored = await p.page.evaluate(() => localStorage.getItem('corvel9.ui-prefs.dev'));
    expect(JSON.parse(stored!)).toMatchObject({ lang: 'ja', valueEntryMode2: 'panel' });
    await p.page.reload();
    await p.page.getByTestId('instrument-editor').waitFor();
    expect(await p.page.getByTestId('lang-ja').getAttribute('aria-pressed')).toBe('true');
    await p.page.evaluate(() =>
      localStorage.setItem('corvel9.ui-prefs.dev', JSON.stringify({ lang: 'fr', knobMode: 'jump' })),
    );
    await p.page.reload();
    await p.page.getByTestId('instrument-editor').waitFor();
    expect(await p.page.getByTestId('lang-en').getAttribute('aria-pressed')).toBe('true');
    await p.close();
  });
});

describe('version check', () => {
  it('shows one warning for the same mismatching version reported twice', async () => {
    const p = await openPage(browser);
    await sendInitialPush(p, { version: '1.0.20' });
    await p.samfd(Tag.PluginVersion, '1.0.20');
    const dialog = p.page.getByRole('dialog');
    await dialog.waitFor();
    expect(await dialog.count()).toBe(1);
    expect(await dialog.textContent()).toContain('Corvel-9 version mismatch');
    expect(await dialog.textContent()).toContain('Corvel-9 plug-in: 1.0.20');
    expect(p.console.some((l) => l.startsWith('[main.tsx] host version mismatch'))).toBe(true);
    await dialog.getByRole('button', { name: 'OK' }).click();
    await dialog.waitFor({ state: 'detached' });
    await p.samfd(Tag.PluginVersion, '1.0.19');
    await settle(p.page);
    expect(await p.page.getByRole('dialog').count()).toBe(0);
    await p.close();
  });

  it('stays quiet for the same version and names an empty one as older', async () => {
    const same = await openPage(browser);
    await sendInitialPush(same);
    await settle(same.page);
    expect(await same.page.getByRole('dialog').count()).toBe(0);
    await same.close();

    const empty = await openPage(browser);
    await sendInitialPush(empty, { variant: 'fx', version: ' ' });
    await empty.page.getByRole('dialog').waitFor();
    expect(await empty.page.getByRole('dialog').textContent()).toContain('Corvel-9 FX plug-in: an older version');
    await empty.close();
  });
});

describe('texts', () => {
  it('switches the interface language and keeps screenshots of both', async () => {
    const p = await openPage(browser);
    await sendInitialPush(p, { prefs: { lang: 'en' } });
    await p.page.getByTestId('instrument-editor').waitFor();
    expect(await p.samfui(Tag.UIPrefs)).toEqual([]); // hydrating writes nothing back
    await p.page.getByText('VOLUME', { exact: true }).click();
    await p.page.getByText('The final output level of the instrument.').waitFor();
    await popoverShown(p.page);
    await screenshot(p.page, 'startup-en');
    await p.page.getByText('The final output level of the instrument.').click(); // clicking the popover closes it
    await p.page.getByText('The final output level of the instrument.').waitFor({ state: 'detached' });

    await p.page.getByTestId('lang-ja').click();
    const prefs = (await p.samfui(Tag.UIPrefs)).map((m) => JSON.parse(m.text));
    expect(prefs).toHaveLength(1);
    expect(prefs[0]).toMatchObject({ lang: 'ja', knobMode: 'scaling', valueEntryMode2: 'panel' });
    await p.page.getByText('VOLUME', { exact: true }).click();
    await p.page.getByText('楽器全体の最終的な出力レベルです。').waitFor();
    await popoverShown(p.page);
    await screenshot(p.page, 'startup-ja');
    await p.close();
  });
});

describe('error panel', () => {
  it('replaces a crashed interface with the report panel', async () => {
    const p = await openPage(browser);
    await p.page.addInitScript(() => {
      const w = window as unknown as { __reports: string[]; CorvelReportJsError: (r: string) => void };
      w.__reports = [];
      w.CorvelReportJsError = (report) => {
        w.__reports.push(report);
        throw new Error('a failing reporter must not hide the panel');
      };
      const original = Number.prototype.toFixed;
      Number.prototype.toFixed = function (this: number, d?: number) {
        if ((window as unknown as { __breakReadouts?: boolean }).__breakReadouts) throw new Error('readout exploded');
        return original.call(this, d);
      };
    });
    await p.page.reload();
    await sendInitialPush(p);
    await p.page.getByTestId('readout-0').waitFor();
    expect(await p.page.getByTestId('readout-0').textContent()).toBe('-12.0 dB');
    await p.page.evaluate(() => ((window as unknown as { __breakReadouts: boolean }).__breakReadouts = true));
    await p.spvfd(0, 0.3);
    const panel = p.page.getByRole('alert');
    await panel.waitFor();
    expect(await panel.textContent()).toContain('Corvel-9 UI error');
    expect(await panel.textContent()).toContain('readout exploded');
    expect(p.console.some((l) => l.startsWith('[ErrorBoundary]') && l.includes('--- componentStack ---'))).toBe(true);
    const reports = await p.page.evaluate(() => (window as unknown as { __reports: string[] }).__reports);
    expect(reports).toHaveLength(1);
    expect(reports[0]).toMatch(/^readout exploded\nError: readout exploded\n[\s\S]*\n--- componentStack ---\n/);
    await screenshot(p.page, 'error-panel');
    await p.close();
  });
});
