// What patch and tones are loaded, their values as loaded, the tone link, and the tone layout.

import { create } from 'zustand';
import { HostBridge } from '../bridge/HostBridge';
import { EditorSizeLimits } from '../bridge/msgTags';
import {
  counterpartIndex,
  hasLowerCounterpart,
  isLowerPatchSetting,
  isUpperPatchSetting,
  lowerIndexOf,
  ParamId as P,
} from '../params/ParamId';
import { clamp } from '../util/math';
import { afterTwoFrames, cancelFrame } from './frames';
import { setLinkHook, useParamStore } from './paramStore';
import { setRenderedLowerForScale, windowSize } from './viewportStore';

export interface FileRef {
  name: string;
  path: string | null;
  isBuiltin?: boolean;
  isEmbedded?: boolean;
  isExternal?: boolean;
  isReadOnly?: boolean;
}

/** Values by parameter index in decimal text, as the bank-state document keeps them. */
export type ValueMap = Record<string, number>;
export type ToneSlot = 'upper' | 'lower';
export type EditTarget = 'upperTone' | 'lowerTone';

export interface ToneBadge {
  name: string;
  source: string;
  seq: number;
}

const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => from + i);

/** The patch values: compared for "modified" and remembered as "loadedPerfParams". */
export const kPatchValueIndexes: readonly number[] = [
  P.KeyMode,
  P.SplitPoint,
  P.Balance,
  ...range(6, 16),
  P.MasterTune,
  P.MasterDynamicsSens,
  P.PatchVolume,
  P.StereoMode,
  ...range(170, 180),
  P.LFO2SyncOn,
  P.LFO2SyncDiv,
  P.LowerLFO2SyncOn,
  P.LowerLFO2SyncDiv,
  ...range(117, 161),
];

/** The tone values, by upper index. */
export const kToneValueIndexes: readonly number[] = [...range(17, 65), P.LFO1SyncOn, P.LFO1SyncDiv];

const kInitRef: FileRef = { name: 'Init', path: null };
const kModifiedTolerance = 1e-6;
const kIdenticalTolerance = 1e-9;
const kBadgeMs = 6200;

export interface BankState {
  patch: FileRef;
  upperTone: FileRef;
  lowerTone: FileRef;
  loadedPerfParams: ValueMap;
  loadedPatchUpperToneParams: ValueMap;
  loadedPatchLowerToneParams: ValueMap;
  loadedUpperToneParams: ValueMap;
  loadedLowerToneParams: ValueMap;
  patchUpperTonePath: string | null;
  patchLowerTonePath: string | null;
  editTarget: EditTarget;
  linkEnabled: boolean;
  expandedTones: boolean;
  renderedLower: boolean;
  upperHidden: boolean;
  isLoadingPreset: boolean;
  toneBadgeUpper: ToneBadge | null;
  toneBadgeLower: ToneBadge | null;
  toneNavCursorUpper: number;
  toneNavCursorLower: number;

  setEditTarget(target: EditTarget): void;
  toggleLink(): void;
  setExpandedTones(expanded: boolean): void;
  setLoadingPreset(loading: boolean): void;
  markPatchSaved(fileRef: FileRef): void;
  markPatchLoaded(patch: FileRef, upper: FileRef, lower: FileRef): void;
  markToneLoaded(slot: ToneSlot, fileRef: FileRef): void;
  flashToneBadge(slot: ToneSlot, name: string, source: string): void;
  setToneNavCursor(slot: ToneSlot, index: number): void;
}

function currentValues(): Record<number, number> {
  return useParamStore.getState().values;
}

function pick(indexes: readonly number[], map: (i: number) => number = (i) => i): ValueMap {
  const values = currentValues();
  const out: ValueMap = {};
  for (const i of indexes) {
    const v = values[map(i)];
    if (v !== undefined) out[String(i)] = v;
  }
  return out;
}

function snapshotLoaded() {
  return {
    loadedPerfParams: pick(kPatchValueIndexes),
    loadedPatchUpperToneParams: pick(kToneValueIndexes),
    loadedPatchLowerToneParams: pick(kToneValueIndexes, lowerIndexOf),
    loadedUpperToneParams: pick(kToneValueIndexes),
    loadedLowerToneParams: pick(kToneValueIndexes, lowerIndexOf),
  };
}

// Pending expand/collapse steps and badge timers.
let expandTimers: ReturnType<typeof setTimeout>[] = [];
let expandFrames: number[] = [];
const badgeTimers: Record<ToneSlot, ReturnType<typeof setTimeout> | null> = { upper: null, lower: null };
let badgeSeq = 0;

