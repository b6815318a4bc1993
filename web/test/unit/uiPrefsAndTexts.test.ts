// Preferences (sanitising, writing, hydrating) and the two-language texts and hints.

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MsgTag } from '../../src/bridge/msgTags';
import { kDictionary } from '../../src/i18n/dictionary';
import { hintFor } from '../../src/i18n/hints';
import { kKeyHints } from '../../src/i18n/keyHints';
import { kParamHints } from '../../src/i18n/paramHints';
import { fillPlaceholders, translate } from '../../src/i18n/translate';
import {
  defaultLang,
  defaultPrefs,
  prefsDocument,
  sanitizePrefs,
  useUiPrefsStore,
} from '../../src/stores/uiPrefsStore';
import { ParamId as P } from '../../src/params/ParamId';
import { installFakeHost } from './fakeHost';

describe('preference sanitising', () => {
  it.each([
    [{ toneTabOrder: ['lower'] }, { toneTabOrder: ['upper', 'lower'] }],
    [{ toneTabOrder: ['lower', 'upper', 'x'] }, { toneTabOrder: ['upper', 'lower'] }],
    [{ toneTabOrder: ['lower', 'upper'] }, { toneTabOrder: ['lower', 'upper'] }],
    [{ toneTabOrder: 'lower' }, { toneTabOrder: ['upper', 'lower'] }],
    [{ knobMode: 'fast' }, { knobMode: 'scaling' }],
    [{ knobMode: 'pickup' }, { knobMode: 'pickup' }],
    [{ valueEntryMode2: 'raw' }, { valueEntryMode: 'raw' }],
    [{ valueEntryMode2: 'typed' }, { valueEntryMode: 'panel' }],
    [{ valueEntryMode: 'raw' }, {}], // the store's name is not the document's key
    [{ lang: 'de' }, {}],
    [{ flowOverlayEnabled: 'yes', presetMenuPinned: 1 }, {}],
    [{ favoritePatches: ['a', '', 'b', 'a', 3] }, { favoritePatches: ['a', 'b'] }],
    [
      { tutorialProgress: { completedLessons: ['l1', 2], dismissedHints: null, currentScene: 's' } },
      { tutorialProgress: { completedLessons: ['l1'], dismissedHints: [], currentScene: 's' } },
    ],
  ])('%j sanitises to %j', (doc, expected) => {
    expect(sanitizePrefs(doc as Record<string, unknown>)).toEqual(expected);
  });

  it('keeps the first 30 recent paths without repeats', () => {
    const paths = Array.from({ length: 40 }, (_, i) => `p${i % 35}`);
    const out = sanitizePrefs({ recentPatches: paths }).recentPatches!;
    expect(out).toHaveLength(30);
    expect(out[0]).toBe('p0');
    expect(new Set(out).size).toBe(30);
  });

  it.each([
    [['ja-JP', 'en-US'], 'ja'],
    [['en-GB', 'JA'], 'ja'],
    [['en-US'], 'en'],
    [[], 'en'],
  ])('picks the default language from %j', (langs, lang) => expect(defaultLang(langs)).toBe(lang));

  it('writes the document keys in the fixed order', () => {
    expect(Object.keys(JSON.parse(prefsDocument(defaultPrefs())))).toEqual([
      'lang',
      'flowOverlayEnabled',
      'tutorialProgress',
      'toneTabOrder',
      'knobMode',
      'presetMenuPinned',
      'favoritePatches',
      'recentPatches',
      'valueEntryMode2',
    ]);
  });
});

