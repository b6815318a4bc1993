// The plug-in's initial push, as the page receives it after loading or after RequestInit.

import { makeParamList } from '../fixtures/paramList';
import type { TestPage } from './harness';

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
