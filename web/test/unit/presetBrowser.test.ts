// The preset browser's logic: entries derived from the listing, matching, counts, the scope label and
// its sending, stepping through patches and tones, the stored state, favourites and recents.

import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from 'vitest';
import { MsgTag } from '../../src/bridge/msgTags';
import { dispatchReply } from '../../src/bridge/replyDispatcher';
import { browserEntriesOf, toBrowserEntry } from '../../src/presets/browserEntries';
import { defaultFilter, filterCounts, results, scopeLabel, type BrowserFilter } from '../../src/presets/browserFilter';
import { movedIndex, ColumnWheel } from '../../src/presets/browserKeys';
import {
  installBrowserStateSync,
  installPresetBrowser,
  kRecentAfterMs,
  sanitizeBrowserState,
} from '../../src/presets/browserSync';
import { listingEntries } from '../../src/presets/libraryEntries';
import { menuOrder, menuTree, patchStep, resolveFavorites, toneList, toneStep } from '../../src/presets/navigation';
import { usePresetBrowserStore } from '../../src/presets/presetBrowserStore';
import {
  columnGeometry,
  layoutColumns,
  scrollToShow,
  visibleItems,
  type ColumnLayout,
} from '../../src/presets/resultColumns';
import { useBankStore } from '../../src/stores/bankStore';
import { useParamStore } from '../../src/stores/paramStore';
import { usePresetLibraryStore } from '../../src/stores/presetLibraryStore';
import { useUiPrefsStore } from '../../src/stores/uiPrefsStore';
import { kLibrary, listing } from '../fixtures/library';
import { makeParamList } from '../fixtures/paramList';
import { installFakeHost } from './fakeHost';

const entries = browserEntriesOf(listingEntries(listing().patches));
const byPath = (p: string) => entries.find((e) => e.path === p)!;
const ctx = { favorites: ['Lead/Whistle.cvp'], recents: ['Keyboard/Clavinet.cvp', 'Bass/BS Rubber.cvp'] };
const filter = (f: Partial<BrowserFilter>): BrowserFilter => ({ ...defaultFilter(), ...f });
const paths = (list: { path: string }[]) => list.map((e) => e.path);

describe('browser entries', () => {
  it('takes a factory patch tag from its folder and dims the name prefix', () => {
    const e = byPath('Bass/BS Deep Floor.cvp');
    expect(e).toMatchObject({ tags: ['Bass'], tagOrigin: 'folder', prefix: 'BS ', rest: 'Deep Floor' });
    expect(e.source).toMatchObject({ kind: 'factory', label: 'Factory' });
    expect(byPath('Copies/BS Deep Floor.cvp')).toMatchObject({ tags: ['Bass'], tagOrigin: 'prefix' });
    expect(byPath('My Sounds/Night Pad.cvp')).toMatchObject({
      tags: ['Pad & Strings', 'SE & Perc'],
      tagOrigin: 'meta',
    });
    expect(byPath('Scratch.cvp')).toMatchObject({ tags: [], tagOrigin: 'none', prefix: '' });
    expect(toBrowserEntry({ name: 'X', path: 'a/b/Leads/x/X.cvp', isWhole: true, tags: [] })).toMatchObject({
      tags: [],
      tagOrigin: 'meta', // an empty list in the file still wins over the folders
    });
    expect(toBrowserEntry({ name: 'X', path: 'Leads/Pads/X.cvp', isWhole: true }).tags).toEqual(['Pad & Strings']);
  });

  it('puts an artist folder "- Name" under the artist, with the folder below it', () => {
    expect(byPath('- Mika Aro/Pads/Dusk.cvp')).toMatchObject({
      source: { kind: 'artist', key: 'artist:- Mika Aro', label: 'Mika Aro' },
      folder: 'Pads',
      tags: ['Pad & Strings'],
      keyModeGroup: 'dual',
    });
    expect(byPath('My Sounds/Live/Encore.cvp')).toMatchObject({
      source: { kind: 'user' },
      folder: 'My Sounds/Live',
      keyModeLabel: 'Split-2',
    });
    const init = byPath('builtin:init');
    expect(init).toMatchObject({ isBuiltin: true, tags: [], source: { kind: 'factory' } });
    // Factory first (the built-in entry last in it), then the artists by name, then the user's.
    const order = paths(entries);
    expect(order.indexOf('builtin:init')).toBe(entries.filter((e) => e.source.kind === 'factory').length - 1);
    expect(entries.map((e) => e.source.label).filter((l, i, a) => a.indexOf(l) === i)).toEqual([
      'Factory',
      'Lena Ost',
      'Mika Aro',
      'User',
    ]);
  });

  it('drops the listing "builtin:init" and entries without a name or path, and appends its own Init', () => {
    const list = listingEntries([
      { name: 'a', path: 'a.cvp', isWhole: 1 },
      { path: 'x.cvp' },
      { name: 'Init', path: 'builtin:init', isBuiltin: true },
      null,
      'x',
    ]);
    expect(list).toEqual([
      { name: 'a', path: 'a.cvp', isWhole: false },
      { name: 'Init', path: 'builtin:init', isWhole: false, isBuiltin: true },
    ]);
  });
});