function cancelExpandSteps(): void {
  expandTimers.forEach(clearTimeout);
  expandFrames.forEach(cancelFrame);
  expandTimers = [];
  expandFrames = [];
}

function later(ms: number, fn: () => void): void {
  expandTimers.push(setTimeout(fn, ms));
}

/** Expanding is offered only on a screen at least this tall, or of unknown height. */
export function screenAllowsExpand(): boolean {
  const h = typeof screen === 'undefined' ? 0 : screen.height;
  return !(h > 0) || h >= EditorSizeLimits.minHeightExpanded;
}

export const useBankStore = create<BankState>()((set, get) => ({
  patch: kInitRef,
  upperTone: kInitRef,
  lowerTone: kInitRef,
  loadedPerfParams: {},
  loadedPatchUpperToneParams: {},
  loadedPatchLowerToneParams: {},
  loadedUpperToneParams: {},
  loadedLowerToneParams: {},
  patchUpperTonePath: null,
  patchLowerTonePath: null,
  editTarget: 'upperTone',
  linkEnabled: true,
  expandedTones: false,
  renderedLower: false,
  upperHidden: false,
  isLoadingPreset: false,
  toneBadgeUpper: null,
  toneBadgeLower: null,
  toneNavCursorUpper: -1,
  toneNavCursorLower: -1,

  setEditTarget: (editTarget) => set({ editTarget }),
  toggleLink: () => set((s) => ({ linkEnabled: !s.linkEnabled })),
  setLoadingPreset: (isLoadingPreset) => set({ isLoadingPreset }),

  setExpandedTones(expanded) {
    cancelExpandSteps();
    const L = EditorSizeLimits;
    if (expanded) {
      if (get().renderedLower) {
        set({ expandedTones: true, upperHidden: false });
      } else {
        set({ upperHidden: true });
        later(180, () => {
          set({ renderedLower: true });
          afterTwoFrames(
            () => set({ expandedTones: true, upperHidden: false }),
            (h) => expandFrames.push(h),
          );
        });
      }
      later(180, () => {
        const { width, height } = windowSize();
        HostBridge.requestEditorResize(width, clamp(height + 240, L.minHeightExpanded, L.maxHeight));
      });
    } else {
      set({ expandedTones: false });
      later(200, () => {
        set({ upperHidden: true });
        later(180, () => {
          set({ renderedLower: false });
          afterTwoFrames(
            () => set({ upperHidden: false }),
            (h) => expandFrames.push(h),
          );
        });
      });
      later(380, () => {
        HostBridge.requestEditorResize(windowSize().width, clamp(L.defaultHeight, L.minHeight, L.maxHeight));
      });
    }
  },

  markPatchSaved(fileRef) {
    const s = get();
    set({
      ...snapshotLoaded(),
      patch: fileRef,
      patchUpperTonePath: s.upperTone.path,
      patchLowerTonePath: s.lowerTone.path,
    });
  },

  markPatchLoaded(patch, upper, lower) {
    set({
      ...snapshotLoaded(),
      patch,
      upperTone: upper,
      lowerTone: lower,
      patchUpperTonePath: upper.path,
      patchLowerTonePath: lower.path,
      toneNavCursorUpper: -1,
      toneNavCursorLower: -1,
    });
  },

  markToneLoaded(slot, fileRef) {
    if (slot === 'upper') set({ upperTone: fileRef, loadedUpperToneParams: pick(kToneValueIndexes) });
    else set({ lowerTone: fileRef, loadedLowerToneParams: pick(kToneValueIndexes, lowerIndexOf) });
  },

  flashToneBadge(slot, name, source) {
    const key = slot === 'upper' ? 'toneBadgeUpper' : 'toneBadgeLower';
    const old = badgeTimers[slot];
    if (old) clearTimeout(old);
    set({ [key]: { name, source, seq: ++badgeSeq } } as Partial<BankState>);
    badgeTimers[slot] = setTimeout(() => {
      badgeTimers[slot] = null;
      set({ [key]: null } as Partial<BankState>);
    }, kBadgeMs);
  },

  setToneNavCursor(slot, index) {
    set(slot === 'upper' ? { toneNavCursorUpper: index } : { toneNavCursorLower: index });
  },
}));

useBankStore.subscribe((s, prev) => {
  if (s.renderedLower !== prev.renderedLower) setRenderedLowerForScale(s.renderedLower);
});

