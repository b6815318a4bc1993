// Parameter values on the page: the plug-in's parameter records, normalized and plain values.

import { create } from 'zustand';
import { HostBridge } from '../bridge/HostBridge';
import { clamp01 } from '../util/math';
import { displayOf, displayToNormalized, normalizedToDisplay } from '../params/valueDisplay';

export const kNumHostParams = 378;

/** One parameter record of the framework's parameter list (other fields are kept as they come). */
export interface ParamMeta {
  id: number;
  name: string;
  min: number;
  max: number;
  default: number;
  [field: string]: unknown;
}

export interface ParamState {
  metas: Record<number, ParamMeta>;
  values: Record<number, number>;
  realValues: Record<number, number>;
  isInitialized: boolean;
  lastChangeSource: string;
  registerParams(list: unknown): void;
  setFromHost(index: number, normalized: number): void;
  setManyFromHost(changes: Record<number, number>): void;
  setRealValueFromHost(index: number, plain: number): void;
  setManyRealValuesFromHost(records: { index: number; value: number }[]): void;
  setFromUIRaw(index: number, normalized: number, source?: string): void;
  setFromUI(index: number, normalized: number, source?: string): void;
  beginGesture(index: number): void;
  endGesture(index: number): void;
}

/**
 * The values a UI change carries along (a linked or Whole-mode counterpart), as [index, normalized],
 * given the values with the change made.
 */
type LinkHook = (index: number, normalized: number, values: Record<number, number>) => [number, number][];
let linkHook: LinkHook | null = null;

/** The tone link (bank store) mirrors UI changes; it registers itself here to avoid an import cycle. */
export function setLinkHook(hook: LinkHook | null): void {
  linkHook = hook;
}

const isIndex = (i: unknown): i is number =>
  Number.isInteger(i) && (i as number) >= 0 && (i as number) < kNumHostParams;
const isNum = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

function validMeta(r: unknown): r is ParamMeta {
  if (typeof r !== 'object' || r === null) return false;
  const m = r as Record<string, unknown>;
  return isIndex(m.id) && isNum(m.min) && isNum(m.max) && isNum(m.default);
}

function plainOf(meta: ParamMeta | undefined, index: number, normalized: number): number | undefined {
  return meta ? normalizedToDisplay(normalized, meta, displayOf(index)?.curve) : undefined;
}

const kPlainTolerance = 1e-9;

/**
 * The normalized value a plain value from the plug-in stands for, when the stored normalized value
 * does not already display as it (relative 1e-9): the inverse of the parameter's own display mapping
 * over its record range. The initial push carries plain values only, so this is how knobs learn the
 * real values. Undefined when nothing needs to change.
 */
export function normalizedFromPlain(
  meta: ParamMeta | undefined,
  index: number,
  plain: number,
  stored: number | undefined,
): number | undefined {
  if (!meta) return undefined;
  const curve = displayOf(index)?.curve;
  if (stored !== undefined) {
    const shown = normalizedToDisplay(stored, meta, curve);
    if (Math.abs(shown - plain) <= kPlainTolerance * Math.max(Math.abs(shown), Math.abs(plain))) return undefined;
  }
  return displayToNormalized(plain, meta, curve);
}

export const useParamStore = create<ParamState>()((set, get) => ({
  metas: {},
  values: {},
  realValues: {},
  isInitialized: false,
  lastChangeSource: 'user',

  registerParams(list) {
    if (!Array.isArray(list)) return;
    const metas: Record<number, ParamMeta> = {};
    const values: Record<number, number> = {};
    const realValues: Record<number, number> = {};
    for (const r of list) {
      if (!validMeta(r)) continue;
      const meta = { ...r, name: typeof r.name === 'string' ? r.name : '' };
      metas[meta.id] = meta;
      values[meta.id] = displayToNormalized(meta.default, meta, displayOf(meta.id)?.curve);
      realValues[meta.id] = meta.default;
    }
    set({ metas, values, realValues, isInitialized: true });
  },

  setFromHost(index, normalized) {
    if (!isIndex(index) || !isNum(normalized)) return;
    get().setManyFromHost({ [index]: normalized });
  },

  setManyFromHost(changes) {
    const s = get();
    const values = { ...s.values };
    const realValues = { ...s.realValues };
    for (const [key, v] of Object.entries(changes)) {
      const index = Number(key);
      if (!isIndex(index) || !isNum(v)) continue;
      values[index] = v;
      const plain = plainOf(s.metas[index], index, v);
      if (plain !== undefined) realValues[index] = plain;
    }
    set({ values, realValues, lastChangeSource: 'host' });
  },

  setRealValueFromHost(index, plain) {
    get().setManyRealValuesFromHost([{ index, value: plain }]);
  },

  setManyRealValuesFromHost(records) {
    const s = get();
    const realValues = { ...s.realValues };
    let values: Record<number, number> | null = null;
    for (const r of records) {
      if (!isIndex(r.index) || !isNum(r.value)) continue;
      realValues[r.index] = r.value;
      const normalized = normalizedFromPlain(s.metas[r.index], r.index, r.value, (values ?? s.values)[r.index]);
      if (normalized !== undefined) (values ??= { ...s.values })[r.index] = normalized;
    }
    set(values ? { realValues, values, lastChangeSource: 'host' } : { realValues });
  },

  setFromUIRaw(index, normalized, source = 'user') {
    if (!isIndex(index) || !isNum(normalized)) return;
    const v = clamp01(normalized);
    const s = get();
    const realValues = { ...s.realValues };
    const plain = plainOf(s.metas[index], index, v);
    if (plain !== undefined) realValues[index] = plain;
    set({ values: { ...s.values, [index]: v }, realValues, lastChangeSource: source });
    HostBridge.setParamValue(index, v);
  },

  setFromUI(index, normalized, source = 'user') {
    if (!isIndex(index) || !isNum(normalized)) return;
    const v = clamp01(normalized);
    const s = get();
    const values = { ...s.values, [index]: v };
    // The change and what it carries along are one write, so the page's subscribers look once per edit.
    const changes: [number, number][] = [[index, v], ...(linkHook?.(index, v, values) ?? [])];
    const realValues = { ...s.realValues };
    for (const [i, value] of changes) {
      values[i] = value;
      const plain = plainOf(s.metas[i], i, value);
      if (plain !== undefined) realValues[i] = plain;
    }
    set({ values, realValues, lastChangeSource: source });
    for (const [i, value] of changes) HostBridge.setParamValue(i, value);
  },

  beginGesture(index) {
    HostBridge.beginParamChange(index);
  },

  endGesture(index) {
    HostBridge.endParamChange(index);
  },
}));
