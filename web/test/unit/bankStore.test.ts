// Bank state: value sets, tone link mirroring, modified, the document, tone layout, scale.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MsgTag } from '../../src/bridge/msgTags';
import { ParamId as P } from '../../src/params/ParamId';
import {
  bankStateDocument,
  copyTone,
  installBankStateSync,
  isLinked,
  isModified,
  kPatchValueIndexes,
  kToneValueIndexes,
  restoreBankState,
  takeLoadedBaseline,
  tonesIdentical,
  useBankStore,
  type FileRef,
} from '../../src/stores/bankStore';
import { useParamStore } from '../../src/stores/paramStore';
import { computeUiScale } from '../../src/stores/viewportStore';
import { makeParamList } from '../fixtures/paramList';
import { installFakeHost } from './fakeHost';

const initial = useBankStore.getState();
let host: ReturnType<typeof installFakeHost>;
let stopSync: () => void;

beforeEach(() => {
  host = installFakeHost();
  useBankStore.setState(initial, true);
  useParamStore.setState({ metas: {}, values: {}, realValues: {}, isInitialized: false });
  useParamStore.getState().registerParams(makeParamList());
  stopSync = installBankStateSync();
});
afterEach(() => {
  stopSync();
  host.remove();
  vi.useRealTimers();
});

const values = () => useParamStore.getState().values;
const spvfui = () => host.sent.filter((m) => m.msg === 'SPVFUI').map((m) => [m.paramIdx, m.value]);
const embedded = (part: string): FileRef => ({ name: part, path: `embedded:/lib/a.cvp#${part}`, isEmbedded: true });

describe('value sets', () => {
  it('covers the 78 patch values and the tone values of one side', () => {
    expect(new Set(kPatchValueIndexes).size).toBe(78);
    expect(kPatchValueIndexes).not.toContain(P.MasterVolume);
    expect(kPatchValueIndexes).not.toContain(P.EffectChainLock);
    expect(kToneValueIndexes).toHaveLength(51);
  });
});

