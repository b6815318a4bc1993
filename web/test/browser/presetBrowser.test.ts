// The preset browser, the preset and tone menus and patch stepping with the fake host.

import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { launchBrowser, type TestPage } from './harness';
import { openEditor, Tag } from './initialPush';

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

const five = {
  presetRoot: '/home/user/Documents/Corvel-9',
  patches: [
    { name: 'BS Deep Floor', path: 'Bass/BS Deep Floor.cvp', isWhole: true, keyMode: 0, isFactory: true },
    { name: 'BS Rubber', path: 'Bass/BS Rubber.cvp', isWhole: false, keyMode: 3, isFactory: true },
    { name: 'Glass Keys', path: 'Keyboard/Glass Keys.cvp', isWhole: true, keyMode: 0, isFactory: true },
    { name: 'Night Pad', path: 'My Sounds/Night Pad.cvp', isWhole: true, keyMode: 0 },
    { name: 'Sketch', path: 'Sketch.cvp', isWhole: false, keyMode: 2 },
    { name: 'Init', path: 'builtin:init', isBuiltin: true },
  ],
  factoryPresetsMissing: false,
};

/** Preset actions since `from`, without the browser-state syncs that follow every change. */
async function actions(p: TestPage, from = 0): Promise<Record<string, unknown>[]> {
  return (await p.samfui(Tag.PresetAction))
    .slice(from)
    .map((m) => JSON.parse(m.text))
    .filter((a) => a.operation !== 'setBrowserState');
}
const actionCount = async (p: TestPage) => (await p.samfui(Tag.PresetAction)).length;

async function waitAction(p: TestPage, from: number, operation: string): Promise<Record<string, unknown>> {
  for (let i = 0; i < 100; i++) {
    const found = (await actions(p, from)).find((a) => a.operation === operation);
    if (found) return found;
    await p.page.waitForTimeout(20);
  }
  throw new Error(`no ${operation} action`);
}

const loadReply = (name: string, path: string, values: Record<number, number> = {}) =>
  JSON.stringify({
    operation: 'loadPatch',
    status: 'ok',
    fileRef: { name, path },
    upperTone: { name, path: `embedded:${path}#upper` },
    lowerTone: { name, path: `embedded:${path}#lower` },
    values,
  });

