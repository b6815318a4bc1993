// Runs the built page in headless Chromium against the real plug-in: cv9-bridge speaks the page
// bridge as JSON lines; this harness is the web view on the other side. It installs the WebKit
// message handler the page posts to (each message goes up as the JSON text WebKitGTK would give),
// evaluates every script line in the page in order, answers scripts that want a result, follows
// loads and bounds, and keeps every other line for the test.

import { spawn, type ChildProcessByStdio } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import type { Readable, Writable } from 'node:stream';
import { pathToFileURL } from 'node:url';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect } from 'vitest';
import { launchBrowser } from '../browser/harness';

export const kRepoRoot = resolve(__dirname, '../../..');

/** The bridge program: CV9_BRIDGE (default build/tools/cv9-bridge), "-fx" appended for the effect. */
export function bridgeProgram(fx = false): string {
  const base = process.env.CV9_BRIDGE ?? join(kRepoRoot, 'build/tools/cv9-bridge');
  return fx ? `${base}-fx` : base;
}

/** Missing programs skip the tests on a developer's machine and fail them under CI=true. */
export const kBridgeMissing = !existsSync(bridgeProgram()) || !existsSync(bridgeProgram(true));

/** Opens a session whose editor is on screen (the instrument's, or the effect-only edition's). */
export type OpenSession = (options?: BridgeOptions) => Promise<BridgeSession>;

/**
 * A group of tests against the bridge with one browser for the group: skipped on a developer's
 * machine without the programs, failing under CI=true.
 */
export function describeBridge(name: string, body: (open: OpenSession) => void): void {
  describe.skipIf(kBridgeMissing && process.env.CI !== 'true')(name, () => {
    let browser: Browser;
    beforeAll(async () => {
      if (kBridgeMissing) throw new Error(`${bridgeProgram()} or its -fx twin is not built (CI=true needs them)`);
      browser = await launchBrowser();
    });
    afterAll(async () => {
      await browser?.close();
    });
    body(async (options = {}) => {
      const s = await BridgeSession.start(browser, options);
      await s.page.getByTestId(options.fx ? 'fx-editor' : 'instrument-editor').waitFor();
      return s;
    });
  });
}

export type Line = { kind: string; [member: string]: any };

export interface BridgeOptions {
  fx?: boolean;
  args?: string[];
  /** Runs once the bridge has said hello, before the web view says it can load the page. */
  beforeReady?: (s: BridgeSession) => Promise<void>;
}

export class BridgeSession {
  readonly root: string;
  readonly lines: Line[] = [];
  page!: Page;
  private context!: BrowserContext;
  private child!: ChildProcessByStdio<Writable, Readable, null>;
  private queue: Line[] = [];
  private working = false;
  private waiters: { pred: (l: Line) => boolean; done: (l: Line) => void }[] = [];
  private exited: Promise<number | null>;
  private exitCode: number | null = null;
  readonly errors: string[] = [];

  private constructor(root: string) {
    this.root = root;
    this.exited = Promise.resolve(null);
  }

  /** Starts the bridge in a fresh sandbox of folders and loads its page in a new browser context. */
  static async start(browser: Browser, options: BridgeOptions = {}): Promise<BridgeSession> {
    const root = mkdtempSync(join(tmpdir(), 'cv9-bridge-'));
    const s = new BridgeSession(root);
    const dir = (name: string) => {
      const p = join(root, name);
      mkdirSync(p, { recursive: true });
      return p;
    };
    const env: NodeJS.ProcessEnv = { ...process.env };
    for (const k of Object.keys(env)) if (k.startsWith('XDG_') || k.startsWith('LC_')) delete env[k];
    Object.assign(env, {
      HOME: dir('home'),
      TEMP: dir('tmp'),
      TMP: dir('tmp'),
      TMPDIR: dir('tmp'),
      XDG_CONFIG_HOME: dir('config'),
      XDG_STATE_HOME: dir('state'),
      XDG_DATA_HOME: dir('data'),
      XDG_DOCUMENTS_DIR: dir('documents'),
      LANG: 'en_US.UTF-8',
    });

    s.context = await browser.newContext({ viewport: { width: 1180, height: 760 }, locale: 'en-US' });
    s.page = await s.context.newPage();
    s.page.on('pageerror', (e) => s.errors.push(e.message));
    // A script of the host that throws (one that calls a receiver the page has not defined yet,
    // say) shows only as a console error. The browser's own reports of a failed request are left
    // out: the sandbox has no network for the page's update check.
    s.page.on('console', (m) => {
      if (m.type() === 'error' && !m.text().startsWith('Failed to load resource'))
        s.errors.push(`console: ${m.text()}`);
    });
    await s.page.exposeBinding('__cv9Post', (_source, text: string) => s.send({ kind: 'post', json: text }));
    await s.page.addInitScript(() => {
      const w = window as unknown as {
        __cv9TestHooks: boolean;
        __cv9Post: (text: string) => void;
        webkit: unknown;
      };
      w.__cv9TestHooks = true;
      w.webkit = { messageHandlers: { callback: { postMessage: (m: unknown) => w.__cv9Post(JSON.stringify(m)) } } };
    });

    s.child = spawn(bridgeProgram(options.fx), options.args ?? [], { env, stdio: ['pipe', 'pipe', 'inherit'] });
    s.exited = new Promise((done) => s.child.on('exit', (code) => done((s.exitCode = code))));
    createInterface({ input: s.child.stdout }).on('line', (text) => s.receive(text));

    const hello = await s.waitFor((l) => l.kind === 'hello');
    if (hello.edition !== (options.fx ? 'fx' : 'instrument')) throw new Error(`unexpected edition ${hello.edition}`);
    await options.beforeReady?.(s);
    s.send({ kind: 'ready' });
    return s;
  }

