// The receive path: dispatch by MsgTag, operation replies, start-up timers, bounded fuzz.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { bytesToBase64, encodeRealValues, utf8Encode } from '../../src/bridge/base64';
import { kHandshakeMaxRequests, startEditionTimer, startInitHandshake } from '../../src/bridge/handshake';
import { MsgTag } from '../../src/bridge/msgTags';
import { handleArbitraryMessage } from '../../src/bridge/receivers';
import { registerReplyHandler } from '../../src/bridge/replyDispatcher';
import { ParamId as P } from '../../src/params/ParamId';
import { useBankStore } from '../../src/stores/bankStore';
import { useDialogStore } from '../../src/stores/dialogStore';
import { useParamStore } from '../../src/stores/paramStore';
import { usePresetLibraryStore } from '../../src/stores/presetLibraryStore';
import { useUiPrefsStore } from '../../src/stores/uiPrefsStore';
import { useVariantStore } from '../../src/stores/variantStore';
import { makeParamList } from '../fixtures/paramList';
import { installFakeHost } from './fakeHost';

const b64 = (text: string) => bytesToBase64(utf8Encode(text));
const send = (tag: number, text: string) => handleArbitraryMessage(tag, b64(text));
const initialBank = useBankStore.getState();
let host: ReturnType<typeof installFakeHost>;
let consoleError: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  host = installFakeHost();
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
  useParamStore.setState({ metas: {}, values: {}, realValues: {}, isInitialized: false });
  useBankStore.setState(initialBank, true);
  useVariantStore.setState({ variant: 'synth', resolved: false });
  useDialogStore.setState({ current: null, deferred: [] });
});
afterEach(() => {
  host.remove();
  consoleError.mockRestore();
  vi.useRealTimers();
});

describe('received messages', () => {
  it('registers the parameter list and takes the loaded baseline 50 ms later', () => {
    vi.useFakeTimers();
    send(MsgTag.ParamList, JSON.stringify({ id: 'params', params: [...makeParamList(), { id: 'x' }, null] }));
    const ps = useParamStore.getState();
    expect(ps.isInitialized).toBe(true);
    expect(ps.values[P.MasterVolume]).toBeCloseTo(0.6, 12);
    expect(ps.values[P.VCFCutoff]).toBeGreaterThan(0.65);
    expect(ps.realValues[P.VCFCutoff]).toBe(4000);
    vi.advanceTimersByTime(49);
    expect(useBankStore.getState().loadedPerfParams).toEqual({});
    vi.advanceTimersByTime(1);
    expect(useBankStore.getState().loadedPerfParams[String(P.KeyMode)]).toBe(0);
  });

  it.each([
    [11, 0],
    [12, 1],
    [25, 2],
  ])('applies a ParamRealValue payload of %i bytes as %i records', (length, count) => {
    const bytes = new Uint8Array(25);
    bytes.set(
      encodeRealValues([
        { index: 29, value: 548.75 },
        { index: 0, value: -6 },
      ]),
    );
    handleArbitraryMessage(MsgTag.ParamRealValue, bytesToBase64(bytes.subarray(0, length)));
    const real = useParamStore.getState().realValues;
    expect(Object.keys(real)).toHaveLength(count);
  });

  it('derives the normalized values from the plain values of the push through each own curve', () => {
    vi.useFakeTimers();
    send(MsgTag.ParamList, JSON.stringify({ id: 'params', params: makeParamList() }));
    const defaults = { ...useParamStore.getState().values };
    const push = [
      [P.VCFCutoff, 548.75, 0.5], // geometric table
      [P.MasterTune, 50, 0.75], // linear record range
      [P.LowerHPFCutoff, 20, 0], // flat stretch 0..10 %: its start shows the same value
      [P.Env1Decay, 200, undefined], // default: already shown, left alone
      [P.KeyMode, 2, 2 / 3], // a choice
      [P.LFO2Rate, 16, 1], // the 0.33 power curve at its top
    ] as const;
    handleArbitraryMessage(
      MsgTag.ParamRealValue,
      bytesToBase64(encodeRealValues(push.map(([index, value]) => ({ index, value })))),
    );
    const values = useParamStore.getState().values;
    for (const [index, plain, normalized] of push) {
      expect(values[index], `index ${index}`).toBeCloseTo(normalized ?? defaults[index], 9);
      expect(useParamStore.getState().realValues[index]).toBe(plain);
    }
    // The 50 ms baseline sees the real values, so the pushed sound is not "modified".
    vi.advanceTimersByTime(50);
    expect(useBankStore.getState().loadedPerfParams[String(P.MasterTune)]).toBeCloseTo(0.75, 12);
  });

  it('stores a host value without a record as normalized only', () => {
    useParamStore.getState().setFromHost(P.VCFCutoff, 0.5);
    expect(useParamStore.getState().values[P.VCFCutoff]).toBe(0.5);
    expect(useParamStore.getState().realValues[P.VCFCutoff]).toBeUndefined();
    useParamStore.getState().setFromHost(9999, 0.5);
    useParamStore.getState().setFromHost(3, Number.NaN);
    expect(Object.keys(useParamStore.getState().values)).toEqual([String(P.VCFCutoff)]);
  });

  it.each([
    [' fx ', 'fx', true],
    ['synth', 'synth', true],
    ['FX', 'synth', false],
    ['', 'synth', false],
  ])('takes the edition %j as %s (resolved %s)', (text, variant, resolved) => {
    send(MsgTag.PluginVariant, text);
    expect(useVariantStore.getState()).toMatchObject({ variant, resolved });
  });

  it.each([
    [MsgTag.BankStateRestore, 'BankStateRestore', '{"patch":'],
    [MsgTag.PresetLibrary, 'PresetLibrary', '[]'],
    [MsgTag.PresetActionResult, 'PresetActionResult', '{"status":"ok"}'],
    [MsgTag.MidiLearnState, 'MidiLearnState', '{"active":"yes"}'],
    [MsgTag.ParamList, 'ParamList', '{"id":"other"}'],
  ])('logs a bad %s payload and keeps the state', (tag, name, text) => {
    useBankStore.setState({ linkEnabled: false });
    send(tag, text);
    handleArbitraryMessage(tag, '%%%not base64');
    expect(consoleError.mock.calls).toEqual([
      [`[main.tsx] failed to parse ${name}`],
      [`[main.tsx] failed to parse ${name}`],
    ]);
    expect(useBankStore.getState().linkEnabled).toBe(false);
    expect(useParamStore.getState().isInitialized).toBe(false);
  });

  it('ignores unknown tags', () => {
    send(999, 'anything');
    expect(consoleError).not.toHaveBeenCalled();
  });
});

