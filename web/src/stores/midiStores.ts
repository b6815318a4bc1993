// MIDI port list and MIDI-learn state as the plug-in reports them.

import { create } from 'zustand';

const texts = (v: unknown) => (Array.isArray(v) ? v.filter((s): s is string => typeof s === 'string') : []);

export interface MidiPortState {
  inputs: string[];
  outputs: string[];
  selectedIn: string;
  selectedOut: string;
  setPortList(list: Record<string, unknown>): void;
}

export const useMidiPortStore = create<MidiPortState>()((set) => ({
  inputs: [],
  outputs: [],
  selectedIn: '',
  selectedOut: '',
  setPortList(list) {
    set({
      inputs: texts(list.inputs),
      outputs: texts(list.outputs),
      selectedIn: typeof list.selectedIn === 'string' ? list.selectedIn : '',
      selectedOut: typeof list.selectedOut === 'string' ? list.selectedOut : '',
    });
  },
}));

export interface MidiLearnResult {
  op: string;
  status: string;
  message?: string;
  filePath?: string;
}

export interface MidiLearnState {
  active: boolean;
  selectedParamIdx: number | null;
  /** Learn target (parameter index, or 10000 + action) to controller number. */
  assignments: Record<number, number>;
  lastResult: MidiLearnResult | null;
  applyState(doc: Record<string, unknown>): boolean;
  applyResult(doc: Record<string, unknown>): boolean;
}

const isTarget = (t: number) => Number.isInteger(t) && ((t >= 0 && t <= 188) || t === 10000 || t === 10001);

export const useMidiLearnStore = create<MidiLearnState>()((set) => ({
  active: false,
  selectedParamIdx: null,
  assignments: {},
  lastResult: null,
  applyState(doc) {
    const sel = doc.selectedParamIdx;
    if (typeof doc.active !== 'boolean' || !(sel === null || (typeof sel === 'number' && isTarget(sel)))) return false;
    if (typeof doc.assignments !== 'object' || doc.assignments === null || Array.isArray(doc.assignments)) return false;
    const assignments: Record<number, number> = {};
    for (const [k, v] of Object.entries(doc.assignments)) {
      const t = Number(k);
      if (isTarget(t) && typeof v === 'number' && Number.isInteger(v) && v >= 0 && v <= 127) assignments[t] = v;
    }
    set({ active: doc.active, selectedParamIdx: sel as number | null, assignments });
    return true;
  },
  applyResult(doc) {
    if (typeof doc.op !== 'string' || typeof doc.status !== 'string') return false;
    const result: MidiLearnResult = { op: doc.op, status: doc.status };
    if (typeof doc.message === 'string') result.message = doc.message;
    if (typeof doc.filePath === 'string') result.filePath = doc.filePath;
    set({ lastResult: result });
    return true;
  },
}));
