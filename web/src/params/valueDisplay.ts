// Normalized value <-> displayed number, readout texts and typed-value parsing for every control.

import { kDisplayCurves, type DisplayCurveName } from './displayCurves';
import { canonicalIndex } from './ParamId';
import { clamp, clamp01 } from '../util/math';
import {
  kChoiceLabels,
  kParamDisplay,
  kSyncDivisions,
  kSyncOfRate,
  type CurveSpec,
  type ParamDisplay,
} from './paramDisplay';

export interface Range {
  min: number;
  max: number;
}

const kStep = 5; // knob percent between two table points
const kGeometric = new Set<CurveSpec>(['hpfCutoff', 'lfo1Rate', 'vcfCutoff']);
const kLfo2Exponent = 0.33;

function tableOf(curve: CurveSpec | undefined): readonly number[] | null {
  return curve && curve in kDisplayCurves ? kDisplayCurves[curve as DisplayCurveName] : null;
}

/** The display mapping: normalized 0..1 to the number the control shows. */
export function normalizedToDisplay(normalized: number, range: Range, curve?: CurveSpec): number {
  const x = clamp01(Number.isFinite(normalized) ? normalized : 0);
  const { min, max } = range;
  const table = tableOf(curve);
  if (table) {
    const p = 100 * x;
    let i = 0;
    while (i < table.length - 1 && i * kStep < p) i++;
    let v = table[i];
    if (i > 0) {
      const y0 = table[i - 1];
      const y1 = table[i];
      const u = (p - (i - 1) * kStep) / kStep;
      v = kGeometric.has(curve!) && y1 > y0 && y0 > 0 ? y0 * Math.pow(y1 / y0, u) : y0 + u * (y1 - y0);
    }
    return clamp(v, min, max);
  }
  const logable = min > 0 && max > min;
  switch (curve) {
    case 'log':
      return logable ? min * Math.pow(max / min, x) : min + (max - min) * x;
    case 'cube':
      return min + (max - min) * x * x * x;
    case 'square':
      return min + (max - min) * x * x;
    case 'lfo2Rate':
      return logable ? min * Math.pow(max / min, Math.pow(x, kLfo2Exponent)) : min + (max - min) * x;
    default:
      return min + (max - min) * x;
  }
}

/** The inverse of the display mapping; decreasing and partly flat tables included. */
export function displayToNormalized(value: number, range: Range, curve?: CurveSpec): number {
  const { min, max } = range;
  if (!(max - min > 0) || !Number.isFinite(value)) return 0;
  const table = tableOf(curve);
  if (table) {
    const v = clamp(value, min, max);
    const n = table.length;
    const rising = table.every((y, i) => i === 0 || y >= table[i - 1]);
    if (rising) {
      if (v <= table[0]) return 0;
      if (v >= table[n - 1]) return 1;
    }
    for (let i = 1; i < n; i++) {
      const y0 = table[i - 1];
      const y1 = table[i];
      if (y0 === y1 || v < Math.min(y0, y1) || v > Math.max(y0, y1)) continue;
      const u =
        kGeometric.has(curve!) && y0 > 0 && y1 > 0 && v > 0
          ? Math.log(v / y0) / Math.log(y1 / y0)
          : (v - y0) / (y1 - y0);
      return clamp01(((i - 1 + u) * kStep) / 100);
    }
    let nearest = 0;
    for (let i = 1; i < n; i++) if (Math.abs(table[i] - v) < Math.abs(table[nearest] - v)) nearest = i;
    return clamp01((nearest * kStep) / 100);
  }
  const logable = min > 0 && max > min;
  switch (curve) {
    case 'log':
      if (logable) return value <= min ? 0 : clamp01(Math.log(value / min) / Math.log(max / min));
      break;
    case 'cube':
      return clamp01(Math.cbrt((value - min) / (max - min)));
    case 'square':
      return clamp01(Math.sqrt(clamp01((value - min) / (max - min))));
    case 'lfo2Rate':
      if (logable) {
        if (value <= min) return 0;
        return clamp01(Math.pow(clamp01(Math.log(value / min) / Math.log(max / min)), 1 / kLfo2Exponent));
      }
      break;
  }
  return clamp01((value - min) / (max - min));
}

/** What the readout needs to know about the current parameter state. */
export interface ParamSnapshot {
  values: Record<number, number>;
  realValues: Record<number, number>;
  metas: Record<number, Range | undefined>;
  /** The host tempo control value (tempo / 1000), when one has arrived. */
  hostTempo?: number;
}

export interface Readout {
  text: string;
  unit: string;
}

export function displayOf(index: number): ParamDisplay | undefined {
  return kParamDisplay[canonicalIndex(index)];
}

export function choiceLabelsOf(index: number): readonly string[] | undefined {
  return kChoiceLabels[canonicalIndex(index)];
}

export function choiceIndex(normalized: number, count: number): number {
  return Math.round(clamp01(normalized) * (count - 1));
}

export function syncDivisionIndex(normalized: number): number {
  return clamp(Math.round(clamp01(normalized) * (kSyncDivisions.length - 1)), 0, kSyncDivisions.length - 1);
}

