// `npm run screenshots`: the page's screens in English and Japanese at the default and the smallest
// sizes, written to web/review/ with an index.html that shows them side by side. A review aid, not a
// test: nothing is compared with earlier pictures.

import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { kWebDir, launchBrowser, popoverShown, settle, type TestPage } from '../browser/harness';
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
    { name: 'browser', size, setup: click('preset-browser-button') },
    { name: 'learn', size, setup: learnMode },
    { name: 'sysex-import', size, setup: click('sysex-import') },
    { name: 'sysex-export', size, setup: click('sysex-export') },
    { name: 'sysex-dump', size, setup: click('sysex-dump') },
    { name: 'help', size, setup: click('help-button') },
    { name: 'licences', size, setup: click('credit-link') },
    { name: 'version-warning', size, version: '1.0.20' },
  ]),
  { name: 'expanded', size: [910, 1000], setup: click('expand-toggle') },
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
  const p = await openEditor(
    browser,
    { width, height, lang: lang === 'ja' ? 'ja-JP' : 'en-US' },
    {
      variant: scene.fx ? 'fx' : 'synth',
      version: scene.version,
      prefs: { lang },
      listing: scene.fx ? undefined : listing(),
    },
  );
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
