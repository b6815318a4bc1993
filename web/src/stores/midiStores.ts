// MIDI learn and the hardware MIDI ports: the state the plug-in reports, and the requests the page
// sends. The page holds no mapping logic of its own.

import { create } from 'zustand';
import { HostBridge } from '../bridge/HostBridge';

const texts = (v: unknown) => (Array.isArray(v) ? v.filter((s): s is string => typeof s === 'string') : []);

export interface MidiPortState {
  inputs: string[];
  outputs: string[];
  selectedIn: string;
  selectedOut: string;
  setPortList(list: Record<string, unknown>): void;
  selectIn(name: string): void;
  selectOut(name: string): void;
  refresh(): void;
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
  selectIn(name) {
    set({ selectedIn: name });
    HostBridge.selectMidiPort('in', name);
  },
  selectOut(name) {
    set({ selectedOut: name });
    HostBridge.selectMidiPort('out', name);
  },
  refresh: () => HostBridge.refreshMidiPorts(),
}));

export interface MidiLearnResult {
  op: 'save' | 'load' | 'setDefault';
  status: 'ok' | 'error' | 'cancel';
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
  open(): void;
  close(): void;
  selectTarget(target: number | null): void;
  assignTarget(target: number, cc: number): void;
  clearTarget(target: number): void;
  clearAll(): void;
  save(): void;
  load(): void;
  setAsDefault(): void;
}

const isTarget = (t: number) => Number.isInteger(t) && ((t >= 0 && t <= 188) || t === 10000 || t === 10001);
const optionalText = (v: unknown) => v === undefined || typeof v === 'string';
const send = (request: object) => HostBridge.sendMidiLearnRequest(request);

/** Controllers a user can assign from the CC editor. */
export const kMaxAssignableCc = 119;

export const useMidiLearnStore = create<MidiLearnState>()((set, get) => ({
  active: false,
  selectedParamIdx: null,
  assignments: {},
  lastResult: null,
  /** A state is taken whole or not at all: one assignment that is not a number refuses it. */
  applyState(doc) {
    const sel = doc.selectedParamIdx;
    if (typeof doc.active !== 'boolean' || !(sel === null || typeof sel === 'number')) return false;
    const raw = doc.assignments;
    if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return false;
    if (Object.values(raw).some((v) => typeof v !== 'number')) return false;
    const assignments: Record<number, number> = {};
    for (const [k, v] of Object.entries(raw as Record<string, number>)) {
      const t = Number(k);
      if (/^\d+$/.test(k) && isTarget(t) && Number.isInteger(v) && v >= 0 && v <= 127) assignments[t] = v;
    }
    set({ active: doc.active, selectedParamIdx: typeof sel === 'number' && isTarget(sel) ? sel : null, assignments });
    return true;
  },
  applyResult(doc) {
    const ok =
      (doc.op === 'save' || doc.op === 'load' || doc.op === 'setDefault') &&
      (doc.status === 'ok' || doc.status === 'error' || doc.status === 'cancel') &&
      optionalText(doc.message) &&
      optionalText(doc.filePath);
    if (!ok) return false;
    set({ lastResult: doc as unknown as MidiLearnResult });
    return true;
  },
  open() {
    send({ op: 'setActive', active: true });
    set({ active: true });
  },
  close() {
    send({ op: 'setActive', active: false });
    set({ active: false, selectedParamIdx: null });
  },
  selectTarget(target) {
    const next = target !== null && get().selectedParamIdx === target ? null : target;
    send({ op: 'selectTarget', paramIdx: next });
    set({ selectedParamIdx: next });
  },
  assignTarget(target, cc) {
    const value = Math.min(127, Math.max(0, Math.round(cc)));
    send({ op: 'assign', paramIdx: target, cc: value });
    set((s) => ({ assignments: { ...s.assignments, [target]: value }, selectedParamIdx: null }));
  },
  clearTarget: (target) => send({ op: 'clearTarget', paramIdx: target }),
  clearAll: () => send({ op: 'clearAll' }),
  save: () => send({ op: 'save' }),
  load: () => send({ op: 'load' }),
  setAsDefault: () => send({ op: 'setDefault' }),
}));