describe('matching and counts', () => {
  it.each([
    ['all', filter({}), 41],
    [
      'a source with a folder and its subfolders',
      filter({ source: { kind: 'source', key: 'user', folder: 'My Sounds' } }),
      5,
    ],
    ['an artist', filter({ source: { kind: 'source', key: 'artist:- Mika Aro', folder: null } }), 5],
    ['favourites', filter({ source: { kind: 'favorites' } }), 1],
    ['tags: any of them', filter({ tags: ['Bass', 'Woodwinds'] }), 7],
    // "SE & Perc" and "Seq & Arp" are no folder words: Wind Noise and Sequence 8 count as untagged.
    ['untagged: no built-in entry', filter({ untagged: true }), 9],
    ['key modes', filter({ keyModes: ['split'] }), 5],
    ['every query word', filter({ query: 'pad  DUAL' }), 4],
  ])('%s', (_, f, n) => {
    expect(results(entries, f, ctx)).toHaveLength(n);
  });

  it('keeps the sticky path and orders the recent source by recency', () => {
    expect(paths(results(entries, filter({ tags: ['Woodwinds'] }), ctx, 'Scratch.cvp'))).toContain('Scratch.cvp');
    expect(paths(results(entries, filter({ source: { kind: 'recent' } }), ctx))).toEqual(ctx.recents);
  });

  it('counts each choice substituted into the current filter', () => {
    const c = filterCounts(entries, filter({ tags: ['Bass'], keyModes: ['whole'] }), ctx);
    expect(c.all).toBe(results(entries, filter({ tags: ['Bass'], keyModes: ['whole'] }), ctx).length);
    expect(c.tags.get('Lead')).toBe(results(entries, filter({ tags: ['Lead'], keyModes: ['whole'] }), ctx).length);
    expect(c.keyModes.get('dual')).toBe(results(entries, filter({ tags: ['Bass'], keyModes: ['dual'] }), ctx).length);
    expect(c.folders.get('user/My Sounds') ?? 0).toBe(0);
    expect(c.sources.get('artist:- Mika Aro')).toBe(1); // Low Tide
    expect(c.tags.get('Woodwinds')).toBe(1); // Flute is whole, Reed is dual
  });

  it('names the scope', () => {
    const words = { recent: 'Recent', untagged: 'Untagged', sourceLabel: (k: string) => (k === 'user' ? 'User' : k) };
    expect(scopeLabel(filter({ source: { kind: 'favorites' }, tags: ['Bass', 'Lead'], query: ' deep ' }), words)).toBe(
      '★ · Bass / Lead · \u201cdeep\u201d',
    );
    expect(
      scopeLabel(
        filter({ source: { kind: 'source', key: 'artist:- Mika Aro', folder: 'Pads' }, keyModes: ['whole', 'split'] }),
        words,
      ),
    ).toBe('Pads · Whole / Split');
    expect(scopeLabel(filter({ source: { kind: 'source', key: 'user', folder: null }, untagged: true }), words)).toBe(
      'User · Untagged',
    );
  });
});

