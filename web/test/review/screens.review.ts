// `npm run screenshots`: the page's screens in English and Japanese at the default and the smallest
// sizes, written to web/review/ with an index.html that shows them side by side. A review aid, not a
// test: nothing is compared with earlier pictures.

import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { kWebDir, launchBrowser, openPage, popoverShown, settle, type TestPage } from '../browser/harness';
import { openEditor, Tag } from '../browser/initialPush';
import { listing } from '../fixtures/library';
import { ParamId } from '../../src/params/ParamId';

const kOut = join(kWebDir, 'review');
const kLangs = ['en', 'ja'] as const;
type Lang = (typeof kLangs)[number];

interface Scene {
  name: string;
  size: [number, number];
  fx?: boolean;
  version?: string;
  /** Leaves the page waiting for the plug-in: no initial push. */
  noPush?: boolean;
  /** Runs before the page loads (request routes). */
  beforeLoad?: (page: Page) => Promise<void>;
  /** Brings the page into the scene after the push. */
  setup?: (p: TestPage) => Promise<void>;
}

const kDefault: [number, number] = [1180, 760];
const kSmall: [number, number] = [910, 650];
const kFx: [number, number] = [900, 200];

const click = (id: string) => async (p: TestPage) => {
  await p.page.getByTestId(id).click();
  await popoverShown(p.page).catch(() => undefined);
};

async function learnMode(p: TestPage): Promise<void> {
  await p.samfd(
    Tag.MidiLearnState,
    JSON.stringify({ active: false, selectedParamIdx: null, assignments: { 29: 74, 10001: 21, 0: 7 } }),
  );
  await p.page.getByTestId('cc-learn-button').click();
  await p.page.locator('[data-for="param:upper:vcf.resonance"]').click();
  await p.page.getByTestId('cc-editor').waitFor();
}

/** Opens a SYSEX menu and chooses its n-th item (the same in both languages). */
const sysexItem = (button: string, n: number) => async (p: TestPage) => {
  await p.page.getByTestId(button).click();
  await p.page.getByRole('menuitem').nth(n).click();
  await p.page.getByRole('dialog').waitFor();
};

const reply = (p: TestPage, r: object) => p.samfd(Tag.PresetActionResult, JSON.stringify(r));

const vectors = JSON.parse(readFileSync(join(kWebDir, '../tests/vectors/mks80-dumps.json'), 'utf8'));
const kBank = Buffer.from(vectors.dumps[0].hex.split(' ').map((h: string) => parseInt(h, 16)));

async function openBrowser(p: TestPage, query = ''): Promise<void> {
  await p.page.getByTestId('preset-browser-button').click();
  await p.page.getByTestId('preset-row').first().waitFor();
  if (query) await p.page.getByTestId('preset-search').fill(query);
}

/** A React commit that fails (a node the page owns removed behind its back) shows the error panel. */
async function errorPanel(p: TestPage): Promise<void> {
  await openBrowser(p);
  await p.page.evaluate(() => document.querySelector('[data-testid="preset-browser"]')!.remove());
  await p.page.getByTestId('preset-browser-button').click();
  await p.page.getByRole('alert').waitFor();
}

