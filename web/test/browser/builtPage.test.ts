// The built document (one self-contained file in the fixed outline) and its early error trap.

import { mkdtempSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { kWebDir, launchBrowser, openPage } from './harness';

const kDist = join(kWebDir, 'dist/index.html');
const html = readFileSync(kDist, 'utf8');
// Markup only: what scripts and styles hold is their own text, not tags.
const markup = html
  .replace(/(<script\b[^>]*>)[\s\S]*?(<\/script>)/g, '$1$2')
  .replace(/(<style\b[^>]*>)[\s\S]*?(<\/style>)/g, '$1$2');

describe('built document', () => {
  it('is one file under 2 MB with nothing outside it', () => {
    expect(statSync(kDist).size).toBeLessThan(2 * 1024 * 1024);
    const refs = [...markup.matchAll(/\s(?:src|href)\s*=\s*"([^"]*)"/g)].map((m) => m[1]);
    expect(refs).toEqual(['data:,', ...refs.slice(1)]);
    expect(refs.filter((r) => !r.startsWith('data:'))).toEqual([]);
    const css = [...html.matchAll(/<style\b[^>]*>([\s\S]*?)<\/style>/g)].map((m) => m[1]).join('\n');
    const urls = [...css.matchAll(/url\(\s*["']?([^"')]+)/g)].map((m) => m[1]);
    expect(urls.length).toBeGreaterThan(0);
    expect(urls.filter((u) => !u.startsWith('data:'))).toEqual([]);
    expect(css).not.toMatch(/format\(["']woff["']\)/);
    expect(css.match(/font\/woff2/g)?.length).toBe(5);
  });

  it('follows the outline: head, inline style, trap, module script, style sheet, root and splash', () => {
    const order = [
      '<html lang="ja">',
      '<meta charset="UTF-8"',
      '<meta name="viewport" content="width=device-width, initial-scale=1.0, maximum-scale=1.0, minimum-scale=1.0, user-scalable=no"',
      '<link rel="icon" href="data:,"',
      '<title>Corvel-9</title>',
      '<style>',
      '<script>',
      '<script type="module"',
      '<style',
      '<div id="root"></div>',
      '<div id="splash" aria-hidden="true"></div>',
    ];
    let at = -1;
    for (const piece of order) {
      const next = markup.indexOf(piece, at + 1);
      expect(next, piece).toBeGreaterThan(at);
      at = next;
    }
    expect(markup.match(/<script\b/g)).toHaveLength(2);
    const sheet = [...html.matchAll(/<style\b[^>]*>([\s\S]*?)<\/style>/g)][1][1];
    expect(sheet).toContain('@font-face');
  });
});

describe('early error trap', () => {
  let browser: Browser;
  let dir: string;
  beforeAll(async () => {
    browser = await launchBrowser();
    dir = mkdtempSync(join(tmpdir(), 'cv9-trap-'));
  });
  afterAll(async () => {
    await browser?.close();
  });

  /** The built head with its trap, and a module script of our own in place of the application. */
  function fixture(name: string, moduleScript: string): string {
    const head = html.slice(0, html.indexOf('<script type="module"'));
    const file = join(dir, name);
    writeFileSync(
      file,
      `${head}<script type="module">${moduleScript}</script></head><body><div id="root"></div><div id="splash" aria-hidden="true"></div></body></html>`,
    );
    return pathToFileURL(file).href;
  }

  const splashText = (p: Awaited<ReturnType<typeof openPage>>) => p.page.locator('#splash').innerText();

  it('reports a syntax error in the module script after 5 s, with its position', async () => {
    const url = fixture('syntax.html', '\nconst broken = ;\n');
    const p = await openPage(browser, { clock: true, url, host: false });
    await p.page.clock.runFor(4999);
    expect(await splashText(p)).toBe('');
    await p.page.clock.runFor(1);
    const text = await splashText(p);
    expect(text).toContain('Corvel-9 UI failed to start.\nError: ');
    expect(text).toMatch(/SyntaxError.* @file:\/\/.*syntax\.html:\d+:\d+/);
    expect(text).toContain(
      'Please contact support with the log file:\nWindows: %TEMP%\\corvel9.log   macOS: $TMPDIR/corvel9.log',
    );
    const recorded = await p.page.evaluate(() => (window as unknown as { __cv9FirstError?: string }).__cv9FirstError);
    expect(recorded!.length).toBeLessThanOrEqual(500);
    await p.close();
  });

  it('keeps only the first error, cut to 500 characters', async () => {
    const url = fixture(
      'many.html',
      `queueMicrotask(() => { throw new Error('${'x'.repeat(600)}'); }); queueMicrotask(() => { throw new Error('second'); });`,
    );
    const p = await openPage(browser, { clock: true, url, host: false });
    await p.page.clock.runFor(5000);
    const recorded = await p.page.evaluate(() => (window as unknown as { __cv9FirstError?: string }).__cv9FirstError);
    expect(recorded).toMatch(/^Uncaught Error: x+$/);
    expect(recorded).toHaveLength(500);
    await p.close();
  });

  it('shows nothing before 12 s without an error, then the fallback while the root is empty', async () => {
    const url = fixture('silent.html', '/* the application never mounts */');
    const p = await openPage(browser, { clock: true, url, host: false });
    await p.page.clock.runFor(11999);
    expect(await splashText(p)).toBe('');
    await p.page.clock.runFor(1);
    expect(await splashText(p)).toContain('No error was reported (the UI script may not have run).');
    await p.close();
  });

  it('shows nothing at 12 s when the application has mounted', async () => {
    const p = await openPage(browser, { clock: true });
    await p.page.clock.runFor(12500);
    await p.page.getByTestId('instrument-editor').waitFor();
    expect(await splashText(p)).toBe('');
    expect(await p.page.locator('#splash').getAttribute('class')).toBe('hidden');
    await p.close();
  });
});
