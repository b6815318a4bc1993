// Names for assistive technology: every slider and switch group named once with its tone and module,
// in the page's language, in both views; the effect slots' type and bypass buttons.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchBrowser } from './harness';
import { openEditor } from './initialPush';

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

/** The names of the sliders and switch groups (with their role), and those that occur more than once. */
async function names(page: Page): Promise<{ all: string[]; repeated: string[] }> {
  const all = await page.$$eval('[role="slider"], [role="radiogroup"]', (els) =>
    els.map((e) => `${e.getAttribute('aria-label') ?? ''} (${e.getAttribute('role')})`),
  );
  return { all, repeated: all.filter((n, i) => n.startsWith(' (') || all.indexOf(n) !== i) };
}

describe('accessible names', () => {
  for (const [lang, upper, lower, typeName, bypassName] of [
    ['en', 'Upper', 'Lower', 'Effect type of slot 3', 'Bypass slot 3'],
    ['ja', 'アッパー', 'ロワー', 'スロット3のエフェクトタイプ', 'スロット3をバイパス'],
  ]) {
    it(`names controls with tone and module, and the slot buttons (${lang})`, async () => {
      const p = await openEditor(browser, { height: 1000 }, { prefs: { lang } });
      const { page } = p;
      await page.evaluate(() => Object.defineProperty(screen, 'height', { value: 1200 }));
      let found = await names(page);
      expect(found.repeated).toEqual([]);
      for (const n of [
        `${upper} VCF FREQ`,
        `${upper} HPF FREQ`,
        `${upper} ENV-2 A`,
        `${upper} GLIDE TIME`,
        'MASTER TUNE',
      ])
        expect(found.all).toContain(`${n} (slider)`);
      expect(found.all).toContain(`${upper} VCF ENV (radiogroup)`);

      await page.getByTestId('expand-toggle').click();
      await page.waitForFunction(() => document.querySelectorAll('.tone-panel').length === 2);
      found = await names(page);
      expect(found.repeated).toEqual([]);
      expect(found.all).toContain(`${lower} VCA LFO-1 (slider)`);

      const slot = page.locator('[data-testid="fx-slot"][data-slot="2"]');
      expect(await slot.getByRole('button', { name: typeName }).count()).toBe(1);
      const bypass = slot.getByRole('button', { name: bypassName });
      expect(await bypass.getAttribute('aria-pressed')).toBe('false'); // active, not bypassed
      await bypass.click();
      await expect.poll(() => bypass.getAttribute('aria-pressed')).toBe('true');
      expect(p.errors).toEqual([]);
      await p.close();
    });
  }
});
