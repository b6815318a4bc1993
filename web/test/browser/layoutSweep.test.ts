// Every control reachable at every window size from the smallest to 1800 x 1150, with the tones side by
// side and expanded, in both languages: its centre hit-tests to it, it stays inside its module and the
// window, and no two controls overlap.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { EditorSizeLimits as L } from '../../src/bridge/msgTags';
import { launchBrowser, openPage, settle } from './harness';
import { sendInitialPush } from './initialPush';
import { checkLayout, checkReach } from './layout';

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

const kWidths = [L.minWidth, 1000, 1180, 1400, 1800];
const kHeights = [L.minHeight, 760, 900, 1000, 1100, 1150];

describe('layout at every size', () => {
  for (const lang of ['en', 'ja']) {
    it(`keeps every control inside its module and reachable (${lang})`, async () => {
      const p = await openPage(browser, { width: 1180, height: 760, lang: lang === 'ja' ? 'ja-JP' : 'en-US' });
      await p.page.evaluate(() => Object.defineProperty(screen, 'height', { value: 1200 }));
      await sendInitialPush(p, { prefs: { lang } });
      await p.page.getByTestId('readout-0').waitFor();
      const problems: string[] = [];
      for (const expanded of [false, true]) {
        if (expanded) {
          await p.page.setViewportSize({ width: 1180, height: 1000 });
          await p.page.getByTestId('expand-toggle').click();
          await p.page.waitForFunction(() => document.querySelectorAll('.tone-panel').length === 2);
        }
        for (const height of kHeights.filter((h) => !expanded || h >= L.minHeightExpanded))
          for (const width of kWidths) {
            await p.page.setViewportSize({ width, height });
            await settle(p.page);
            await settle(p.page);
            const view = `${expanded ? 'expanded' : 'tabs'} ${width} x ${height}`;
            const found = [...(await checkLayout(p.page)), ...(await checkReach(p.page))];
            problems.push(...found.map((s) => `${view}: ${s}`));
          }
      }
      expect(problems).toEqual([]);
      expect(p.errors).toEqual([]);
      await p.close();
    });
  }
});
