// The Japanese sweep: with the page in Japanese, no interface text of the dictionary shows in
// English anywhere visible (texts, tooltips, placeholders, labels) in the editor, the open browser
// and the frame's menus and dialogs of both editions. Legends, names and data are not in the
// dictionary, so they may stay as written.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { kDictionary } from '../../src/i18n/dictionary';
import { launchBrowser, popoverShown } from './harness';
import { openEditor } from './initialPush';
import { listing } from '../fixtures/library';

/** English texts of the dictionary that read differently in Japanese and hold no placeholder. */
const kEnglish = new Set(
  Object.values(kDictionary as Record<string, { en: string; ja: string }>)
    .filter((e) => e.en !== e.ja && !e.en.includes('{') && /[a-z]/.test(e.en))
    .map((e) => e.en.trim()),
);

/** Every text a user can see now: text nodes of shown elements and their tooltips and labels. */
function visibleTexts(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const out: string[] = [];
    const shown = (el: Element) => {
      const r = el.getBoundingClientRect();
      const style = getComputedStyle(el);
      return r.width > 0 && r.height > 0 && style.visibility !== 'hidden' && style.opacity !== '0';
    };
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const text = n.textContent?.trim();
      if (text && n.parentElement && shown(n.parentElement)) out.push(text);
    }
    for (const el of document.querySelectorAll('[title], [placeholder], [aria-label]')) {
      if (!shown(el)) continue;
      for (const a of ['title', 'placeholder', 'aria-label']) {
        const v = el.getAttribute(a)?.trim();
        if (v) out.push(v);
      }
    }
    return out;
  });
}

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

describe('Japanese sweep', () => {
  it('shows no dictionary text in English in the editor, the browser, menus and dialogs', async () => {
    const p = await openEditor(browser, { lang: 'ja-JP' }, { prefs: { lang: 'ja' }, listing: listing() });
    const { page } = p;
    const seen: string[] = [];
    const look = async (where: string) => seen.push(...(await visibleTexts(page)).map((t) => `${where}: ${t}`));
    const openAndLook = async (testId: string) => {
      await page.getByTestId(testId).click();
      await popoverShown(page).catch(() => undefined);
      await look(testId);
      await page.keyboard.press('Escape');
    };

    await look('editor');
    for (const id of ['sysex-import', 'sysex-export', 'sysex-dump', 'help-button', 'midi-port-button'])
      await openAndLook(id);
    await page.getByTestId('credit-link').click();
    await page.getByTestId('license-dialog').waitFor();
    await look('licences');
    await page.keyboard.press('Escape');
    await page.getByTestId('cc-learn-button').click();
    await page.getByTestId('midi-learn-toolbar').waitFor();
    await look('learn');
    await page.getByTestId('midi-learn-toolbar').getByRole('button', { name: 'CLOSE' }).click();
    await page.getByTestId('preset-browser-button').click();
    await page.getByTestId('preset-browser').waitFor();
    await look('browser');

    const english = seen.filter((line) => kEnglish.has(line.slice(line.indexOf(': ') + 2)));
    expect(english).toEqual([]);
    expect(await page.getByTestId('preset-search').getAttribute('placeholder')).toBe(
      kDictionary.browserSearchPlaceholder.ja,
    );
    expect(p.errors).toEqual([]);
    await p.close();
  });

  it('shows no dictionary text in English in the effect-only editor', async () => {
    const p = await openEditor(
      browser,
      { lang: 'ja-JP', width: 900, height: 200 },
      { variant: 'fx', prefs: { lang: 'ja' } },
    );
    const texts = await visibleTexts(p.page);
    expect(texts.filter((t) => kEnglish.has(t))).toEqual([]);
    await p.close();
  });
});