describe('link mirroring', () => {
  function setup(keyMode: number, linked: boolean, tones: [FileRef, FileRef] = [embedded('toneA'), embedded('toneB')]) {
    const ps = useParamStore.getState();
    ps.setManyFromHost({ [P.KeyMode]: keyMode });
    useBankStore.setState({ upperTone: tones[0], lowerTone: tones[1], linkEnabled: linked });
    takeLoadedBaseline();
    host.clear();
  }

  it.each([
    // [key mode value, link on, changed index, value, expected copies [index, value]]
    [0, false, P.PortamentoTime, 0.3, [[P.LowerPortamentoTime, 0.3]]], // Whole mirrors patch settings even unlinked
    [0, false, P.LowerBendRange, 0.9, [[P.BendRange, 0.9]]],
    [0, false, P.LFO2SyncDiv, 0.5, [[P.LowerLFO2SyncDiv, 0.5]]],
    [0, false, P.VCFCutoff, 0.2, []], // tone values only while linked
    [1, false, P.PortamentoTime, 0.3, []], // not Whole, not linked
    [1, true, P.VCFCutoff, 0.2, [[P.LowerVCFCutoff, 0.2]]],
    [1, true, P.LowerEnv1Attack, 0.7, [[P.Env1Attack, 0.7]]],
    [1, true, P.LFO1SyncOn, 1, [[P.LowerLFO1SyncOn, 1]]],
    [1, true, P.PortamentoTime, 0.3, [[P.LowerPortamentoTime, 0.3]]],
    [1, true, P.MasterVolume, 0.3, []],
    [1, true, P.Slot1Type + 1, 0.3, []],
  ])(
    'key mode %f, link %s: a change of %i to %f copies %j, in one store write',
    (keyMode, linked, index, value, copies) => {
      setup(
        keyMode,
        linked,
        linked ? [embedded('toneA'), embedded('toneB')] : [embedded('toneA'), { name: 'x', path: '/x.cvp' }],
      );
      let writes = 0;
      const stop = useParamStore.subscribe(() => writes++);
      useParamStore.getState().setFromUI(index, value);
      stop();
      expect(spvfui()).toEqual([[index, value], ...copies]);
      expect(writes).toBe(1);
      for (const [i, v] of copies) expect(values()[i]).toBe(v);
    },
  );

  it('copies the upper patch settings when the key mode becomes Whole', () => {
    setup(1, false, [embedded('toneA'), { name: 'x', path: '/x.cvp' }]);
    useParamStore.getState().setManyFromHost({ [P.AssignMode]: 0.25, [P.LFO2SyncOn]: 1 });
    host.clear();
    useParamStore.getState().setFromUI(P.KeyMode, 0);
    const copied = Object.fromEntries(spvfui().slice(1));
    expect(copied).toEqual({ [P.LowerAssignMode]: 0.25, [P.LowerLFO2SyncOn]: 1 });
    expect(values()[P.LowerOctaveShift]).toBe(values()[P.OctaveShift]);
  });

  it('treats embedded twins with equal values as identical, and different ones not', () => {
    setup(1, true);
    expect(tonesIdentical()).toBe(true);
    const twin = useBankStore.getState().loadedLowerToneParams;
    useBankStore.setState({ loadedLowerToneParams: { ...twin, [P.VCFCutoff]: 0.99 } });
    expect(tonesIdentical()).toBe(false);
    useBankStore.setState({ loadedLowerToneParams: { ...twin, 999: 0.5 } }); // equal where both have values, one key more
    expect(tonesIdentical()).toBe(false);
    useBankStore.setState({
      upperTone: { name: 'a', path: 'embedded:/lib/a.cvp#toneA' },
      lowerTone: { name: 'b', path: 'embedded:/lib/b.cvp#toneA' },
    });
    expect(tonesIdentical()).toBe(false);
    useBankStore.setState({ lowerTone: { name: 'same', path: 'embedded:/lib/a.cvp#toneA' } });
    expect(isLinked()).toBe(true);
    useBankStore.getState().toggleLink();
    expect(isLinked()).toBe(false);
  });

  it('copies one tone onto the other and takes its reference', () => {
    setup(1, false, [
      { name: 'Brass', path: '/brass.cvt' },
      { name: 'x', path: '/x.cvp' },
    ]);
    useParamStore
      .getState()
      .setManyFromHost({ [P.VCFCutoff]: 0.33, [P.LFO1SyncDiv]: 0.5, [P.BendRange]: 0.2, [P.LFO2SyncOn]: 1 });
    host.clear();
    copyTone('upper');
    const v = values();
    expect([v[P.LowerVCFCutoff], v[P.LowerLFO1SyncDiv], v[P.LowerBendRange], v[P.LowerLFO2SyncOn]]).toEqual([
      0.33, 0.5, 0.2, 1,
    ]);
    expect(spvfui().every(([i]) => (i as number) >= 66)).toBe(true);
    expect(useBankStore.getState().lowerTone).toEqual({ name: 'Brass', path: '/brass.cvt' });
  });
});

describe('modified', () => {
  beforeEach(() => takeLoadedBaseline());

  it('is false right after the baseline and for changes up to 1e-6', () => {
    expect(isModified()).toBe(false);
    useParamStore.getState().setManyFromHost({ [P.VCFCutoff]: values()[P.VCFCutoff] + 5e-7 });
    expect(isModified()).toBe(false);
  });

  it.each([P.SplitPoint, P.Slot3Type + 4, P.VCFCutoff, P.LowerEnv2Release, P.LowerLFO1SyncDiv])(
    'is true once %i changes',
    (index) => {
      useParamStore.getState().setManyFromHost({ [index]: 0.987 });
      expect(isModified()).toBe(true);
    },
  );

  it('ignores the master volume and is false while a preset loads', () => {
    useParamStore.getState().setManyFromHost({ [P.MasterVolume]: 0.1 });
    expect(isModified()).toBe(false);
    useParamStore.getState().setManyFromHost({ [P.VCFCutoff]: 0.9 });
    useBankStore.getState().setLoadingPreset(true);
    expect(isModified()).toBe(false);
  });

  it('is true after loading a single tone (the patch no longer matches)', () => {
    useParamStore.getState().setManyFromHost({ [P.VCFCutoff]: 0.9 });
    useBankStore.getState().markToneLoaded('upper', { name: 'Tone', path: '/t.cvt' });
    expect(isModified()).toBe(true);
    useBankStore.getState().markPatchSaved({ name: 'Mine', path: '/mine.cvp' });
    expect(isModified()).toBe(false);
  });
});

