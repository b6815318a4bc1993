// The cascading preset menus under a still or moving pointer: the patch menu, a tone menu and the
// Bank Builder's patch picker, with a folder taller than the window below it.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Locator, Page } from 'playwright-core';
import { launchBrowser, type TestPage } from './harness';
import { openEditor, Tag } from './initialPush';

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

const entry = (path: string) => ({
  name: path.slice(path.lastIndexOf('/') + 1).replace(/\.cvp$/, ''),
  path,
  isWhole: false,
  keyMode: 3,
  assignMode: 3,
});
const numbered = (folder: string, n: number) =>
  Array.from({ length: n }, (_, i) => entry(`${folder}/${folder} ${String(i + 1).padStart(2, '0')}.cvp`));
// Tall folders next to short ones: opening one changes the menu's height by far more than a row.
const kListing = {
  presetRoot: '/lib',
  factoryPresetsMissing: false,
  patches: [
    ...numbered('Bass', 40),
    ...['Bells', 'Brass', 'Choir', 'Drums', 'Flute'].flatMap((f) => numbered(f, 2)),
    ...numbered('Keyboard', 30),
    ...['Lead', 'Organ', 'Pad', 'Perc', 'Strings', 'Synth'].flatMap((f) => numbered(f, 3)),
  ],
};

const actionsSince = async (p: TestPage, from: number) =>
  (await p.samfui(Tag.PresetAction)).slice(from).map((m) => JSON.parse(m.text) as Record<string, unknown>);

/** The menu's box and the open folders, sampled every frame for a while. */
function sampleMenu(page: Page, ms: number): Promise<string[]> {
  return page.evaluate(
    (duration) =>
      new Promise<string[]>((done) => {
        const seen = new Set<string>();
        const end = performance.now() + duration;
        const tick = () => {
          const paper = document.querySelector('.preset-menu')!.getBoundingClientRect();
          const open = [...document.querySelectorAll('.menu-item.folder.open')].map((e) => e.textContent).join('>');
          seen.add(`${Math.round(paper.top)},${Math.round(paper.left)},${Math.round(paper.height)} ${open}`);
          if (performance.now() < end) requestAnimationFrame(tick);
          else done([...seen]);
        };
        tick();
      }),
    ms,
  );
}

const centre = async (l: Locator) => {
  const b = (await l.boundingBox())!;
  return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
};

async function holdOnBassThenPick(page: Page, pick: string): Promise<void> {
  const bass = page.getByRole('menuitem', { name: 'Bass', exact: true });
  await bass.hover();
  const first = page.getByRole('menuitem', { name: new RegExp(`^${pick}`) });
  await first.waitFor();
  await page.waitForTimeout(300);
  // A still pointer: nothing moves and no other folder opens.
  expect(await sampleMenu(page, 1000)).toHaveLength(1);
  expect(await page.locator('.menu-item.folder.open').textContent()).toBe('Bass');

  // A diagonal move from "Bass" down across "Brass" and "Keyboard" into the open column keeps "Bass".
  const from = await centre(bass);
  const to = await centre(first);
  const lead = await centre(page.getByRole('menuitem', { name: 'Lead', exact: true }));
  await page.mouse.move(to.x - 20, lead.y, { steps: 6 });
  await page.mouse.move(to.x, to.y, { steps: 4 });
  expect(from.y).toBeLessThan(lead.y);
  await page.waitForTimeout(400);
  expect(await page.locator('.menu-item.folder.open').textContent()).toBe('Bass');
  await page.mouse.down();
  await page.mouse.up();
}

describe('preset menus', () => {
  for (const [width, height] of [
    [1180, 760],
    [910, 650],
  ]) {
    it(`hold still over a folder and pick from it at ${width} x ${height}`, async () => {
      const p = await openEditor(browser, { width, height }, { listing: kListing });
      const { page } = p;

      let from = (await p.samfui(Tag.PresetAction)).length;
      await page.getByTestId('patch-name').click();
      await holdOnBassThenPick(page, 'Bass 01');
      await expect
        .poll(async () => (await actionsSince(p, from)).filter((a) => a.operation === 'loadPatch'))
        .toEqual([{ operation: 'loadPatch', path: 'Bass/Bass 01.cvp' }]);

      from = (await p.samfui(Tag.PresetAction)).length;
      await page.getByTestId('tone-name-upper').click();
      await holdOnBassThenPick(page, 'Bass 01');
      await expect
        .poll(async () => (await actionsSince(p, from)).filter((a) => a.operation === 'loadTone'))
        .toEqual([{ operation: 'loadTone', slot: 'upper', path: 'Bass/Bass 01.cvp', source: 'upper' }]);
      await page.keyboard.press('Escape');

      // The Bank Builder: a row low in the dialog, so that the tall folder lies below it.
      await page.getByTestId('sysex-export').click();
      await page.getByRole('menuitem', { name: 'Bank Builder…' }).click();
      const rows = page.getByTestId('bank-row');
      await rows.first().waitFor();
      const row = rows.nth(8);
      await row.locator('.bank-patch').click();
      await holdOnBassThenPick(page, 'Bass 01');
      await expect.poll(() => row.locator('.bank-patch').textContent()).toBe('Bass 01');
      expect(p.errors).toEqual([]);
      await p.close();
    });
  }
});