describe('preset browser', () => {
  it('opens with a snapshot, searches, loads with keys, edits tags, restores and closes', async () => {
    const p = await openEditor(browser, {}, { listing: five });
    const { page } = p;

    let from = await actionCount(p);
    await page.getByTestId('preset-browser-button').click();
    await page.getByTestId('preset-browser').waitFor();
    expect((await actions(p, from)).map((a) => a.operation)).toEqual(['captureSnapshot', 'refreshLibrary']);
    const rows = page.getByTestId('preset-row');
    expect(await rows.count()).toBe(6);

    // A search, then ArrowDown in the field loads the first result.
    await page.getByTestId('preset-search').fill('bass');
    await expect.poll(() => rows.count()).toBe(2); // the results follow the field when the page has time
    from = await actionCount(p);
    await page.getByTestId('preset-search').press('ArrowDown');
    expect(await waitAction(p, from, 'loadPatch')).toEqual({ operation: 'loadPatch', path: 'Bass/BS Deep Floor.cvp' });
    // The scope of the search goes out once the typing has been quiet for 300 ms.
    expect(await waitAction(p, from, 'setNavScope')).toEqual({
      operation: 'setNavScope',
      paths: ['Bass/BS Deep Floor.cvp', 'Bass/BS Rubber.cvp'],
    });
    await p.samfd(Tag.PresetActionResult, loadReply('BS Deep Floor', 'Bass/BS Deep Floor.cvp', { 29: 0.5 }));
    await page.getByTestId('patch-name').getByText('BS Deep Floor').waitFor();
    expect(await page.getByTestId('scope-label').textContent()).toBe('\u201cbass\u201d');

    // Keys move (and load) on the list; the host does not get them.
    const keysBefore = (await p.samfui(Tag.ForwardKeyEvent)).length;
    from = await actionCount(p);
    await page.keyboard.press('ArrowDown');
    expect(await waitAction(p, from, 'loadPatch')).toMatchObject({ path: 'Bass/BS Rubber.cvp' });
    expect(await rows.nth(1).getAttribute('aria-selected')).toBe('true');

    // Tag edit: digits toggle the categories of the selected patch.
    await page.getByTestId('tag-edit-toggle').click();
    await page.getByTestId('browser-results').focus();
    from = await actionCount(p);
    await page.keyboard.press('4');
    expect(await waitAction(p, from, 'setTags')).toEqual({
      operation: 'setTags',
      path: 'Bass/BS Rubber.cvp',
      tags: ['Bass', 'Lead'],
    });
    await p.samfd(
      Tag.PresetActionResult,
      JSON.stringify({ operation: 'setTags', status: 'ok', path: 'Bass/BS Rubber.cvp', tags: ['Bass', 'Lead'] }),
    );
    from = await actionCount(p);
    await page.keyboard.press('Backspace');
    expect(await waitAction(p, from, 'setTags')).toEqual({
      operation: 'setTags',
      path: 'Bass/BS Rubber.cvp',
      tags: [],
    });
    expect(await page.getByTestId('tag-edit-bar').textContent()).toContain('BS Rubber');
    expect(await p.samfui(Tag.ForwardKeyEvent)).toHaveLength(keysBefore);
    await page.getByTestId('tag-edit-toggle').click();

    // The right-click menu: favourites and categories.
    await rows.nth(0).click({ button: 'right' });
    const menu = page.getByRole('menu');
    await menu.waitFor();
    await page.getByRole('menuitem', { name: 'Add to Favorites' }).click();
    const prefs = (await p.samfui(Tag.UIPrefs)).map((m) => JSON.parse(m.text));
    expect(prefs.at(-1).favoritePatches).toEqual(['Bass/BS Deep Floor.cvp']);

    // Load target "UPPER": a row loads its tone into the upper slot.
    await page.getByRole('button', { name: 'UPPER', exact: true }).click();
    from = await actionCount(p);
    await rows.nth(1).click();
    expect(await waitAction(p, from, 'loadTone')).toEqual({
      operation: 'loadTone',
      slot: 'upper',
      path: 'Bass/BS Rubber.cvp',
      source: 'upper',
    });

    // Restore: the snapshot comes back with its values.
    from = await actionCount(p);
    await page.getByTestId('browser-restore').click();
    await waitAction(p, from, 'restoreSnapshot');
    await p.samfd(
      Tag.PresetActionResult,
      JSON.stringify({ operation: 'restoreSnapshot', status: 'ok', values: { 29: 0.25 } }),
    );
    await page.getByTestId('patch-name').getByText('Init').waitFor();

    // Escape closes the browser and discards the snapshot.
    from = await actionCount(p);
    await page.getByTestId('browser-results').focus();
    await page.keyboard.press('Escape');
    await page.getByTestId('preset-browser').waitFor({ state: 'detached' });
    expect((await actions(p, from)).map((a) => a.operation)).toContain('discardSnapshot');
    expect(await page.locator('[data-control-id="param:upper:vcf.cutoff"]').getAttribute('aria-valuenow')).toBe('0.25');
    expect(p.errors).toEqual([]);
    await p.close();
  });

  it('draws only the rows near the view of 5000 patches; keys and scrolling reach the last one', async () => {
    const name = (i: number) => `Patch ${String(i).padStart(4, '0')}`;
    const patches = Array.from({ length: 5000 }, (_, i) => ({
      name: name(i),
      path: `Big/${name(i)}.cvp`,
      isWhole: true,
    }));
    const last = 'Big/Patch 4999.cvp';
    const p = await openEditor(browser, {}, { listing: { presetRoot: '/x', patches, factoryPresetsMissing: false } });
    const { page } = p;
    await page.getByTestId('preset-browser-button').click();
    const rows = page.getByTestId('preset-row');
    await rows.first().waitFor();
    expect(await page.getByTestId('browser-count').textContent()).toBe('5001 / 5001'); // with Init
    const bounded = async () => {
      const n = await rows.count();
      expect(n).toBeGreaterThan(20);
      expect(n).toBeLessThan(300);
    };
    await bounded();
    const list = page.getByTestId('browser-results');
    const inView = (path: string) =>
      page.evaluate((path) => {
        const row = document.querySelector(`[data-testid="preset-row"][data-path="${path}"]`);
        const panel = document.querySelector('[data-testid="browser-results"]')!.getBoundingClientRect();
        const box = row?.getBoundingClientRect();
        return !!box && box.left >= panel.left && box.right <= panel.right && box.bottom <= panel.bottom;
      }, path);
    const selected = () => page.locator('[data-testid="preset-row"][aria-selected="true"]').getAttribute('data-path');

    // End selects (and loads) the last patch and brings its column into view; arrows move from there.
    await list.focus();
    let from = await actionCount(p);
    await page.keyboard.press('End');
    expect(await waitAction(p, from, 'loadPatch')).toEqual({ operation: 'loadPatch', path: last });
    await expect.poll(selected).toBe(last);
    expect(await inView(last)).toBe(true);
    await bounded();
    await page.keyboard.press('ArrowUp');
    await expect.poll(selected).toBe('Big/Patch 4998.cvp');
    await page.keyboard.press('ArrowLeft'); // the same height in the column before
    const rowsPerColumn = await page.evaluate(() => {
      const panel = document.querySelector('[data-testid="browser-results"]') as HTMLElement;
      return Math.floor((panel.clientHeight - 6) / 20);
    });
    await expect.poll(selected).toBe(`Big/${name(4998 - rowsPerColumn)}.cvp`);

    // Home goes back to the start; scrolling the panel to its end draws the last patch again.
    await page.keyboard.press('Home');
    await expect.poll(selected).toBe('builtin:init');
    expect(await inView('builtin:init')).toBe(true);
    expect(await page.locator(`[data-path="${last}"]`).count()).toBe(0);
    // A vertical wheel notch of 40 units scrolls sideways by one column (about 247 px at this size).
    const box = (await list.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel(0, 40);
    await expect.poll(() => list.evaluate((el) => el.scrollLeft)).toBeGreaterThan(200);
    expect(await list.evaluate((el) => el.scrollLeft)).toBeLessThan(300);
    await list.evaluate((el) => el.scrollTo({ left: el.scrollWidth }));
    await expect.poll(() => inView(last)).toBe(true);
    await bounded();
    expect(p.errors).toEqual([]);
    await p.close();
  });

  it('loads from the preset and tone menus and steps through a folder', async () => {
    const p = await openEditor(browser, {}, { listing: five });
    const { page } = p;

    let from = await actionCount(p);
    await page.getByTestId('patch-name').click();
    expect(await waitAction(p, from, 'refreshLibrary')).toEqual({ operation: 'refreshLibrary' });
    await page.getByRole('menuitem', { name: 'Bass' }).click();
    await page.getByRole('menuitem', { name: 'BS Rubber' }).click();
    expect(await waitAction(p, from, 'loadPatch')).toEqual({ operation: 'loadPatch', path: 'Bass/BS Rubber.cvp' });
    expect(await page.getByRole('menu').count()).toBe(0); // not pinned: the menu closed
    await p.samfd(Tag.PresetActionResult, loadReply('BS Rubber', 'Bass/BS Rubber.cvp'));
    await page.getByTestId('patch-name').getByText('BS Rubber').waitFor();

    // Next in the folder wraps to the first patch of "Bass".
    from = await actionCount(p);
    const next = page.locator('[data-control-id="action:patch-next"]');
    expect(await next.getAttribute('title')).toBe('Next patch in this folder');
    await next.click();
    expect(await waitAction(p, from, 'loadPatch')).toEqual({ operation: 'loadPatch', path: 'Bass/BS Deep Floor.cvp' });

    // The tone menu: copy from the other tone, and the U / L buttons of a dual patch.
    await page.getByTestId('tone-name-upper').click();
    await page.getByRole('menuitem', { name: 'Copy from LOWER' }).waitFor();
    await page.getByRole('menuitem', { name: 'Bass' }).click();
    const rubber = page.getByRole('menuitem', { name: /BS Rubber/ });
    from = await actionCount(p);
    await rubber.getByRole('button', { name: 'Load Lower tone' }).click();
    expect(await waitAction(p, from, 'loadTone')).toEqual({
      operation: 'loadTone',
      slot: 'upper',
      path: 'Bass/BS Rubber.cvp',
      source: 'lower',
    });
    await page.getByTestId('tone-badge-upper').waitFor();
    expect(p.errors).toEqual([]);
    await p.close();
  });
});
