// Readability at the window's extremes: no text under 8 px at the smallest window (both languages),
// a bottom bar that does not grow into empty bands at a large window, and LFO-1's wave drawings
// that stand apart from one another.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { EditorSizeLimits as L } from '../../src/bridge/msgTags';
import { launchBrowser, settle } from './harness';
import { openEditor } from './initialPush';

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

describe('texts and the bottom bar at the window extremes', () => {
  it('shows no text under 8 px at the smallest window', async () => {
    const small: string[] = [];
    for (const lang of ['en', 'ja']) {
      const p = await openEditor(
        browser,
        { width: L.minWidth, height: L.minHeight, lang: lang === 'ja' ? 'ja-JP' : 'en-US' },
        { prefs: { lang } },
      );
      await settle(p.page);
      const found = await p.page.evaluate(() => {
        const out: string[] = [];
        const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
        for (let n = walker.nextNode(); n; n = walker.nextNode()) {
          const el = n.parentElement;
          if (!el || !n.textContent?.trim()) continue;
          const r = el.getBoundingClientRect();
          if (r.width === 0 || r.height === 0) continue;
          const px = parseFloat(getComputedStyle(el).fontSize);
          if (px < 7.99) out.push(`"${n.textContent.trim()}" ${px.toFixed(2)} px`);
        }
        return out;
      });
      small.push(...found.map((f) => `${lang}: ${f}`));
      expect(p.errors).toEqual([]);
      await p.close();
    }
    expect(small).toEqual([]);
  });

  it('keeps the bottom bar at its default height in a large window', async () => {
    const p = await openEditor(browser, { width: L.defaultWidth, height: L.defaultHeight });
    const bar = p.page.locator('.editor-footer');
    const atDefault = (await bar.boundingBox())!.height;
    await p.page.setViewportSize({ width: 2400, height: 1350 });
    await settle(p.page);
    await settle(p.page);
    // Its contents (knobs, chips, switches) keep their size there, so any more height is empty.
    expect((await bar.boundingBox())!.height).toBeCloseTo(atDefault, 0);
    expect(p.errors).toEqual([]);
    await p.close();
  });

  it("draws LFO-1's waves apart from one another", async () => {
    const p = await openEditor(browser, { width: L.minWidth, height: L.minHeight });
    const gaps: string[] = [];
    for (const [width, height] of [
      [L.minWidth, L.minHeight],
      [L.defaultWidth, L.defaultHeight],
    ]) {
      await p.page.setViewportSize({ width, height });
      await settle(p.page);
      // The drawn lines' extents (the path's box and half the stroke), top to bottom.
      const inks = await p.page.evaluate(() =>
        [...document.querySelectorAll('[data-flow-id="upper:lfo-1"] .choice svg')].map((svg) => {
          const path = svg.querySelector('path')!;
          const r = path.getBoundingClientRect();
          const halfStroke = (Number(path.getAttribute('stroke-width')) / 2) * (svg.clientHeight / 20);
          return {
            name: svg.closest('button')!.getAttribute('title'),
            top: r.top - halfStroke,
            bottom: r.bottom + halfStroke,
          };
        }),
      );
      expect(inks).toHaveLength(5);
      // 2 px of background between two drawings, so that a saw's edge does not run on into the next.
      for (let i = 1; i < inks.length; i++)
        if (inks[i].top - inks[i - 1].bottom < 2)
          gaps.push(
            `${width} x ${height}: ${inks[i - 1].name} / ${inks[i].name} ${(inks[i].top - inks[i - 1].bottom).toFixed(1)} px`,
          );
    }
    expect(gaps).toEqual([]);
    expect(p.errors).toEqual([]);
    await p.close();
  });
});