export function tempoOf(hostTempo: number | undefined): number {
  return hostTempo !== undefined && hostTempo > 0 ? hostTempo * 1000 : 120;
}

export function syncedRateHz(divisionIndex: number, hostTempo: number | undefined): number {
  return tempoOf(hostTempo) / 60 / kSyncDivisions[divisionIndex].beats;
}

/** The sync switch and division of a rate parameter, when its sync is on. */
export function activeSync(index: number, values: Record<number, number>): { on: number; div: number } | null {
  const sync = kSyncOfRate[index];
  return sync && (values[sync.on] ?? 0) >= 0.5 ? sync : null;
}

function formatNumber(value: number, decimals: number, unit: string): Readout {
  let v = value;
  let d = decimals;
  let suffix = '';
  if (unit === 'Hz' && Math.abs(v) >= 1000) {
    v /= 1000;
    d = decimals === 0 ? 1 : decimals;
    suffix = 'k';
  }
  if (Math.abs(v) >= 10000) d = 0;
  return { text: v.toFixed(d) + suffix, unit };
}

/** `decimalsOverride` is for controls that ask for fewer decimals on narrow screens. */
export function formatReadout(index: number, snap: ParamSnapshot, decimalsOverride?: number): Readout {
  const normalized = snap.values[index] ?? 0;
  const sync = activeSync(index, snap.values);
  if (sync) {
    const div = syncDivisionIndex(snap.values[sync.div] ?? 0);
    return { text: kSyncDivisions[div].label, unit: `${syncedRateHz(div, snap.hostTempo).toFixed(2)} Hz` };
  }
  const display = displayOf(index);
  const decimals = decimalsOverride ?? display?.decimals ?? 2;
  const unit = display?.unit ?? '';
  const labels = choiceLabelsOf(index);
  if (labels) return { text: labels[choiceIndex(normalized, labels.length)], unit: '' };
  if (canonicalIndex(index) === 182 || canonicalIndex(index) === 186) {
    return { text: kSyncDivisions[syncDivisionIndex(normalized)].label, unit: '' };
  }
  if (display?.shownNormalized) return { text: clamp01(normalized).toFixed(decimals), unit };
  let value: number;
  if (display?.displayedAs) {
    value = normalizedToDisplay(normalized, display.displayedAs, display.displayedAs.curve);
  } else if (snap.realValues[index] !== undefined) {
    value = snap.realValues[index];
  } else {
    value = normalizedToDisplay(normalized, snap.metas[index] ?? { min: 0, max: 1 }, display?.curve);
  }
  return formatNumber(value, decimals, unit);
}

export type ValueEntryMode = 'panel' | 'raw';

export function entryModeFor(index: number, preferred: ValueEntryMode): ValueEntryMode {
  return displayOf(index)?.rawOnly ? 'raw' : preferred;
}

const kPanelPattern = /^-?\d+$/;
const kRawPattern = /^([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)\s*([kK])?$/;

/**
 * A typed value as a normalized value: 'empty' for no text, 'invalid' for text that is rejected.
 * `inverted` is set for controls drawn from max to min.
 */
export function parseValueEntry(
  text: string,
  mode: ValueEntryMode,
  index: number,
  range: Range,
  inverted = false,
): number | 'empty' | 'invalid' {
  const s = text.trim();
  if (s === '') return 'empty';
  const display = displayOf(index);
  const flip = (n: number) => (inverted ? 1 - n : n);
  if (entryModeFor(index, mode) === 'panel') {
    if (!kPanelPattern.test(s)) return 'invalid';
    const n = Number(s);
    if (n < 0 || n > 100) return 'invalid';
    return flip(n / 100);
  }
  const number = parseRawNumber(s);
  if (typeof number !== 'number') return number;
  if (display?.shownNormalized) return flip(clamp01(number));
  if (display?.displayedAs)
    return flip(clamp01(displayToNormalized(number, display.displayedAs, display.displayedAs.curve)));
  const mirrored = inverted ? range.min + range.max - number : number;
  return clamp01(displayToNormalized(mirrored, range, display?.curve));
}

/** A raw typed number: digits with an optional "k" (thousands), blanks allowed before it. */
export function parseRawNumber(text: string): number | 'empty' | 'invalid' {
  const s = text.trim();
  if (s === '') return 'empty';
  const m = kRawPattern.exec(s);
  if (!m) return 'invalid';
  const number = Number(m[1]) * (m[2] ? 1000 : 1);
  return Number.isFinite(number) ? number : 'invalid';
}

/** A range end in a unit hint: integers as they are, other numbers to 2 decimals. */
export function rangeText(v: number): string {
  return Number.isInteger(v) ? String(v) : String(Math.round(v * 100) / 100);
}

export function unitHint(index: number, range: Range): string {
  const display = displayOf(index);
  if (display?.shownNormalized) return '0-1';
  if (display?.unit) return display.unit;
  return `${rangeText(range.min)}-${rangeText(range.max)}`;
}