describe('operation replies', () => {
  beforeEach(() => useParamStore.getState().registerParams(makeParamList()));

  it('applies the values of a patch load and marks the patch loaded and recent', () => {
    useBankStore.getState().setLoadingPreset(true);
    send(
      MsgTag.PresetActionResult,
      JSON.stringify({
        operation: 'loadPatch',
        status: 'ok',
        fileRef: { name: 'Pad', path: '/lib/Pad.cvp' },
        upperTone: { name: 'A', path: 'embedded:/lib/Pad.cvp#toneA' },
        lowerTone: { name: 'B', path: 'embedded:/lib/Pad.cvp#toneB' },
        values: { 29: 0.25, 30: 'x', abc: 1 },
      }),
    );
    expect(useParamStore.getState().values[P.VCFCutoff]).toBe(0.25);
    const bank = useBankStore.getState();
    expect([bank.patch.name, bank.upperTone.name, bank.isLoadingPreset]).toEqual(['Pad', 'A', false]);
    expect(bank.loadedPatchUpperToneParams[String(P.VCFCutoff)]).toBe(0.25);
    expect(useUiPrefsStore.getState().recentPatches[0]).toBe('/lib/Pad.cvp');
  });

  it('shows the error message of a failed action and ends the loading state', () => {
    useBankStore.getState().setLoadingPreset(true);
    send(
      MsgTag.PresetActionResult,
      JSON.stringify({ operation: 'loadPatch', status: 'error', message: 'Cannot read file' }),
    );
    expect(useBankStore.getState().isLoadingPreset).toBe(false);
    expect(useDialogStore.getState().current?.request).toMatchObject({
      title: 'Preset error',
      content: 'Cannot read file',
    });
  });

  it('answers the factory-preset replies before any registered handler', () => {
    const handler = vi.fn(() => true);
    const off = registerReplyHandler(handler);
    send(
      MsgTag.PresetActionResult,
      JSON.stringify({ operation: 'checkFactoryPresets', status: 'ok', factoryPresetsMissing: true }),
    );
    expect(usePresetLibraryStore.getState().factoryPresetsMissing).toBe(true);
    send(MsgTag.PresetActionResult, JSON.stringify({ operation: 'addMissingFactoryPresets', status: 'ok' }));
    expect(useDialogStore.getState().current?.request.content).toBe('Added 0 files. Existing files were preserved.');
    send(MsgTag.PresetActionResult, JSON.stringify({ operation: 'browserState', status: 'ok', values: { 29: 0.9 } }));
    expect(handler).toHaveBeenCalledTimes(1);
    expect(useParamStore.getState().values[P.VCFCutoff]).not.toBe(0.9);
    off();
  });
});