describe('stepping', () => {
  const list = listingEntries(listing().patches);
  it('steps through a folder by name, wrapping, and through a scope in its order', () => {
    const folder = (path: string, step: number) => patchStep(null, list, path, step).target;
    expect(folder('Keyboard/Clavinet.cvp', 1)).toBe('Keyboard/EP Tines.cvp');
    expect(folder('Keyboard/ORG Drawbar.cvp', 1)).toBe('Keyboard/Clavinet.cvp');
    expect(folder('Scratch.cvp', 1)).toBe('builtin:init'); // the top folder: Init after the others
    expect(patchStep(null, list, 'My Sounds/Live/Encore.cvp', -1)).toEqual({
      mode: 'folder',
      target: 'My Sounds/Live/Split Piano.cvp',
    });
    expect(
      patchStep(null, [...list, { name: 'Solo', path: 'Solo/Solo.cvp', isWhole: true }], 'Solo/Solo.cvp', 1).target,
    ).toBeNull();
    const scope = ['Lead/Whistle.cvp', 'gone.cvp', 'Bass/BS Rubber.cvp', 'Lead/Whistle.cvp'];
    expect(patchStep(scope, list, 'Bass/BS Rubber.cvp', 1)).toEqual({ mode: 'scope', target: 'Lead/Whistle.cvp' });
    expect(patchStep(['Bass/BS Rubber.cvp'], list, 'Bass/BS Rubber.cvp', 1)).toEqual({ mode: 'scope', target: null });
    expect(patchStep(scope, list, 'Scratch.cvp', 1).mode).toBe('folder'); // not in the scope
  });

  it('lists tones in menu order and steps a slot from its cursor or its tone', () => {
    const tones = toneList(list);
    const order = menuOrder(menuTree(list));
    expect(order[0].path).toBe('Bass/BS Deep Floor.cvp'); // folders first, by name
    expect(order.at(-1)!.path).toBe('builtin:init');
    expect(menuTree(list).artists.map((f) => f.name)).toEqual(['- Lena Ost', '- Mika Aro']);
    expect(tones.slice(0, 5).map((x) => `${x.name}:${x.source}`)).toEqual([
      'BS Deep Floor:upper',
      'BS Rubber:upper',
      'Sub Octave:upper',
      'Sub Octave:lower', // a dual patch gives both tones
      'SYN Horns:upper', // then the next folder, "Brass & Poly"
    ]);
    expect(toneStep(tones, -1, 'embedded:Bass/BS Rubber.cvp#upper', 1)).toBe(2);
    expect(toneStep(tones, -1, null, 1)).toBe(0);
    expect(toneStep(tones, -1, null, -1)).toBe(tones.length - 1);
    expect(toneStep(tones, tones.length - 1, null, 1)).toBe(0);
    expect(toneStep([], -1, null, 1)).toBeNull();
  });

  it('moves through the results by keys and sideways by columns', () => {
    const pos = [0, 1, 2, 3, 4].map((i) => ({ x: i < 3 ? 0 : 100, y: (i % 3) * 20 }));
    expect(
      ['ArrowDown', 'ArrowUp', 'End', 'Home', 'PageDown', 'ArrowRight'].map((k) => movedIndex(k, 1, 5, pos)),
    ).toEqual([2, 0, 4, 0, 4, 4]);
    expect(movedIndex('ArrowLeft', 4, 5, pos)).toBe(1);
    expect(movedIndex('ArrowRight', 4, 5, pos)).toBe(4);
    expect(movedIndex('KeyA', 1, 5, pos)).toBeNull();
    const w = new ColumnWheel();
    expect([w.take(30, 0), w.take(30, 100), w.take(100, 200), w.take(30, 700)]).toEqual([0, 1, 3, 0]);
  });

  it('re-resolves favourites that moved to another folder', () => {
    const listed = ['A/one.cvp', 'B/two.cvp', 'C/two.cvp', 'three.cvp'];
    expect(resolveFavorites(['X/one.cvp', 'X/two.cvp', 'A/one.cvp', 'Y/three.cvp'], listed)).toEqual([
      'A/one.cvp',
      'X/two.cvp',
      'three.cvp',
    ]);
    expect(resolveFavorites(['A/one.cvp'], listed)).toBeNull();
  });
});