describe('preference store inside a host', () => {
  let host: ReturnType<typeof installFakeHost>;
  beforeEach(() => {
    host = installFakeHost();
    useUiPrefsStore.setState({ ...defaultPrefs(), lang: 'en' });
  });
  afterEach(() => host.remove());

  it('writes the whole document only on a real change', () => {
    const s = useUiPrefsStore.getState();
    s.setKnobMode('scaling');
    s.setLang('en');
    expect(host.texts(MsgTag.UIPrefs)).toEqual([]);
    s.setKnobMode('jump');
    const docs = host.texts(MsgTag.UIPrefs).map((t) => JSON.parse(t));
    expect(docs).toHaveLength(1);
    expect(docs[0]).toMatchObject({ knobMode: 'jump', lang: 'en', valueEntryMode2: 'panel' });
  });

  it('gives back the list after toggling a favourite twice, and leaves a first recent path alone', () => {
    const s = useUiPrefsStore.getState();
    s.setFavoritePatches(['a', 'b']);
    s.toggleFavoritePatch('c');
    s.toggleFavoritePatch('c');
    expect(useUiPrefsStore.getState().favoritePatches).toEqual(['a', 'b']);
    s.pushRecentPatch('x');
    s.pushRecentPatch('y');
    s.pushRecentPatch('x');
    expect(useUiPrefsStore.getState().recentPatches).toEqual(['x', 'y']);
    host.clear();
    useUiPrefsStore.getState().pushRecentPatch('x');
    expect(host.sent).toEqual([]);
  });

  it('hydrates from the plug-in without writing back', () => {
    useUiPrefsStore
      .getState()
      .hydrateFromHost(
        JSON.stringify({ lang: 'ja', knobMode: 'fast', toneTabOrder: ['lower', 'upper'], presetMenuPinned: 'no' }),
      );
    const s = useUiPrefsStore.getState();
    expect([s.lang, s.knobMode, s.toneTabOrder, s.presetMenuPinned]).toEqual([
      'ja',
      'scaling',
      ['lower', 'upper'],
      false,
    ]);
    expect(host.sent).toEqual([]);
  });

  it.each(['{"lang":', '[1,2]', 'null'])('logs and keeps the state for unusable host text %j', (text) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    useUiPrefsStore.getState().hydrateFromHost(text);
    expect(error).toHaveBeenCalledWith('[uiPrefsStore] failed to parse host prefs JSON');
    expect(useUiPrefsStore.getState().lang).toBe('en');
    error.mockRestore();
  });
});