  send(line: object): void {
    if (this.exitCode === null) this.child.stdin.write(JSON.stringify(line) + '\n');
  }

  /** How many lines have come so far: a mark for waitFor. */
  mark(): number {
    return this.lines.length;
  }

  /** The first line pred accepts among those from the mark on (default: from now). */
  waitFor(pred: (l: Line) => boolean, since = this.lines.length, timeoutMs = 20000): Promise<Line> {
    const seen = this.lines.slice(since).find(pred);
    if (seen) return Promise.resolve(seen);
    return new Promise((resolvePromise, reject) => {
      const timer = setTimeout(
        () => reject(new Error(`no such line from the bridge within ${timeoutMs} ms`)),
        timeoutMs,
      );
      this.waiters.push({
        pred,
        done: (l) => {
          clearTimeout(timer);
          resolvePromise(l);
        },
      });
    });
  }

  /** Sends a command and waits for the answer of that kind. */
  async ask(line: Line, answer = line.kind): Promise<Line> {
    const reply = this.waitFor((l) => l.kind === answer || l.kind === 'error');
    this.send(line);
    const r = await reply;
    if (r.kind === 'error') throw new Error(`bridge: ${r.text}`);
    return r;
  }

  /** The end of a test: no errors on the page, and the bridge quits cleanly. */
  async finish(): Promise<void> {
    expect(this.errors).toEqual([]);
    expect(await this.close()).toBe(0);
  }

  async close(): Promise<number | null> {
    this.send({ kind: 'quit' });
    this.child.stdin.end();
    const code = await this.exited;
    await this.context.close();
    rmSync(this.root, { recursive: true, force: true });
    return code;
  }

  private receive(text: string): void {
    const line = JSON.parse(text) as Line;
    if (['load', 'script', 'bounds'].includes(line.kind)) {
      this.queue.push(line);
      void this.work();
      return;
    }
    this.lines.push(line);
    for (const w of this.waiters.splice(0)) {
      if (w.pred(line)) w.done(line);
      else this.waiters.push(w);
    }
  }

  /** The web view's work, strictly in the order the lines came. */
  private async work(): Promise<void> {
    if (this.working) return;
    this.working = true;
    try {
      while (this.queue.length > 0) {
        const line = this.queue.shift()!;
        if (line.kind === 'load') {
          await this.page.goto(line.file ? pathToFileURL(line.file).href : 'about:blank');
          if (line.html) await this.page.setContent(line.html);
          this.send({ kind: 'loaded' });
        } else if (line.kind === 'bounds') {
          await this.page.setViewportSize({ width: Math.round(line.width), height: Math.round(line.height) });
        } else if (line.id === undefined) {
          // Scripts without an answer run together, each guarded, still in order.
          const batch = [line.text as string];
          while (this.queue.length > 0 && this.queue[0].kind === 'script' && this.queue[0].id === undefined)
            batch.push(this.queue.shift()!.text);
          await this.page.evaluate(batch.map((t) => `try { ${t} } catch (e) { console.error(e); }`).join('\n'));
        } else {
          const value = await this.page.evaluate(line.text as string).catch(() => undefined);
          this.send({ kind: 'result', id: line.id, json: value === undefined ? null : JSON.stringify(value) });
        }
      }
    } catch (e) {
      this.errors.push(String(e));
    } finally {
      this.working = false;
    }
  }
}