// ---- Tests on the current state ----

function differs(a: ValueMap, index: number, value: number | undefined, tol: number): boolean {
  return Math.abs((value ?? 0) - (a[String(index)] ?? 0)) > tol;
}

export function isModified(s: BankState = useBankStore.getState(), values = currentValues()): boolean {
  if (s.isLoadingPreset || Object.keys(s.loadedPerfParams).length === 0) return false;
  if (kPatchValueIndexes.some((i) => differs(s.loadedPerfParams, i, values[i], kModifiedTolerance))) return true;
  if (kToneValueIndexes.some((i) => differs(s.loadedPatchUpperToneParams, i, values[i], kModifiedTolerance)))
    return true;
  return kToneValueIndexes.some((i) =>
    differs(s.loadedPatchLowerToneParams, i, values[lowerIndexOf(i)], kModifiedTolerance),
  );
}

/** For components: follows both the bank and the parameter values, re-rendering only when it flips. */
export function useIsModified(): boolean {
  useBankStore((s) => isModified(s));
  return useParamStore((p) => isModified(useBankStore.getState(), p.values));
}

const embeddedBase = (path: string) => path.replace(/#[^#]*$/, '');

export function tonesIdentical(s: BankState = useBankStore.getState()): boolean {
  const a = s.upperTone.path;
  const b = s.lowerTone.path;
  if (a === b) return true;
  if (a === null || b === null || !a.startsWith('embedded:') || !b.startsWith('embedded:')) return false;
  if (embeddedBase(a) !== embeddedBase(b)) return false;
  const up = s.loadedUpperToneParams;
  const low = s.loadedLowerToneParams;
  const keys = Object.keys(up);
  if (keys.length !== Object.keys(low).length) return false;
  return keys.every((k) => k in low && Math.abs(up[k] - low[k]) <= kIdenticalTolerance);
}

export function isLinked(s: BankState = useBankStore.getState()): boolean {
  return s.linkEnabled && tonesIdentical(s);
}

// ---- Link mirroring ----

const isPatchSetting = (i: number) => isUpperPatchSetting(i) || isLowerPatchSetting(i);
const isLfo2Sync = (i: number) => i >= 185 && i <= 188;

function copyIfDifferent(from: number, to: number, source: string): void {
  const ps = useParamStore.getState();
  const v = ps.values[from];
  if (v !== undefined && ps.values[to] !== v) ps.setFromUIRaw(to, v, source);
}

const isWhole = (keyModeValue: number | undefined) => Math.round((keyModeValue ?? 0) * 3) === 0;

/** The values a UI change to `index` carries to the other tone, given the values with the change made. */
export function mirrorLinkedChange(
  index: number,
  normalized: number,
  values: Record<number, number>,
): [number, number][] {
  const pairs: [number, number][] = [];
  if (index === P.KeyMode) {
    if (isWhole(normalized)) {
      for (let i = 6; i <= 16; i++) pairs.push([i, lowerIndexOf(i)]);
      pairs.push([P.LFO2SyncOn, P.LowerLFO2SyncOn], [P.LFO2SyncDiv, P.LowerLFO2SyncDiv]);
    }
  } else if (
    (isWhole(values[P.KeyMode]) && (isPatchSetting(index) || isLfo2Sync(index))) ||
    (hasLowerCounterpart(index) && isLinked())
  ) {
    pairs.push([index, counterpartIndex(index)]);
  }
  // Only what differs goes out.
  return pairs.flatMap(([from, to]) =>
    values[from] !== undefined && values[to] !== values[from] ? [[to, values[from]] as [number, number]] : [],
  );
}

setLinkHook(mirrorLinkedChange);

/** The tone tabs' copy command: the source side's tone, patch settings and LFO2 sync onto the other side. */
export function copyTone(from: ToneSlot): void {
  const upperIndexes = [...kToneValueIndexes, ...range(6, 16), P.LFO2SyncOn, P.LFO2SyncDiv];
  for (const u of upperIndexes) {
    if (from === 'upper') copyIfDifferent(u, lowerIndexOf(u), 'user');
    else copyIfDifferent(lowerIndexOf(u), u, 'user');
  }
  const s = useBankStore.getState();
  if (from === 'upper') useBankStore.setState({ lowerTone: { ...s.upperTone } });
  else useBankStore.setState({ upperTone: { ...s.lowerTone } });
}

/** Fills the loaded maps from the current values when nothing was loaded yet (after the parameter list). */
export function takeLoadedBaseline(): void {
  if (Object.keys(useBankStore.getState().loadedPerfParams).length > 0) return;
  useBankStore.setState(snapshotLoaded());
}

// ---- Document form ----

export const kBankStateKeys = [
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
] as const;

export function bankStateDocument(s: BankState = useBankStore.getState()): string {
  const doc: Record<string, unknown> = {};
  for (const k of kBankStateKeys) doc[k] = s[k];
  return JSON.stringify(doc);
}

/** The one check of a file reference from outside: only the known fields, flags only when true. */
export function sanitizeFileRef(v: unknown): FileRef | undefined {
  if (typeof v !== 'object' || v === null) return undefined;
  const r = v as Record<string, unknown>;
  if (typeof r.name !== 'string' || !(typeof r.path === 'string' || r.path === null)) return undefined;
  const out: FileRef = { name: r.name, path: r.path };
  for (const flag of ['isBuiltin', 'isEmbedded', 'isExternal', 'isReadOnly'] as const)
    if (r[flag] === true) out[flag] = true;
  return out;
}

function sanitizeValueMap(v: unknown): ValueMap | undefined {
  if (typeof v !== 'object' || v === null || Array.isArray(v)) return undefined;
  const out: ValueMap = {};
  for (const [k, x] of Object.entries(v))
    if (/^\d+$/.test(k) && typeof x === 'number' && Number.isFinite(x)) out[k] = x;
  return out;
}

const pathOrNull = (v: unknown) => (typeof v === 'string' ? v : v === null ? null : undefined);

/** The bank part of a document: references, loaded maps and tone paths (with the documented fallbacks). */
function bankFields(doc: Record<string, unknown>): Partial<BankState> {
  const out: Partial<BankState> = {};
  for (const k of ['patch', 'upperTone', 'lowerTone'] as const) {
    const ref = sanitizeFileRef(doc[k]);
    if (ref) out[k] = ref;
  }
  for (const k of ['loadedPerfParams', 'loadedUpperToneParams', 'loadedLowerToneParams'] as const) {
    const map = sanitizeValueMap(doc[k]);
    if (map) out[k] = map;
  }
  out.loadedPatchUpperToneParams = sanitizeValueMap(doc.loadedPatchUpperToneParams) ?? out.loadedUpperToneParams;
  out.loadedPatchLowerToneParams = sanitizeValueMap(doc.loadedPatchLowerToneParams) ?? out.loadedLowerToneParams;
  if (!out.loadedPatchUpperToneParams) delete out.loadedPatchUpperToneParams;
  if (!out.loadedPatchLowerToneParams) delete out.loadedPatchLowerToneParams;
  for (const k of ['patchUpperTonePath', 'patchLowerTonePath'] as const) {
    const p = pathOrNull(doc[k]);
    if (p !== undefined) out[k] = p;
  }
  return out;
}

let restoring = false;

export function isRestoringBankState(): boolean {
  return restoring;
}

/** Applies a BankStateRestore document. Throws on text that is not a JSON object; nothing changes then. */
export function restoreBankState(text: string): void {
  const doc = JSON.parse(text) as unknown;
  if (typeof doc !== 'object' || doc === null || Array.isArray(doc)) throw new Error('not an object');
  const d = doc as Record<string, unknown>;
  const fields = bankFields(d);
  if (d.editTarget === 'upperTone' || d.editTarget === 'lowerTone') fields.editTarget = d.editTarget;
  if (typeof d.linkEnabled === 'boolean') fields.linkEnabled = d.linkEnabled;
  const expanded = d.expandedTones === true && screenAllowsExpand();
  restoring = true;
  try {
    cancelExpandSteps();
    useBankStore.setState({ ...fields, expandedTones: expanded, renderedLower: expanded, upperHidden: false });
  } finally {
    restoring = false;
  }
}

/** Applies the bank part of a snapshot; unlike a restore it is sent to the plug-in. */
export function applySnapshotBank(doc: Record<string, unknown>): void {
  useBankStore.setState({ ...bankFields(doc), toneNavCursorUpper: -1, toneNavCursorLower: -1 });
}

// ---- Bank state out ----

/** The fields whose change sends the document: an edit-target change alone sends nothing (it goes with the next one). */
const kSentFields = kBankStateKeys.filter((k) => k !== 'editTarget');

export function installBankStateSync(): () => void {
  return useBankStore.subscribe((s, prev) => {
    if (restoring) return;
    if (kSentFields.some((k) => s[k] !== prev[k])) HostBridge.sendBankState(bankStateDocument(s));
  });
}
