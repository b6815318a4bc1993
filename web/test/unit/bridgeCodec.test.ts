// Byte-level parity with the plug-in (shared vectors), wheel messages, resize throttling, clipboard reads.

import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  base64ToBytes,
  bytesToBase64,
  decodeRealValues,
  encodeEditorSize,
  encodeRealValues,
  utf8Decode,
} from '../../src/bridge/base64';
import { clampEditorSize, ResizeThrottle, type Size } from '../../src/bridge/EditorResize';
import { HostBridge, resolveClipboardRead } from '../../src/bridge/HostBridge';
import { bendMessage, wheelCcMessage } from '../../src/bridge/wheels';

const vectors = (name: string) => JSON.parse(readFileSync(join(__dirname, '../../../tests/vectors', name), 'utf8'));
const hex = (bytes: Uint8Array) => Buffer.from(bytes).toString('hex');
const fromHex = (h: string) => new Uint8Array(Buffer.from(h, 'hex'));

describe('shared byte vectors', () => {
  it('encodes and decodes the Base64 vectors', () => {
    for (const v of vectors('base64.json').valid as { hex: string; base64: string }[]) {
      expect(bytesToBase64(fromHex(v.hex))).toBe(v.base64);
      expect(hex(base64ToBytes(v.base64))).toBe(v.hex);
    }
    expect(utf8Decode(base64ToBytes('44Oc44Oq44Ol44O844Og'))).toBe('ボリューム');
    expect(() => base64ToBytes('Zm9v!')).toThrow();
  });

  it('reads and writes the ParamRealValue vectors', () => {
    for (const c of vectors('param-real-value.json').cases as {
      records: { index: number; value: number }[];
      hex: string;
    }[]) {
      expect(hex(encodeRealValues(c.records))).toBe(c.hex);
      expect(decodeRealValues(fromHex(c.hex))).toEqual(c.records);
    }
  });

  it('ignores bytes that do not fill a record', () => {
    const two = encodeRealValues([
      { index: 1, value: 0.5 },
      { index: 2, value: 7 },
    ]);
    expect(decodeRealValues(two.subarray(0, 11))).toEqual([]);
    const padded = new Uint8Array(25);
    padded.set(two);
    expect(decodeRealValues(padded)).toHaveLength(2);
  });

  it('writes the ResizeEditor vectors', () => {
    for (const c of vectors('resize-editor.json').cases as {
      width: number;
      height: number;
      hex: string;
      base64: string;
    }[]) {
      expect(hex(encodeEditorSize(c.width, c.height))).toBe(c.hex);
      expect(bytesToBase64(encodeEditorSize(c.width, c.height))).toBe(c.base64);
    }
    expect(hex(encodeEditorSize(999.6, 655.5))).toBe('e803000090020000');
  });
});

describe('wheel messages', () => {
  it.each([
    [0.5, [224, 0, 64]],
    [1, [224, 127, 127]],
    [0, [224, 0, 0]],
    [1.4, [224, 127, 127]],
    [-1, [224, 0, 0]],
  ])('bend at %f sends %j', (pos, msg) => expect(bendMessage(pos)).toEqual(msg));

  it.each([
    [7, 1, [176, 7, 127]],
    [1, 0.5, [176, 1, 64]],
    [1, -0.2, [176, 1, 0]],
  ])('controller %i at %f sends %j', (cc, pos, msg) => expect(wheelCcMessage(cc, pos)).toEqual(msg));
});

describe('editor resize', () => {
  it.each([
    [{ width: 500, height: 300 }, false, false, { width: 910, height: 650 }],
    [{ width: 1200, height: 700 }, true, false, { width: 1200, height: 1000 }],
    [{ width: 200000, height: 200000 }, false, false, { width: 100000, height: 100000 }],
    [{ width: 1200, height: 800 }, false, true, { width: 900, height: 200 }],
  ])('clamps %j (expanded %s, effect-only %s) to %j', (size, expanded, fx, out) => {
    expect(clampEditorSize(size, { expanded, fx })).toEqual(out);
  });

  function harness() {
    const sent: Size[] = [];
    const frames: (() => void)[] = [];
    const throttle = new ResizeThrottle((s) => sent.push(s), {
      request: (cb) => frames.push(cb),
      cancel: (h) => (frames[h - 1] = () => {}),
    });
    const runFrame = () => frames.splice(0).forEach((f) => f());
    return { sent, throttle, runFrame };
  }

  it('sends at most one size per frame, only when it changed', () => {
    const { sent, throttle, runFrame } = harness();
    throttle.move({ width: 1000, height: 700 });
    throttle.move({ width: 1010, height: 700 });
    runFrame();
    throttle.move({ width: 1010, height: 700 });
    runFrame();
    throttle.move({ width: 1020, height: 710 });
    runFrame();
    throttle.release();
    expect(sent).toEqual([
      { width: 1010, height: 700 },
      { width: 1020, height: 710 },
    ]);
  });

  it('sends a drag released within one frame once', () => {
    const { sent, throttle, runFrame } = harness();
    throttle.move({ width: 1000, height: 656 });
    throttle.release();
    runFrame();
    expect(sent).toEqual([{ width: 1000, height: 656 }]);
  });
});

describe('clipboard read through the host', () => {
  afterEach(() => vi.useRealTimers());

  it('settles a pending read with "" when a second one starts, and the second with the answer', async () => {
    const first = HostBridge.readClipboardViaHost();
    const second = HostBridge.readClipboardViaHost();
    await expect(first).resolves.toBe('');
    resolveClipboardRead('text');
    await expect(second).resolves.toBe('text');
  });

  it('fails after its time-out and ignores a late answer', async () => {
    vi.useFakeTimers();
    const read = HostBridge.readClipboardViaHost(1500);
    const check = expect(read).rejects.toThrow('clipboard read timeout');
    vi.advanceTimersByTime(1500);
    await check;
    resolveClipboardRead('late');
  });
});