describe('result columns', () => {
  const items = (l: ColumnLayout) => l.items.map((i) => `${i.kind[0]}${i.column}@${i.top}`).join(' ');
  // A column of 100 px holds a heading and four rows, or five rows.
  it.each([
    ['rows go on in the next column', [6], 100, 'h0@0 r0@20 r0@40 r0@60 r0@80 r1@0 r1@20'],
    ['a heading never ends a column alone', [3, 2], 100, 'h0@0 r0@20 r0@40 r0@60 h1@0 r1@20 r1@40'],
    ['a panel lower than a row still takes one item per column', [1], 10, 'h0@0 r1@0'],
    ['nothing to lay out', [], 100, ''],
  ])('%s', (_, sizes, height, want) => {
    expect(items(layoutColumns(sizes, height))).toBe(want);
  });

  it('gives every result its place and draws only the columns near the view', () => {
    expect(layoutColumns([3, 2], 100).positions).toEqual([
      { x: 0, y: 20 },
      { x: 0, y: 40 },
      { x: 0, y: 60 },
      { x: 1, y: 20 },
      { x: 1, y: 40 },
    ]);
    const many = layoutColumns([40], 100); // 4 rows, then 5 per column: 9 columns
    expect(many.columns).toBe(9);
    const columnsOf = (first: number, perView: number) => [
      ...new Set(visibleItems(many, first, perView).map((i) => i.column)),
    ];
    expect(columnsOf(4, 2)).toEqual([3, 4, 5, 6, 7]); // the view's columns, a part of one more, one each side
    expect(columnsOf(0, 2)).toEqual([0, 1, 2, 3]);
    expect(columnsOf(20, 2)).toEqual([8]); // a list that became shorter than the scroll position
    expect(visibleItems(layoutColumns([], 100), 0, 2)).toEqual([]);

    const g = columnGeometry(984);
    expect(g).toEqual({ perView: 4, width: 241.5, step: 247.5 });
    expect(columnGeometry(100)).toMatchObject({ perView: 1, width: 100 });
    expect(scrollToShow(5, 0, 984, g)).toBe(495); // from the right: its right edge at the view's
    expect(scrollToShow(1, 495, 984, g)).toBe(247.5); // from the left
    expect(scrollToShow(3, 495, 984, g)).toBe(495); // in view already
  });
});

