// The plug-in's initial push, as the page receives it after loading or after RequestInit.

import { makeParamList } from '../fixtures/paramList';
import type { Browser } from 'playwright-core';
import { openPage, type PageOptions, type TestPage } from './harness';

export const Tag = {
  ParamList: -1,
  BankStateRestore: 201,
  PresetActionResult: 203,
  PresetLibrary: 204,
  UIPrefs: 205,
  ParamRealValue: 207,
  MidiPortList: 208,
  PluginVariant: 211,
  MidiLearnState: 219,
  PluginVersion: 223,
  ResizeEditor: 100,
  BankState: 200,
  RequestInit: 222,
  ForwardKeyEvent: 212,
  PresetAction: 202,
  OpenUrl: 206,
  MidiPortSelect: 209,
  MidiPortRefresh: 210,
  ClipboardWrite: 215,
  ClipboardReadRequest: 216,
  ClipboardReadResult: 217,
  MidiLearnRequest: 218,
  MidiLearnActionResult: 220,
  OpenManualPdf: 221,
} as const;

export function realValues(records: [number, number][]): Uint8Array {
  const out = Buffer.alloc(records.length * 12);
  records.forEach(([index, value], i) => {
    out.writeInt32LE(index, i * 12);
    out.writeDoubleLE(value, i * 12 + 4);
  });
  return out;
}

export async function sendInitialPush(
  p: TestPage,
  opts: { variant?: string; version?: string; prefs?: object } = {},
): Promise<void> {
  await p.samfd(Tag.ParamList, JSON.stringify({ id: 'params', params: makeParamList() }));
  await p.samfd(Tag.PluginVariant, opts.variant ?? 'synth');
  await p.samfd(Tag.PluginVersion, opts.version ?? '1.0.23');
  await p.samfd(Tag.ParamRealValue, realValues(makeParamList().map((m) => [m.id, m.default])));
  await p.samfd(
    Tag.PresetLibrary,
    JSON.stringify({ presetRoot: '/home/user/Documents/Corvel-9', patches: [], factoryPresetsMissing: false }),
  );
  await p.samfd(Tag.UIPrefs, JSON.stringify(opts.prefs ?? { lang: 'en' }));
  await p.samfd(Tag.MidiPortList, JSON.stringify({ inputs: [], outputs: [], selectedIn: '', selectedOut: '' }));
  await p.samfd(Tag.MidiLearnState, JSON.stringify({ active: false, selectedParamIdx: null, assignments: {} }));
}

/** A page with the fake host that has received the initial push (and a listing when given). */
export async function openEditor(
  browser: Browser,
  opts: PageOptions = {},
  push: Parameters<typeof sendInitialPush>[1] & { listing?: object } = {},
): Promise<TestPage> {
  const p = await openPage(browser, opts);
  await sendInitialPush(p, push);
  if (push.listing) await p.samfd(Tag.PresetLibrary, JSON.stringify(push.listing));
  await p.page.getByTestId(push.variant === 'fx' ? 'fx-editor' : 'readout-0').waitFor();
  return p;
}