describe('bank state document', () => {
  it('sends the document in the fixed key order, and nothing for an edit-target change alone', () => {
    const s = useBankStore.getState();
    s.setEditTarget('lowerTone');
    expect(host.texts(MsgTag.BankState)).toEqual([]);
    s.toggleLink();
    const docs = host.texts(MsgTag.BankState);
    expect(docs).toHaveLength(1);
    expect(Object.keys(JSON.parse(docs[0]))).toEqual([
      'patch',
      'upperTone',
      'lowerTone',
      'editTarget',
      'linkEnabled',
      'expandedTones',
      'loadedPerfParams',
      'loadedPatchUpperToneParams',
      'loadedPatchLowerToneParams',
      'loadedUpperToneParams',
      'loadedLowerToneParams',
      'patchUpperTonePath',
      'patchLowerTonePath',
    ]);
    expect(JSON.parse(docs[0])).toMatchObject({
      editTarget: 'lowerTone',
      linkEnabled: false,
      patch: { name: 'Init', path: null },
    });
  });

  it('restores without sending, with the documented fallbacks', () => {
    const doc = {
      patch: { name: 'Pad', path: '/lib/pad.cvp' },
      upperTone: { name: 'A', path: 'embedded:/lib/pad.cvp#toneA' },
      lowerTone: 'broken',
      editTarget: 'lowerTone',
      linkEnabled: false,
      expandedTones: false,
      loadedPerfParams: { 3: 0.5, x: 1, 4: 'a' },
      loadedUpperToneParams: { 29: 0.25 },
      loadedLowerToneParams: { 29: 0.75 },
      patchUpperTonePath: 'embedded:/lib/pad.cvp#toneA',
      patchLowerTonePath: 7,
    };
    restoreBankState(JSON.stringify(doc));
    const s = useBankStore.getState();
    expect(host.texts(MsgTag.BankState)).toEqual([]);
    expect(s.patch).toEqual(doc.patch);
    expect(s.lowerTone).toEqual(initial.lowerTone);
    expect(s.loadedPerfParams).toEqual({ 3: 0.5 });
    expect(s.loadedPatchUpperToneParams).toEqual({ 29: 0.25 });
    expect(s.loadedPatchLowerToneParams).toEqual({ 29: 0.75 });
    expect([s.editTarget, s.linkEnabled, s.patchUpperTonePath, s.patchLowerTonePath]).toEqual([
      'lowerTone',
      false,
      doc.patchUpperTonePath,
      null,
    ]);
    expect(JSON.parse(bankStateDocument()).patch).toEqual(doc.patch);
  });

  it.each([
    [900, false],
    [1000, true],
    [0, true], // unknown screen height
  ])('restores expanded tones on a screen %i px tall as %s', (height, expanded) => {
    (globalThis as { screen?: unknown }).screen = { height };
    restoreBankState(JSON.stringify({ expandedTones: true }));
    const s = useBankStore.getState();
    expect([s.expandedTones, s.renderedLower, s.upperHidden]).toEqual([expanded, expanded, false]);
    delete (globalThis as { screen?: unknown }).screen;
  });

  it.each(['{', '[]', '"text"'])('rejects %j and keeps the state', (text) => {
    useBankStore.setState({ linkEnabled: false });
    expect(() => restoreBankState(text)).toThrow();
    expect(useBankStore.getState().linkEnabled).toBe(false);
  });
});

