// Drives the built page in headless Debian Chromium with a recording fake host bridge.

import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium, type Browser, type Page } from 'playwright-core';

export const kWebDir = resolve(__dirname, '../..');
export const kPageUrl = pathToFileURL(join(kWebDir, 'dist/index.html')).href;
export const kArtifactsDir = join(kWebDir, 'test-results');
/**
 * Page clock time when a page opened with a clock starts. The clock runs in real time between
 * installing and pausing it, so the start lies far enough ahead that a slow, loaded machine never
 * overtakes it (no page is loaded yet, so jumping there fires nothing).
 */
export const kClockStart = 3_600_000;

export function launchBrowser(): Promise<Browser> {
  // Playwright gives every launch a new, empty --user-data-dir of its own.
  return chromium.launch({
    executablePath: process.env.CV9_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

export interface Posted {
  msg: string;
  at: number;
  [field: string]: unknown;
}

export interface PageOptions {
  /** Install the fake WebView2 host object (default true). */
  host?: boolean;
  lang?: string;
  width?: number;
  height?: number;
  /** Install a controllable clock before the page's scripts run. */
  clock?: boolean;
  url?: string;
  /** Runs on the new page before it navigates (request routes, init scripts). */
  beforeLoad?: (page: Page) => Promise<void>;
}

export interface TestPage {
  page: Page;
  console: string[];
  errors: string[];
  /** Messages the page posted to the host, each with the page clock time it was posted at. */
  sent(): Promise<Posted[]>;
  samfui(tag: number): Promise<{ text: string; data: string; at: number }[]>;
  samfd(tag: number, payload: string | Uint8Array): Promise<void>;
  spvfd(index: number, value: number): Promise<void>;
  scvfd(tag: number, value: number): Promise<void>;
  close(): Promise<void>;
}

export async function openPage(browser: Browser, opts: PageOptions = {}): Promise<TestPage> {
  const context = await browser.newContext({
    viewport: { width: opts.width ?? 1180, height: opts.height ?? 760 },
    locale: opts.lang ?? 'en-US',
  });
  const page = await context.newPage();
  if (opts.clock) {
    // Time stands still at kClockStart until a test moves it.
    await page.clock.install({ time: 0 });
    await page.clock.pauseAt(kClockStart);
  }
  if (opts.host !== false) {
    await page.addInitScript(() => {
      const w = window as unknown as { __sent: unknown[]; chrome: { webview: unknown } };
      w.__sent = [];
      w.chrome = Object.assign((window as unknown as { chrome?: object }).chrome ?? {}, {
        webview: { postMessage: (m: object) => w.__sent.push({ ...JSON.parse(JSON.stringify(m)), at: Date.now() }) },
      }) as { webview: unknown };
    });
  }
  if (opts.beforeLoad) await opts.beforeLoad(page);
  const consoleLines: string[] = [];
  const errors: string[] = [];
  page.on('console', (m) => consoleLines.push(m.text()));
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(opts.url ?? kPageUrl);

  const sent = () => page.evaluate(() => (window as unknown as { __sent?: Posted[] }).__sent ?? []);
  return {
    page,
    console: consoleLines,
    errors,
    sent,
    async samfui(tag) {
      return (await sent())
        .filter((m) => m.msg === 'SAMFUI' && m.msgTag === tag)
        .map((m) => ({ data: String(m.data), text: Buffer.from(String(m.data), 'base64').toString('utf8'), at: m.at }));
    },
    async samfd(tag, payload) {
      const b64 = Buffer.from(typeof payload === 'string' ? Buffer.from(payload, 'utf8') : payload).toString('base64');
      // As the plug-in calls it: the second argument is the Base64 length + 1, or 0 without data.
      await page.evaluate(
        ([t, d]) =>
          (window as unknown as { SAMFD: (a: number, b: number, c: string) => void }).SAMFD(
            t as number,
            d ? (d as string).length + 1 : 0,
            d as string,
          ),
        [tag, b64],
      );
    },
    async spvfd(index, value) {
      await page.evaluate(
        ([i, v]) => (window as unknown as { SPVFD: (a: number, b: number) => void }).SPVFD(i, v),
        [index, value],
      );
    },
    async scvfd(tag, value) {
      await page.evaluate(
        ([i, v]) => (window as unknown as { SCVFD: (a: number, b: number) => void }).SCVFD(i, v),
        [tag, value],
      );
    },
    async close() {
      await context.close();
    },
  };
}

/** Lets the page render what it was just told: two animation frames (no fixed wait). */
export async function settle(page: Page): Promise<void> {
  await page.evaluate(
    () => new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => done()))),
  );
}

/** Waits until the open popover has finished fading in, so a screenshot shows it whole. */
export async function popoverShown(page: Page): Promise<void> {
  await page.waitForFunction(() => {
    const paper = document.querySelector('.MuiPopover-paper');
    return paper !== null && getComputedStyle(paper).opacity === '1';
  });
}

export async function screenshot(page: Page, name: string): Promise<void> {
  mkdirSync(kArtifactsDir, { recursive: true });
  await page.screenshot({ path: join(kArtifactsDir, `${name}.png`) });
}
