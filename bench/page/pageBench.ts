// The page benchmark (`npm run bench` in web/, the browser pinned to one core): start-up to the first
// interactive control, the size of the built page, a 2 s knob drag at 60 Hz, and the preset browser
// on a 5000-patch listing. Prints the median of ten runs of each; checks nothing.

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
const kKnobId = 'param:upper:vco-2.fine-tune';

const median = (xs: number[]) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

/**
 * Runs in the page before its scripts: records each message the page posts (time, frame) whatever the
 * host, counts animation frames and their intervals, collects long animation frames, and notes the
 * first frame at which each value of the VCF FREQ fader shows.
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
  const intervals: number[] = [];
  const longFrames: number[] = [];
  let frame = 0;
  let last = 0;
  let lastValue: string | null = null;
  Object.assign(w, { __probe: { posted, shown, intervals, longFrames } });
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
    if (last > 0) intervals.push(now - last);
    last = now;
    const v = document.querySelector(`[data-control-id="${faderId}"]`)?.getAttribute('aria-valuenow') ?? null;
    if (v !== null && v !== lastValue) shown.push([performance.now(), Number(v)]);
    lastValue = v;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) longFrames.push(e.startTime);
    }).observe({ type: 'long-animation-frame', buffered: false });
  } catch {
    // Without long-animation-frame entries only the frame intervals count.
  }
}

const withProbe = async (page: Page) => {
  await page.addInitScript(installProbe, kFaderId);
};

interface Probe {
  posted: { msg: string; paramIdx?: number; t: number; frame: number }[];
  shown: [number, number][];
  intervals: number[];
  longFrames: number[];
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

/** A knob dragged by pointer moves at 60 Hz for 2 s: SPVFUI per frame and dropped frames. */
async function dragOnce(browser: Browser): Promise<{ perFrame: number; dropped: number }> {
  const p = await openPage(browser, { beforeLoad: withProbe });
  await sendInitialPush(p);
  const knob = p.page.locator(`[data-control-id="${kKnobId}"]`);
  const box = (await knob.boundingBox())!;
  const x = box.x + box.width / 2;
  const y0 = box.y + box.height / 2;
  await p.page.mouse.move(x, y0);
  const before = await probe(p.page);
  const from = {
    posted: before.posted.length,
    intervals: before.intervals.length,
    long: before.longFrames.length,
  };
  await p.page.mouse.down();
  const t0 = Date.now();
  for (let i = 1; i <= 120; i++) {
    // Up and down over 80 px, so the value never sticks at an end.
    await p.page.mouse.move(x, y0 - 40 * Math.sin((i / 120) * 4 * Math.PI));
    const wait = t0 + (i * 1000) / 60 - Date.now();
    if (wait > 0) await new Promise((r) => setTimeout(r, wait));
  }
  // The release sends the last value at once (before EPCFUI), outside the frames: not counted.
  const dragged = (await probe(p.page)).posted.length;
  await p.page.mouse.up();
  await new Promise((r) => setTimeout(r, 100));
  const after = await probe(p.page);
  await p.close();
  // Per parameter: a linked or Whole-mode mirror sends its counterpart in the same frame.
  const perFrame = new Map<string, number>();
  for (const m of after.posted.slice(from.posted, dragged)) {
    const key = `${m.frame}:${m.paramIdx}`;
    if (m.msg === 'SPVFUI') perFrame.set(key, (perFrame.get(key) ?? 0) + 1);
  }
  const intervals = after.intervals.slice(from.intervals);
  const typical = median(intervals);
  const slow = intervals.filter((d) => d > 1.5 * typical).length;
  return {
    perFrame: Math.max(0, ...perFrame.values()),
    dropped: slow + (after.longFrames.length - from.long),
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
  const drags = await runs('drag', () => dragOnce(browser));
  const libs = await runs('library', () => libraryOnce(browser));
  const size = statSync(join(kWebDir, 'dist/index.html')).size;

  const f = (x: number) => x.toFixed(0);
  const lines = [
    `push: ${useBridge ? 'the plug-in through cv9-bridge' : 'the fake host with the test parameter list (cv9-bridge not built)'}`,
    `Start (navigation to the VCF FREQ fader showing the pushed value, press posts BPCFUI): median ${f(median(starts))} ms (runs ${starts.map(f).join(' ')}); target < 1000`,
    `Size: dist/index.html ${size} bytes (${(size / 1048576).toFixed(2)} MiB); target < 2 MiB`,
    `Drag (knob, 60 Hz, 2 s): most SPVFUI for one parameter in one frame ${median(drags.map((d) => d.perFrame))} (max of runs ${Math.max(...drags.map((d) => d.perFrame))}), target 1; dropped frames median ${median(drags.map((d) => d.dropped))} (runs ${drags.map((d) => d.dropped).join(' ')}), target 0`,
    `Library (5000 patches): open the browser median ${f(median(libs.map((l) => l.open)))} ms; one search keystroke median ${f(median(libs.map((l) => l.key)))} ms (runs ${libs.map((l) => f(l.key)).join(' ')}), target < 50; its results shown median ${f(median(libs.map((l) => l.results)))} ms (runs ${libs.map((l) => f(l.results)).join(' ')})`,
  ];
  const shown = lines.filter((l) => only === '' || l.startsWith('Size') || l.toLowerCase().startsWith(only));
  console.log(['', `Page benchmark (median of ${kRuns} runs)`, ...shown].join('\n'));
}, 1_800_000);