describe('tone layout', () => {
  it('expands in steps and asks for a taller editor', () => {
    vi.useFakeTimers();
    const s = useBankStore.getState();
    s.setExpandedTones(true);
    expect(useBankStore.getState()).toMatchObject({ upperHidden: true, renderedLower: false, expandedTones: false });
    vi.advanceTimersByTime(180);
    expect(useBankStore.getState()).toMatchObject({ renderedLower: true, expandedTones: false });
    vi.advanceTimersByTime(40);
    expect(useBankStore.getState()).toMatchObject({ upperHidden: false, expandedTones: true });
    const sizes = host.sent.filter((m) => m.msg === 'SAMFUI' && m.msgTag === MsgTag.ResizeEditor).map((m) => m.data);
    expect(sizes).toEqual([Buffer.from([0x9c, 4, 0, 0, 0xe8, 3, 0, 0]).toString('base64')]); // 1180 x 1000
    expect(JSON.parse(host.texts(MsgTag.BankState).at(-1)!).expandedTones).toBe(true);
  });

  it('collapses in steps, and a restore cancels what is pending', () => {
    vi.useFakeTimers();
    useBankStore.setState({ expandedTones: true, renderedLower: true });
    useBankStore.getState().setExpandedTones(false);
    expect(useBankStore.getState().expandedTones).toBe(false);
    vi.advanceTimersByTime(200);
    expect(useBankStore.getState().upperHidden).toBe(true);
    restoreBankState('{}');
    vi.advanceTimersByTime(1000);
    expect(useBankStore.getState()).toMatchObject({ upperHidden: false, renderedLower: false });
    expect(host.sent.some((m) => m.msgTag === MsgTag.ResizeEditor)).toBe(false);
  });

  it.each([
    // [expand, window height, ms before the request, requested height]
    [true, 900, 180, 1140], // window height + 240
    [true, 700, 180, 1000], // at least the expanded minimum
    [false, 1140, 380, 760], // back to the default height
  ])('expand %s from a window %i px tall asks after %i ms for height %i', (expand, height, delay, requested) => {
    vi.useFakeTimers();
    (globalThis as unknown as { window: { innerHeight: number } }).window.innerHeight = height;
    useBankStore.setState({ expandedTones: !expand, renderedLower: !expand });
    useBankStore.getState().setExpandedTones(expand);
    const sizes = () =>
      host.sent
        .filter((m) => m.msg === 'SAMFUI' && m.msgTag === MsgTag.ResizeEditor)
        .map((m) => Buffer.from(String(m.data), 'base64'))
        .map((b) => [b.readInt32LE(0), b.readInt32LE(4)]);
    vi.advanceTimersByTime(delay - 1);
    expect(sizes()).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(sizes()).toEqual([[1180, requested]]);
  });

  it('shows a tone badge for 6.2 s, restarted by a new one', () => {
    vi.useFakeTimers();
    const s = useBankStore.getState();
    s.flashToneBadge('upper', 'Strings', 'browser');
    vi.advanceTimersByTime(6000);
    s.flashToneBadge('upper', 'Brass', 'browser');
    vi.advanceTimersByTime(6000);
    expect(useBankStore.getState().toneBadgeUpper).toMatchObject({ name: 'Brass' });
    vi.advanceTimersByTime(200);
    expect(useBankStore.getState().toneBadgeUpper).toBeNull();
  });
});

describe('scale factor', () => {
  it.each([
    [1180, 760, false, 0.8],
    [1240, 760, false, 1],
    [940, 704, false, 0],
    [910, 650, false, -54 / 280], // below the minimum layout the height counts over at least 280 px
    [1240, 1080, true, 1],
    [1240, 892, true, 0.5],
    [100, 100, false, -1],
  ])('%i x %i (lower rendered %s) gives %f', (w, h, lower, scale) => {
    expect(computeUiScale(w, h, lower)).toBeCloseTo(scale, 9);
  });
});
