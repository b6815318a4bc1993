// An effect knob's normalized value and what it shows: a choice, a bipolar value by halves around its
// centre, or a value on a log, cube, square or linear curve; the readout and typed values.

import { clamp, clamp01 } from '../util/math';
import type { FxKnob, FxRange } from './fxKnobLayout';
import { parseRawNumber, rangeText } from './valueDisplay';

export function optionIndex(x: number, count: number): number {
  return Math.round(clamp01(x) * (count - 1));
}

/** The number a ranged knob shows for normalized x. */
export function fxShown(range: FxRange, x: number): number {
  const v = clamp01(x);
  const { min, max, centre } = range;
  if (centre !== undefined)
    return v < 0.5 ? min + (centre - min) * (v / 0.5) : centre + (max - centre) * ((v - 0.5) / 0.5);
  switch (range.curve) {
    case 'log':
      return min > 0 && max > min ? min * Math.pow(max / min, v) : min + (max - min) * v;
    case 'cube':
      return min + (max - min) * v * v * v;
    case 'square':
      return min + (max - min) * v * v;
    default:
      return min + (max - min) * v;
  }
}

/** The normalized value that shows `shown` (clamped to the range). */
export function fxNormalized(range: FxRange, shown: number): number {
  const { min, max, centre } = range;
  const s = clamp(shown, Math.min(min, max), Math.max(min, max));
  if (centre !== undefined) {
    if (s < centre) return clamp(centre === min ? 0 : (0.5 * (s - min)) / (centre - min), 0, 0.5);
    return clamp(max === centre ? 0.5 : 0.5 + (0.5 * (s - centre)) / (max - centre), 0.5, 1);
  }
  const t = max === min ? 0 : (s - min) / (max - min);
  switch (range.curve) {
    case 'log':
      return min > 0 && max > min ? clamp01(Math.log(s / min) / Math.log(max / min)) : clamp01(t);
    case 'cube':
      return clamp01(Math.cbrt(t));
    case 'square':
      return clamp01(Math.sqrt(clamp01(t)));
    default:
      return clamp01(t);
  }
}

/** The readout: the option, or the number with its decimals and, after a blank, its unit. */
export function fxReadout(knob: FxKnob, x: number): { text: string; unit: string } {
  if (knob.options) return { text: knob.options[optionIndex(x, knob.options.length)], unit: '' };
  const range = knob.range!;
  return { text: fxShown(range, x).toFixed(range.decimals), unit: range.unit ?? '' };
}

/** A typed value (raw only, "k" for thousands) as a normalized value; 'invalid' when it is no number. */
export function parseFxEntry(knob: FxKnob, text: string): number | 'empty' | 'invalid' {
  const n = parseRawNumber(text);
  if (typeof n !== 'number') return n;
  return knob.range ? fxNormalized(knob.range, n) : 'invalid';
}

/** The unit hint of typed entry: the unit, else "min-max". */
export function fxUnitHint(knob: FxKnob): string {
  const r = knob.range;
  if (!r) return '';
  return r.unit ? r.unit : `${rangeText(r.min)}-${rangeText(r.max)}`;
}