describe('start-up timers', () => {
  const requests = () => host.sent.filter((m) => m.msg === 'SAMFUI' && m.msgTag === MsgTag.RequestInit);

  it('asks for the initial state from 1.5 s every 500 ms until the parameters arrive', () => {
    vi.useFakeTimers();
    startInitHandshake();
    vi.advanceTimersByTime(1499);
    expect(requests()).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(requests()).toHaveLength(1);
    expect(requests()[0]).toEqual({ msg: 'SAMFUI', msgTag: 222, ctrlTag: -1, data: '' });
    vi.advanceTimersByTime(1000);
    expect(requests()).toHaveLength(3);
    useParamStore.getState().registerParams(makeParamList());
    vi.advanceTimersByTime(5000);
    expect(requests()).toHaveLength(3);
  });

  it('gives up after 40 requests with a console line', () => {
    vi.useFakeTimers();
    startInitHandshake();
    vi.advanceTimersByTime(1500 + 500 * 60);
    expect(requests()).toHaveLength(kHandshakeMaxRequests);
    expect(consoleError).toHaveBeenCalledWith(
      '[main.tsx] schema handshake gave up after retries; UI may stay uninitialized',
    );
  });

  it('sends nothing without a host', () => {
    vi.useFakeTimers();
    host.remove();
    startInitHandshake();
    vi.advanceTimersByTime(30000);
    expect(host.sent).toEqual([]);
  });

  it('settles on the instrument 2 s after start unless the plug-in said otherwise', () => {
    vi.useFakeTimers();
    startEditionTimer();
    vi.advanceTimersByTime(1999);
    expect(useVariantStore.getState().resolved).toBe(false);
    vi.advanceTimersByTime(1);
    expect(useVariantStore.getState()).toMatchObject({ variant: 'synth', resolved: true });
  });
});

describe('bounded fuzz of the receive path', () => {
  it('never throws on mutated payloads, whatever the tag', () => {
    let seed = 12345;
    const rand = () => (seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32;
    const seeds = [
      JSON.stringify({ id: 'params', params: makeParamList(4) }),
      JSON.stringify({ patch: { name: 'a', path: null }, expandedTones: true, loadedPerfParams: { 3: 0.5 } }),
      JSON.stringify({
        operation: 'loadPatch',
        status: 'ok',
        fileRef: { name: 'a', path: '/a' },
        upperTone: {},
        values: { 1: 0.5 },
      }),
      JSON.stringify({ presetRoot: '/lib', patches: [], accessError: true }),
      JSON.stringify({ active: true, selectedParamIdx: 29, assignments: { 29: 7 } }),
      JSON.stringify({ lang: 'ja', toneTabOrder: ['lower', 'upper'], recentPatches: ['a'] }),
      'synth',
    ];
    const tags = Object.values(MsgTag);
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    for (let i = 0; i < 3000; i++) {
      const bytes = utf8Encode(seeds[Math.floor(rand() * seeds.length)]);
      const mutated = Uint8Array.from(bytes);
      const edits = 1 + Math.floor(rand() * 4);
      for (let e = 0; e < edits && mutated.length > 0; e++)
        mutated[Math.floor(rand() * mutated.length)] = Math.floor(rand() * 256);
      const cut = mutated.subarray(0, Math.floor(rand() * (mutated.length + 1)));
      const tag = tags[Math.floor(rand() * tags.length)];
      expect(() => handleArbitraryMessage(tag, bytesToBase64(cut))).not.toThrow();
    }
  });
});

describe('host bridge', () => {
  it('posts to the WebKit handler before the WebView2 object', async () => {
    const { HostBridge } = await import('../../src/bridge/HostBridge');
    const webkit: unknown[] = [];
    (globalThis as unknown as { window: unknown }).window = {
      webkit: { messageHandlers: { callback: { postMessage: (m: unknown) => webkit.push(m) } } },
      chrome: {
        webview: {
          postMessage: () => {
            throw new Error('WebView2 used');
          },
        },
      },
    };
    HostBridge.setParamValue(29, 0.5);
    HostBridge.openManualPdf('de');
    expect(webkit).toEqual([
      { msg: 'SPVFUI', paramIdx: 29, value: 0.5 },
      { msg: 'SAMFUI', msgTag: MsgTag.OpenManualPdf, ctrlTag: -1, data: b64('en') },
    ]);
  });

  it('answers a pending clipboard read with the received text, or "" when it cannot be decoded', async () => {
    const { HostBridge } = await import('../../src/bridge/HostBridge');
    const read = HostBridge.readClipboardViaHost();
    expect(host.sent.at(-1)).toEqual({ msg: 'SAMFUI', msgTag: MsgTag.ClipboardReadRequest, ctrlTag: -1, data: '' });
    send(MsgTag.ClipboardReadResult, '{"chain":[1]}');
    await expect(read).resolves.toBe('{"chain":[1]}');
    const broken = HostBridge.readClipboardViaHost();
    handleArbitraryMessage(MsgTag.ClipboardReadResult, '%%');
    await expect(broken).resolves.toBe('');
    expect(consoleError).toHaveBeenCalledWith('[main.tsx] failed to parse ClipboardReadResult');
  });
});