describe('browser store with the plug-in', () => {
  let host: ReturnType<typeof installFakeHost>;
  const initialBrowser = usePresetBrowserStore.getState();
  const initialBank = useBankStore.getState();
  const actions = () => host.texts(MsgTag.PresetAction).map((t) => JSON.parse(t));
  beforeEach(() => {
    vi.useFakeTimers();
    host = installFakeHost();
    usePresetBrowserStore.setState(initialBrowser, true);
    useBankStore.setState(initialBank, true);
    useParamStore.getState().registerParams(makeParamList());
    usePresetLibraryStore.getState().setListing(listing());
    useUiPrefsStore.setState({ favoritePatches: [], recentPatches: [] });
  });
  afterEach(() => {
    host.remove();
    vi.useRealTimers();
  });

  it('opens with a snapshot and closes discarding it; sends the scope 300 ms after typing, at once otherwise', () => {
    const b = usePresetBrowserStore.getState();
    b.openBrowser();
    expect(actions().map((a) => a.operation)).toEqual(['captureSnapshot', 'refreshLibrary']);
    expect(usePresetBrowserStore.getState().restorePoint).toMatchObject({ name: 'Init', dirty: false });
    host.clear();
    b.setFilter({ query: 'b' });
    b.setFilter({ query: 'bs' });
    vi.advanceTimersByTime(299);
    expect(actions()).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(actions()).toEqual([
      { operation: 'setNavScope', paths: ['Bass/BS Deep Floor.cvp', 'Bass/BS Rubber.cvp', 'Copies/BS Deep Floor.cvp'] },
    ]);
    host.clear();
    b.setFilter({ tags: ['Lead'] });
    expect(actions()).toHaveLength(1); // at once
    b.setFilter({ query: 'bs x' });
    b.closeBrowser(); // flushes the pending scope
    expect(actions().map((a) => a.operation)).toEqual(['setNavScope', 'setNavScope', 'discardSnapshot']);
  });

  it('keeps its state in the plug-in: a search 300 ms after the last keystroke, any other change at once', () => {
    onTestFinished(installBrowserStateSync());
    const states = () => actions().filter((a) => a.operation === 'setBrowserState');
    const b = usePresetBrowserStore.getState();
    b.setFilter({ query: 'b' }); // each keystroke changes the scope too
    b.setFilter({ query: 'bs' });
    vi.advanceTimersByTime(299);
    expect(states()).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(states()).toHaveLength(1);
    expect(states()[0].state).toMatchObject({ filter: { query: 'bs' }, navScope: { label: '\u201cbs\u201d' } });
    expect(states()[0].state.navScope.paths).toHaveLength(3);
    b.setLoadTarget('upper');
    expect(states()).toHaveLength(2);
    expect(states()[1].state).toMatchObject({ loadTarget: 'upper' });
    b.setLoadTarget('upper');
    expect(states()).toHaveLength(2); // nothing changed
  });

  it('loads into the patch or a tone slot, edits tags of library files only, and restores', () => {
    const b = usePresetBrowserStore.getState();
    b.openBrowser();
    host.clear();
    b.loadPreset('Bass/BS Rubber.cvp');
    b.setLoadTarget('lower');
    usePresetBrowserStore.getState().loadPreset('Bass/Sub Octave.cvp');
    usePresetBrowserStore.getState().loadPreset('Bass/BS Deep Floor.cvp'); // whole: its upper tone
    expect(actions()).toEqual([
      { operation: 'loadPatch', path: 'Bass/BS Rubber.cvp' },
      { operation: 'loadTone', slot: 'lower', path: 'Bass/Sub Octave.cvp', source: 'lower' },
      { operation: 'loadTone', slot: 'lower', path: 'Bass/BS Deep Floor.cvp', source: 'upper' },
    ]);
    expect(useBankStore.getState().toneBadgeLower?.name).toBe('BS Deep Floor');
    host.clear();
    b.toggleTag('Bass/BS Rubber.cvp', 'Bass'); // the folder's tag, shown, is removed
    b.toggleTag('builtin:init', 'Lead');
    b.toggleTag('Shared/Locked Lead.cvp', 'Lead');
    expect(actions()).toEqual([{ operation: 'setTags', path: 'Bass/BS Rubber.cvp', tags: [] }]);
    expect(usePresetBrowserStore.getState().stickyPath).toBe('Bass/BS Rubber.cvp');
    host.clear();
    usePresetBrowserStore.getState().restore();
    expect(actions()).toEqual([{ operation: 'restoreSnapshot' }]);
    expect(usePresetBrowserStore.getState().auditioned).toBe(false);
  });

  it('takes a stored state only in its valid form', () => {
    expect(
      sanitizeBrowserState({
        open: false,
        tagEdit: true,
        auditioned: true,
        restorePoint: { bank: {}, name: 'x' },
        loadTarget: 'up',
      }),
    ).toEqual({
      open: false,
      filter: defaultFilter(),
      navScope: null,
      loadTarget: 'patch',
      tagEdit: false,
      restorePoint: null,
      auditioned: false,
    });
    const open = sanitizeBrowserState({
      open: true,
      tagEdit: true,
      filter: {
        query: 'x'.repeat(300),
        tags: ['Lead', 'Nope', 'Bass'],
        untagged: true,
        keyModes: ['split', 'whole', 'x'],
      },
      navScope: { label: 'L', paths: [1, 'a.cvp'] },
    })!;
    expect(open.filter).toEqual({
      source: { kind: 'all' },
      query: 'x'.repeat(200),
      tags: ['Bass', 'Lead'],
      untagged: false,
      keyModes: ['whole', 'split'],
    });
    expect(open.navScope).toEqual({ label: 'L', paths: ['a.cvp'] });
    expect(sanitizeBrowserState({ navScope: { label: 'L', paths: [] } })!.navScope).toBeNull();
    expect(sanitizeBrowserState([])).toBeNull();
  });

  it('records a loaded library patch as recent after 15 s, or at once when it is modified', () => {
    installPresetBrowser();
    const load = (path: string) =>
      dispatchReply({
        operation: 'loadPatch',
        status: 'ok',
        fileRef: { name: 'x', path },
        upperTone: { name: 'x', path: null },
        lowerTone: { name: 'x', path: null },
        values: {},
      });
    load('Bass/BS Rubber.cvp');
    vi.advanceTimersByTime(kRecentAfterMs - 1);
    expect(useUiPrefsStore.getState().recentPatches).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(useUiPrefsStore.getState().recentPatches).toEqual(['Bass/BS Rubber.cvp']);
    load('Lead/Whistle.cvp');
    useParamStore.getState().setFromUI(29, 0.123);
    expect(useUiPrefsStore.getState().recentPatches[0]).toBe('Lead/Whistle.cvp');
    load('Keyboard/Clavinet.cvp');
    load('Lead/Whistle.cvp'); // the first one is no longer loaded when its time comes
    vi.advanceTimersByTime(kRecentAfterMs);
    expect(useUiPrefsStore.getState().recentPatches).toEqual(['Lead/Whistle.cvp', 'Bass/BS Rubber.cvp']);
    expect(kLibrary.length).toBeGreaterThan(30);
  });
});