const kScenes: Scene[] = [
  ...[kDefault, kSmall].flatMap((size): Scene[] => [
    { name: 'editor-upper', size },
    {
      name: 'editor-lower-split',
      size,
      setup: async (p) => {
        await p.spvfd(3, 2 / 3);
        await p.page.getByTestId('tone-tab-lower').click();
      },
    },
    {
      name: 'flow-vcf',
      size,
      setup: async (p) => {
        await p.page.locator('[data-control-id="param:upper:vcf.cutoff"]').hover();
        await p.page.locator('[data-edge]').first().waitFor({ state: 'attached' });
      },
    },
    {
      name: 'hint-modes',
      size,
      setup: async (p) => {
        await p.page.locator('[data-flow-id="upper:lfo-1"] .hint-label').last().click();
        await popoverShown(p.page);
      },
    },
    {
      name: 'value-entry',
      size,
      setup: async (p) => {
        await p.page.locator('[data-control-id="param:upper:vcf.resonance"]').dblclick();
        await p.page.getByRole('dialog').waitFor();
      },
    },
    {
      name: 'patch-menu',
      size,
      setup: async (p) => {
        await p.page.locator('.patch-name-button').click();
        await p.page.getByRole('menu').first().waitFor();
      },
    },
    { name: 'tone-menu', size, setup: click('tone-name-upper') },
    { name: 'browser', size, setup: click('preset-browser-button') },
    { name: 'browser-search', size, setup: (p) => openBrowser(p, 'pad') },
    { name: 'browser-no-result', size, setup: (p) => openBrowser(p, 'zzzz') },
    {
      name: 'browser-tag-edit',
      size,
      setup: async (p) => {
        await openBrowser(p);
        await p.page.locator('[data-testid="preset-row"][data-path="My Sounds/Night Pad.cvp"]').click();
        await p.page.getByTestId('tag-edit-toggle').click();
        await p.page.getByTestId('tag-edit-bar').waitFor();
      },
    },
    {
      name: 'browser-row-menu',
      size,
      setup: async (p) => {
        await openBrowser(p);
        await p.page.getByTestId('preset-row').nth(2).click({ button: 'right' });
        await p.page.getByRole('menu').waitFor();
      },
    },
    {
      name: 'port-menu',
      size,
      setup: async (p) => {
        await p.samfd(
          Tag.MidiPortList,
          JSON.stringify({
            inputs: ['MKS-80 MIDI 1', 'USB MIDI Interface'],
            outputs: ['MKS-80 MIDI 1', 'USB MIDI Interface'],
            selectedIn: 'MKS-80 MIDI 1',
            selectedOut: 'MKS-80 MIDI 1',
          }),
        );
        await click('midi-port-button')(p);
      },
    },
    { name: 'bank-builder', size, setup: sysexItem('sysex-export', 1) },
    { name: 'mks-prepare', size, setup: sysexItem('sysex-dump', 1) },
    {
      name: 'mks-waiting',
      size,
      setup: sysexItem('sysex-import', 1),
    },
    {
      name: 'mks-choice',
      size,
      setup: async (p) => {
        await sysexItem('sysex-import', 1)(p);
        await reply(p, { operation: 'mksBulkDumpAvailable', status: 'ok', datMessages: 16 });
        await p.page.getByRole('dialog').getByRole('button', { name: '.mid' }).waitFor();
      },
    },
    {
      name: 'mks-checksums',
      size,
      setup: async (p) => {
        await sysexItem('sysex-dump', 1)(p);
        await p.page.getByRole('dialog').focus();
        await p.page.keyboard.press('Enter');
        await p.page.getByRole('dialog').waitFor({ state: 'detached' });
        const damaged = Buffer.from(kBank);
        damaged[20] ^= 1;
        await reply(p, {
          operation: 'loadMksMidForDump',
          status: 'ok',
          data: damaged.toString('base64'),
          sourceName: 'bad.syx',
        });
        await p.page.getByRole('dialog').waitFor();
      },
    },
    {
      name: 'update-chip',
      size,
      beforeLoad: async (page) => {
        await page.route('https://veltrane.example/api/corvel-9/version', (route) =>
          route.fulfill({
            body: '{"version":"1.1.0"}',
            contentType: 'application/json',
            headers: { 'access-control-allow-origin': '*' },
          }),
        );
      },
      setup: (p) => p.page.getByTestId('update-chip').waitFor(),
    },
    { name: 'error-panel', size, setup: errorPanel },
    // The edition settles without word from the plug-in after a moment; then the editor waits.
    { name: 'waiting', size, noPush: true, setup: (p) => p.page.locator('.tone-area.waiting').waitFor() },
    { name: 'learn', size, setup: learnMode },
    { name: 'sysex-import', size, setup: click('sysex-import') },
    { name: 'sysex-export', size, setup: click('sysex-export') },
    { name: 'sysex-dump', size, setup: click('sysex-dump') },
    { name: 'help', size, setup: click('help-button') },
    { name: 'licences', size, setup: click('credit-link') },
    { name: 'version-warning', size, version: '1.0.20' },
  ]),
  // The smallest expanded window, the size Expand makes from the default one, and a larger one.
  ...(
    [
      [910, 1000],
      [1180, 1000],
      [1400, 1100],
    ] as [number, number][]
  ).map((size): Scene => ({
    name: 'expanded',
    size,
    setup: async (p) => {
      await click('expand-toggle')(p);
      // Off the panels, so the signal-flow overlay draws nothing.
      await p.page.mouse.move(2, 2);
    },
  })),
  {
    name: 'flow-vco-sync',
    size: kDefault,
    setup: async (p) => {
      await p.spvfd(ParamId.VCOSync, 1);
      await p.page.locator('[data-flow-id="upper:vco-2"] .module-title').hover();
      await p.page.locator('[data-edge]').first().waitFor({ state: 'attached' });
    },
  },
  { name: 'fx', size: kFx, fx: true },
  {
    name: 'fx-type-menu',
    size: kFx,
    fx: true,
    setup: async (p) => {
      await p.page.locator('[data-control-id="effect:slot0:type"]').click();
      await popoverShown(p.page);
    },
  },
  { name: 'fx-version-warning', size: kFx, fx: true, version: '1.0.20' },
  { name: 'fx-licences', size: kFx, fx: true, setup: click('credit-link') },
];

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
  if (!process.env.CV9_REVIEW_ONLY) rmSync(kOut, { recursive: true, force: true });
  mkdirSync(kOut, { recursive: true });
});
afterAll(async () => {
  await browser?.close();
});