describe('texts', () => {
  const placeholders = (s: string) => [...s.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();

  it('has both languages for every key, with the same placeholders', () => {
    for (const [key, text] of Object.entries(kDictionary)) {
      expect(text.en.trim(), key).not.toBe('');
      expect(text.ja.trim(), key).not.toBe('');
      expect(placeholders(text.ja), key).toEqual(placeholders(text.en));
    }
  });

  it('holds the 119 keyed texts of the interface', () => {
    const keys = [
      'effectChainLockLocked',
      'effectChainLockUnlocked',
      'effectChainCopy',
      'effectChainPaste',
      'moduleParamsCopy',
      'moduleParamsPaste',
      'clipboardCopyFailedTitle',
      'clipboardCopyFailedBody',
      'clipboardPasteFailedTitle',
      'clipboardReadFailedBody',
      'midiLearnEntryTooltip',
      'midiLearnSetDefaultTooltip',
      'midiLearnKnobModeTooltip',
      'knobModeJumpDesc',
      'knobModePickupDesc',
      'knobModeScalingDesc',
      'presetSaveAs',
      'presetLoad',
      'presetPrevInFolder',
      'presetNextInFolder',
      'presetPrevInScope',
      'presetNextInScope',
      'toneNavPrev',
      'toneNavNext',
      'toneLinked',
      'toneUnlinked',
      'expandTones',
      'collapseTones',
      'expandTonesUnavailable',
      'resize',
      'flowOverlayToggleOn',
      'flowOverlayToggleOff',
      'presetMenuPinOff',
      'presetMenuPinOn',
      'presetBrowserOpen',
      'presetBrowserScope',
      'presetBrowserTagEditHint',
      'presetBrowserRestoreHint',
      'manualTooltip',
      'manualOnline',
      'manualPdf',
      'dialogOk',
      'dialogCancel',
      'dialogSend',
      'dialogContinue',
      'sysexDumpErrorTitle',
      'sysexDumpErrorContent',
      'sysexImportErrorTitle',
      'sysexImportPayloadEmpty',
      'sysexImportNoDat',
      'sysexImportForeignManufacturer',
      'sysexImportNoDatInSysex',
      'sysexImportIprOnly',
      'sysexImportAprUnusable',
      'sysexImportDatUnusable',
      'sysexImportDecodeFailed',
      'sysexImportWriteFailed',
      'sysexImportCompleteTitle',
      'sysexImportCompleteContent',
      'sysexImportPartialTitle',
      'sysexImportPartialContent',
      'sysexExportErrorTitle',
      'sysexExportEncodeFailed',
      'sysexExportFailedFallback',
      'sysexImportFailedFallback',
      'sysexExportCompleteTitle',
      'sysexExportCompleteContent',
      'sysexExportCurrentPatch',
      'sysexExportBankBuilder',
      'bankBuilderTitle',
      'bankBuilderDesc',
      'bankBuilderColPatch',
      'bankBuilderColTone',
      'bankBuilderInit',
      'bankBuilderDummy',
      'bankBuilderResetToInit',
      'bankBuilderCreate',
      'bankBuilderInitMissing',
      'presetErrorTitle',
      'presetErrorFallback',
      'hostVersionMismatchTitle',
      'hostVersionMismatchBody',
      'hostVersionOlder',
      'sysexImportFromFile',
      'sysexImportFromHardware',
      'mksBulkDumpWaitingTitle',
      'mksBulkDumpWaitingContent',
      'mksBulkDumpReceivedTitle',
      'mksBulkDumpReceivedContent',
      'mksBulkDumpChoicePatchTone',
      'mksBulkDumpChoiceMid',
      'mksBulkDumpErrorTitle',
      'mksBulkDumpTimeoutMessage',
      'mksBulkDumpFailedFallback',
      'mksBulkDumpMidSaveCompleteTitle',
      'mksBulkDumpMidSaveCompleteContent',
      'sysexDumpFromCurrentPatch',
      'sysexDumpFromMidFile',
      'midiPortMenuTooltip',
      'midiPortInLabel',
      'midiPortOutLabel',
      'midiPortNone',
      'midiPortNoDevices',
      'midiPortBusyTitle',
      'midiPortOpenFailed',
      'presetLibraryAccessErrorTitle',
      'addMissingFactoryPresets',
      'factoryPresetsAdded',
      'factoryPresetsFailed',
      'presetLibraryAccessErrorBody',
      'presetLibraryAccessErrorMacSteps',
      'dumpMidFilePrepareTitle',
      'dumpMidFilePrepareContent',
      'dumpMidFileWaitingTitle',
      'dumpMidFileWaitingContent',
      'dumpMidFileSendingTitle',
      'dumpMidFileSendingContent',
      'dumpMidFileCompleteTitle',
      'dumpMidFileCompleteContent',
      'dumpMidFileErrorTitle',
      'dumpMidFileFailedFallback',
    ];
    expect(keys.filter((k) => !Object.hasOwn(kDictionary, k))).toEqual([]);
  });

  // These English texts are fixed word for word; the others only follow their tone.
  it.each([
    ['presetBrowserScope', '◀▶ cycles through: {name} — click to open the browser'],
    [
      'sysexImportForeignManufacturer',
      'SysEx messages were found, but the manufacturer ID is not Roland (found: {ids}). This file is not a Roland MKS-80 bulk dump.',
    ],
    ['sysexImportDecodeFailed', 'Decode failed: {err}'],
    ['sysexImportCompleteContent', 'Wrote {p} patches.\nFolder: {patchDir}'],
    ['sysexExportCompleteContent', 'Wrote to {path}.'],
    ['mksBulkDumpReceivedContent', 'Received {n} DAT messages from MKS-80. Choose how to save:'],
    ['mksBulkDumpChoicePatchTone', 'Patch files (.cvp)'],
    ['mksBulkDumpMidSaveCompleteContent', 'Saved {n} DAT messages to:\n{path}'],
    [
      'dumpMidFileSendingContent',
      'Sent {sent} / {total} DAT messages so far. Do not turn off the MKS-80 or unplug MIDI cables.',
    ],
    ['factoryPresetsAdded', 'Added {count} files. Existing files were preserved.'],
    ['presetLibraryAccessErrorBody', 'Corvel-9 could not read its preset folder:\n{root}'],
    ['hostVersionMismatchTitle', '{product} version mismatch'],
    ['hostVersionOlder', 'an older version'],
    ['bankBuilderTitle', 'Bank Builder — MKS-80 8 bank (64 patches + 64 tones)'],
    ['knobModeScalingDesc', 'Scale movement relative to the current value'],
  ] as const)('keeps the fixed English text of %s', (key, en) => {
    expect(kDictionary[key].en).toBe(en);
  });

  it.each([
    ['presetBrowserScope', ['name']],
    ['sysexImportForeignManufacturer', ['ids']],
    ['sysexImportDecodeFailed', ['err']],
    ['sysexExportEncodeFailed', ['err']],
    ['sysexImportCompleteContent', ['p', 'patchDir']],
    ['sysexImportPartialContent', ['err', 'f', 'p', 'patchDir']],
    ['sysexExportCompleteContent', ['path']],
    ['hostVersionMismatchTitle', ['product']],
    ['hostVersionMismatchBody', ['host', 'product', 'ui']],
    ['mksBulkDumpReceivedContent', ['n']],
    ['mksBulkDumpMidSaveCompleteContent', ['n', 'path']],
    ['factoryPresetsAdded', ['count']],
    ['factoryPresetsFailed', ['detail']],
    ['presetLibraryAccessErrorBody', ['root']],
    ['dumpMidFileSendingContent', ['sent', 'total']],
    ['dumpMidFileCompleteContent', ['n']],
  ] as const)('%s carries the placeholders %j', (key, names) => {
    expect([...new Set(placeholders(kDictionary[key].en))]).toEqual(names);
  });

  it('fills placeholders and leaves one without a value as written', () => {
    expect(translate('en', 'factoryPresetsAdded', {})).toBe('Added {count} files. Existing files were preserved.');
    expect(translate('en', 'factoryPresetsAdded', { count: 3 })).toBe('Added 3 files. Existing files were preserved.');
    expect(translate('en', 'sysexImportCompleteContent', { p: 2, patchDir: '/x' })).toBe(
      'Wrote 2 patches.\nFolder: /x',
    );
    expect(fillPlaceholders('{a}{b}{a}', { a: 'x', toString: 'y' })).toBe('x{b}x');
  });

  it('has a hint for every parameter and key that asks for one', () => {
    const params = [
      P.AssignMode,
      P.KeyMode,
      P.SplitPoint,
      P.Balance,
      P.HoldMode,
      P.VCO1BendMode,
      P.VCO2BendMode,
      P.LFO2Mode,
      P.UnisonDetune,
      P.PortamentoTime,
      P.BendRange,
      P.OctaveShift,
      P.LFO2Rate,
      P.AftertouchSensitivity,
      P.StereoMode,
      P.VCO1Wave,
      P.VCO2Wave,
      P.VCO1Range,
      P.VCO2Range,
      P.VCO2FineTune,
      P.VCO1ModMode,
      P.VCO2ModMode,
      P.VCOModLFOAmount,
      P.VCOModEnv1Amount,
      P.VCOKeyFollow,
      P.VCOKeyFollowSel,
      P.VCOSync,
      P.VCOMix,
      P.HPFCutoff,
      P.VCFCutoff,
      P.VCFResonance,
      P.VCFEnvSelect,
      P.VCFEnvPolarity,
      P.VCFEnvAmount,
      P.VCFLFOAmount,
      P.VCFKeyFollow,
      P.PulseWidth,
      P.PWMAmount,
      P.PWMSource,
      P.PWMPolarity,
      P.XModManual,
      P.XModEnv1Amount,
      P.XModPolarity,
      P.VCALevel,
      P.VCALFOAmount,
      P.EGReset,
      P.Env1DynamicsOn,
      P.Env2DynamicsOn,
      P.Env1Attack,
      P.Env1Decay,
      P.Env1Sustain,
      P.Env1Release,
      P.Env1KeyFollow,
      P.Env2Attack,
      P.Env2Decay,
      P.Env2Sustain,
      P.Env2Release,
      P.Env2KeyFollow,
      P.DynamicsTime,
      P.DynamicsLevel,
      P.LFO1Rate,
      P.LFO1Wave,
      P.LFO1Delay,
      P.MasterVolume,
      P.MasterTune,
      P.MasterDynamicsSens,
      P.GlobalOversampling,
      P.GlobalPolyphony,
      P.PatchVolume,
      P.EffectChainLock,
    ];
    expect(
      Object.keys(kParamHints)
        .map(Number)
        .sort((a, b) => a - b),
    ).toEqual([...params].sort((a, b) => a - b));
    for (const key of ['patch', 'sysex', 'hintLanguage', 'fx.synthChorus.model', 'fx.arp.hold'])
      expect(kKeyHints[key], key).toBeDefined();
    for (const entry of [...Object.values(kParamHints), ...Object.values(kKeyHints)]) {
      expect(entry.ja?.modes?.length).toBe(entry.en.modes?.length);
      expect(entry.en.description.length).toBeGreaterThan(0);
    }
  });

  it('shows the lower tone with the upper hint and falls back to English', () => {
    expect(hintFor(P.LowerVCFCutoff, 'ja')?.fullName).toBe(kParamHints[P.VCFCutoff].ja!.fullName);
    const entry = kKeyHints.patch;
    const ja = entry.ja;
    delete entry.ja;
    expect(hintFor('patch', 'ja')).toBe(entry.en);
    entry.ja = ja;
    expect(hintFor('nothing', 'en')).toBeUndefined();
  });
});
