// The page benchmark (`npm run bench` in web/, the browser pinned to one core): start-up to the first
// interactive control, the size of the built page, a 2 s knob drag at 60 Hz (and the same moves where
// they change nothing), and the preset browser on a 5000-patch listing. Prints the median of ten runs
// of each; checks nothing.

import { statSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { kWebDir, launchBrowser, openPage } from '../../web/test/browser/harness';
import { openEditor, sendInitialPush } from '../../web/test/browser/initialPush';
import { BridgeSession, kBridgeMissing } from '../../web/test/bridge/bridgeHarness';
import { listing } from '../../web/test/fixtures/library';
import type { PresetLibraryEntry } from '../../web/src/presets/libraryEntries';
import { ParamId } from '../../web/src/params/ParamId';

const kRuns = 10;
const kFaderId = 'param:upper:vcf.cutoff';
const kKnob = '[data-control-id="param:upper:vco-2.fine-tune"]';
/** The same module's title: a press and moves there change nothing, so only the browser and harness cost. */
const kInert = '[data-flow-id="upper:vco-2"] .module-title > span:first-child';

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

/**
 * Runs in the page before its scripts: records each message the page posts (time, frame) whatever the
 * host, the start time of every animation frame, when a pointer goes down and up, and the first frame
 * at which each value of the VCF FREQ fader shows.
 */
function installProbe(faderId: string): void {
  const w = window as unknown as Record<string, unknown> & {
    chrome?: { webview?: { postMessage: (m: unknown) => void } };
    webkit?: {
      messageHandlers: { callback: { postMessage: (m: unknown) => void } };
    };
  };
  const posted: { msg: string; paramIdx?: number; t: number; frame: number }[] = [];
  const shown: [number, number][] = [];
  const frames: number[] = [];
  const pointer: { down: number[]; up: number[] } = { down: [], up: [] };
  let frame = 0;
  let lastValue: string | null = null;
  Object.assign(w, { __probe: { posted, shown, frames, pointer } });
  const record = (m: unknown) => {
    const o = (typeof m === 'string' ? JSON.parse(m) : m) as {
      msg: string;
      paramIdx?: number;
    };
    posted.push({
      msg: o.msg,
      paramIdx: o.paramIdx,
      t: performance.now(),
      frame,
    });
  };
  for (const host of [w.chrome?.webview, w.webkit?.messageHandlers.callback]) {
    if (!host) continue;
    const post = host.postMessage.bind(host);
    host.postMessage = (m: unknown) => {
      record(m);
      post(m);
    };
  }
  const tick = (now: number) => {
    frame++;
    frames.push(now);
    const v = document.querySelector(`[data-control-id="${faderId}"]`)?.getAttribute('aria-valuenow') ?? null;
    if (v !== null && v !== lastValue) shown.push([performance.now(), Number(v)]);
    lastValue = v;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  // Capture phase on the window: before the page's own handlers, at the time the page takes the event.
  addEventListener('pointerdown', () => pointer.down.push(performance.now()), true);
  addEventListener('pointerup', () => pointer.up.push(performance.now()), true);
}

const withProbe = async (page: Page) => {
  await page.addInitScript(installProbe, kFaderId);
};

interface Probe {
  posted: { msg: string; paramIdx?: number; t: number; frame: number }[];
  shown: [number, number][];
  /** Start time of each animation frame (the time requestAnimationFrame callbacks get). */
  frames: number[];
  pointer: { down: number[]; up: number[] };
}
const probe = (page: Page) => page.evaluate(() => (window as unknown as { __probe: Probe }).__probe);

/** Presses the fader and checks that the press began a gesture. */
async function pressFader(page: Page): Promise<boolean> {
  const box = (await page.locator(`[data-control-id="${kFaderId}"]`).boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.waitForFunction(
    (i) => (window as unknown as { __probe: Probe }).__probe.posted.some((m) => m.msg === 'BPCFUI' && m.paramIdx === i),
    ParamId.VCFCutoff,
  );
  await page.mouse.up();
  return true;
}

/** Milliseconds from navigation start to the frame showing the pushed FREQ value, press checked. */
async function startOnce(browser: Browser, useBridge: boolean): Promise<number> {
  let page: Page;
  let expected: number;
  let close: () => Promise<unknown>;
  if (useBridge) {
    const s = await BridgeSession.start(browser);
    // Queued before the bridge's load line can make the page navigate.
    await s.page.addInitScript(installProbe, kFaderId);
    expected = (await s.ask({ kind: 'get', paramIdx: ParamId.VCFCutoff }, 'value')).normalized as number;
    page = s.page;
    close = () => s.close();
  } else {
    const p = await openPage(browser, { beforeLoad: withProbe });
    await sendInitialPush(p);
    expected = Number(
      await p.page.locator(`[data-control-id="${kFaderId}"]`).getAttribute('aria-valuenow', { timeout: 20000 }),
    );
    page = p.page;
    close = () => p.close();
  }
  await page.waitForFunction(
    (want) =>
      (window as unknown as { __probe: Probe }).__probe.shown.some(([, v]) => Math.abs(v - (want as number)) < 1e-6),
    expected,
    { timeout: 30000 },
  );
  await pressFader(page);
  const shownAt = (await probe(page)).shown.find(([, v]) => Math.abs(v - expected) < 1e-6)![0];
  await close();
  return shownAt;
}

/**
 * Frames dropped during a drag: the display frames that never started from the last frame before the
 * press to the last one before the release. The display interval is the median interval over the whole
 * recording (rest and drag); a gap longer than 1.5 intervals dropped round(gap / interval) - 1 frames.
 * The gap across the press counts: reacting to it is part of the drag.
 */
function droppedFrames(frames: number[], down: number, up: number): { dropped: number; longest: number } {
  const interval = median(frames.slice(1).map((t, i) => t - frames[i]));
  const from = Math.max(
    1,
    frames.findIndex((t) => t > down),
  );
  let dropped = 0;
  let longest = 0;
  for (let i = from; i < frames.length && frames[i] < up; i++) {
    const gap = frames[i] - frames[i - 1];
    longest = Math.max(longest, gap);
    if (gap > 1.5 * interval) dropped += Math.round(gap / interval) - 1;
  }
  return { dropped, longest };
}

interface DragRun {
  perFrame: number;
  dropped: number;
  longest: number;
  /** The page's main thread during the drag, milliseconds per frame: all its tasks, and script alone. */
  taskMs: number;
  scriptMs: number;
}

/**
 * A pointer pressed on `target` (a knob, or a spot that does nothing), moved at 60 Hz for 2 s up and
 * down over 80 px, and released: SPVFUI per frame and dropped frames. The pointer rests on the target
 * first, past the overlay's dimming, so the figure is the drag's and not the hover's. The events go
 * through the DevTools protocol, as a real mouse's would: Playwright's own mouse adds script runs to
 * the page around each move of a pressed button (its drag-and-drop detection).
 */
async function dragOnce(browser: Browser, target: string): Promise<DragRun> {
  const p = await openPage(browser, { beforeLoad: withProbe });
  await sendInitialPush(p);
  const box = (await p.page.locator(target).boundingBox())!;
  const x = box.x + box.width / 2;
  const y0 = box.y + box.height / 2;
  const cdp = await p.page.context().newCDPSession(p.page);
  const mouse = (type: 'mouseMoved' | 'mousePressed' | 'mouseReleased', y: number, pressed: boolean) =>
    cdp.send('Input.dispatchMouseEvent', {
      type,
      x,
      y,
      button: type === 'mouseMoved' && !pressed ? 'none' : 'left',
      buttons: pressed ? 1 : 0,
      clickCount: type === 'mouseMoved' ? 0 : 1,
    });
  const busy = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    const of = (name: string) => metrics.find((m) => m.name === name)?.value ?? 0;
    return { task: of('TaskDuration'), script: of('ScriptDuration') };
  };
  await cdp.send('Performance.enable');
  await mouse('mouseMoved', y0, false);
  await new Promise((r) => setTimeout(r, 500));
  const from = (await probe(p.page)).posted.length;
  const busyBefore = await busy();
  await mouse('mousePressed', y0, true);
  const t0 = Date.now();
  for (let i = 1; i <= 120; i++) {
    await mouse('mouseMoved', y0 - 40 * Math.sin((i / 120) * 4 * Math.PI), true);
    const wait = t0 + (i * 1000) / 60 - Date.now();
    if (wait > 0) await new Promise((r) => setTimeout(r, wait));
  }
  // The release sends the last value at once (before EPCFUI), outside the frames: not counted.
  const dragged = (await probe(p.page)).posted.length;
  await mouse('mouseReleased', y0, false);
  const busyAfter = await busy();
  await new Promise((r) => setTimeout(r, 100));
  const after = await probe(p.page);
  await cdp.detach();
  await p.close();
  // Per parameter: a linked or Whole-mode mirror sends its counterpart in the same frame.
  const perFrame = new Map<string, number>();
  for (const m of after.posted.slice(from, dragged)) {
    const key = `${m.frame}:${m.paramIdx}`;
    if (m.msg === 'SPVFUI') perFrame.set(key, (perFrame.get(key) ?? 0) + 1);
  }
  const down = after.pointer.down.at(-1)!;
  const up = after.pointer.up.at(-1)!;
  const frames = after.frames.filter((t) => t > down && t < up).length || 1;
  return {
    perFrame: Math.max(0, ...perFrame.values()),
    ...droppedFrames(after.frames, down, up),
    taskMs: ((busyAfter.task - busyBefore.task) * 1000) / frames,
    scriptMs: ((busyAfter.script - busyBefore.script) * 1000) / frames,
  };
}

function bigListing(): ReturnType<typeof listing> {
  const words = ['Warm', 'Glass', 'Deep', 'Bright', 'Slow', 'Fat', 'Thin', 'Dark', 'Soft', 'Hard'];
  const folders = ['Bass', 'Lead', 'Pad & Strings', 'Keyboard', '- Mika Aro/Pads', 'My Sounds', 'Imports/MKS80'];
  const entries: PresetLibraryEntry[] = [];
  for (let i = 0; i < 5000; i++) {
    const folder = folders[i % folders.length];
    const name = `${words[i % 10]} ${words[Math.floor(i / 10) % 10]} ${i}`;
    entries.push({
      name,
      path: `${folder}/${name}.cvp`,
      isWhole: i % 3 !== 0,
      keyMode: i % 3 === 0 ? 3 : 0,
      assignMode: 3,
      ...(i % 4 === 0 ? { tags: ['Bass'] } : {}),
      ...(folder.startsWith('My') || folder.startsWith('Imp') ? {} : { isFactory: true }),
    });
  }
  return listing(entries);
}

/**
 * Opening the browser on 5000 patches, then one keystroke in its search field: to the next frame (the
 * field shows the letter) and to the frame that shows the results of the new search.
 */
async function libraryOnce(browser: Browser): Promise<{ open: number; key: number; results: number }> {
  const p = await openEditor(browser, {}, { listing: bigListing() });
  const open = await p.page.evaluate(async () => {
    const t0 = performance.now();
    (document.querySelector('[data-testid="preset-browser-button"]') as HTMLElement).click();
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    return performance.now() - t0;
  });
  await p.page.getByTestId('preset-search').waitFor();
  const key = await p.page.evaluate(async () => {
    const input = document.querySelector('[data-testid="preset-search"]') as HTMLInputElement;
    const count = document.querySelector('[data-testid="browser-count"]')!;
    const before = count.textContent;
    const changed = new Promise<void>((r) =>
      new MutationObserver(() => count.textContent !== before && r()).observe(count, {
        subtree: true,
        characterData: true,
        childList: true,
      }),
    );
    const nextFrame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    const t0 = performance.now();
    setValue.call(input, input.value + 'g');
    input.dispatchEvent(new Event('input', { bubbles: true }));
    await nextFrame();
    const typed = performance.now() - t0;
    if (count.textContent === before) {
      await changed;
      await nextFrame();
    }
    return { typed, results: performance.now() - t0 };
  });
  await p.close();
  return { open, key: key.typed, results: key.results };
}

let browser: Browser;
beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

// CV9_BENCH_ONLY=<start|drag|library> runs only that part (the size is always printed).
const only = process.env.CV9_BENCH_ONLY ?? '';
const runs = async <T>(part: string, once: () => Promise<T>): Promise<T[]> => {
  const out: T[] = [];
  if (only === '' || only === part) for (let i = 0; i < kRuns; i++) out.push(await once());
  return out;
};

it('page benchmark', async () => {
  const useBridge = !kBridgeMissing;
  const starts = await runs('start', () => startOnce(browser, useBridge));
  const drags = await runs('drag', () => dragOnce(browser, kKnob));
  const inert = await runs('drag', () => dragOnce(browser, kInert));
  const libs = await runs('library', () => libraryOnce(browser));
  const size = statSync(join(kWebDir, 'dist/index.html')).size;

  const f = (x: number) => x.toFixed(0);
  const g = (x: number) => x.toFixed(2);
  const lines = [
    `push: ${useBridge ? 'the plug-in through cv9-bridge' : 'the fake host with the test parameter list (cv9-bridge not built)'}`,
    `Start (navigation to the VCF FREQ fader showing the pushed value, press posts BPCFUI): median ${f(median(starts))} ms (runs ${starts.map(f).join(' ')}); target < 1000`,
    `Size: dist/index.html ${size} bytes (${(size / 1048576).toFixed(2)} MiB); target < 2 MiB`,
    `Drag (knob, 60 Hz, 2 s): most SPVFUI for one parameter in one frame ${median(drags.map((d) => d.perFrame))} (max of runs ${Math.max(...drags.map((d) => d.perFrame))}), target 1; dropped frames median ${median(drags.map((d) => d.dropped))} (runs ${drags.map((d) => d.dropped).join(' ')}), target 0; longest frame gap median ${f(median(drags.map((d) => d.longest)))} ms; page main thread per frame median ${g(median(drags.map((d) => d.taskMs)))} ms, script ${g(median(drags.map((d) => d.scriptMs)))} ms`,
    `Drag baseline (the same moves on the module's title, which changes nothing): dropped frames median ${median(inert.map((d) => d.dropped))} (runs ${inert.map((d) => d.dropped).join(' ')}); longest frame gap median ${f(median(inert.map((d) => d.longest)))} ms; page main thread per frame median ${g(median(inert.map((d) => d.taskMs)))} ms, script ${g(median(inert.map((d) => d.scriptMs)))} ms`,
    `Library (5000 patches): open the browser median ${f(median(libs.map((l) => l.open)))} ms; one search keystroke median ${f(median(libs.map((l) => l.key)))} ms (runs ${libs.map((l) => f(l.key)).join(' ')}), target < 50; its results shown median ${f(median(libs.map((l) => l.results)))} ms (runs ${libs.map((l) => f(l.results)).join(' ')})`,
  ];
  const shown = lines.filter((l) => only === '' || l.startsWith('Size') || l.toLowerCase().startsWith(only));
  console.log(['', `Page benchmark (median of ${kRuns} runs)`, ...shown].join('\n'));
}, 1_800_000);