async function capture(scene: Scene, lang: Lang): Promise<string> {
  const [width, height] = scene.size;
  const opts = { width, height, lang: lang === 'ja' ? 'ja-JP' : 'en-US', beforeLoad: scene.beforeLoad };
  const p = scene.noPush
    ? await openPage(browser, opts)
    : await openEditor(browser, opts, {
        variant: scene.fx ? 'fx' : 'synth',
        version: scene.version,
        prefs: { lang },
        listing: scene.fx ? undefined : listing(),
      });
  await scene.setup?.(p);
  await settle(p.page);
  await (p.page as Page).waitForTimeout(300);
  const file = `${scene.name}-${width}x${height}-${lang}.png`;
  await p.page.screenshot({ path: join(kOut, file) });
  if (p.errors.length > 0) console.warn(file, p.errors);
  await p.close();
  return file;
}

// CV9_REVIEW_ONLY=<text> captures only the scenes whose name contains the text.
const only = process.env.CV9_REVIEW_ONLY ?? '';
const rows: string[] = [];

it.each(kScenes.filter((s) => s.name.includes(only)).map((s) => [`${s.name} ${s.size.join('x')}`, s] as const))(
  '%s',
  async (_, scene) => {
    const files = [];
    for (const lang of kLangs) files.push(await capture(scene, lang));
    rows.push(
      `<h2>${scene.name} ${scene.size.join(' x ')}</h2><div class="row">${files
        .map((f) => `<figure><img src="${f}"><figcaption>${f}</figcaption></figure>`)
        .join('')}</div>`,
    );
  },
);

afterAll(() => {
  writeFileSync(
    join(kOut, 'index.html'),
    `<!doctype html><meta charset="utf-8"><title>Corvel-9 page review</title><style>
body{background:#111;color:#ddd;font:13px sans-serif}.row{display:flex;gap:12px;align-items:flex-start}
img{max-width:100%;border:1px solid #444}figure{margin:0;flex:1}</style>${rows.join('\n')}`,
  );
});
