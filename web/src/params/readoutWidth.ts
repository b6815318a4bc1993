// The widest a parameter's readout gets over its whole range, in characters of the readout's
// monospaced font: a readout keeps that width, so panels do not shift while a value moves.

import { kSyncDivisions, kSyncOfRate } from './paramDisplay';
import { formatReadout, type ParamSnapshot } from './valueDisplay';

/**
 * Points sampled over the range: a readout's length changes only where a digit, a sign or a "k" comes
 * or goes, and stays changed over a stretch far wider than a step; the ends are always sampled. Few
 * enough to cost the first mount a few milliseconds.
 */
const kSamples = 160;

/** The most characters `textAt` gives over 0..1 (a tempo-synced rate also shows its divisions). */
export function widestReadout(index: number, textAt: (normalized: number) => string): number {
  let widest = 0;
  for (let i = 0; i <= kSamples; i++) widest = Math.max(widest, textAt(i / kSamples).length);
  if (kSyncOfRate[index] !== undefined) for (const d of kSyncDivisions) widest = Math.max(widest, d.label.length);
  return widest;
}

const ruleWidths = new Map<string, number>();

/** `widestReadout` of the readout as the value display rules format it (no echoed plain value), kept. */
export function widestRuleReadout(index: number, metas: ParamSnapshot['metas'], decimals?: number): number {
  const range = metas[index];
  const key = `${index}:${decimals ?? ''}:${range?.min}:${range?.max}`;
  let widest = ruleWidths.get(key);
  if (widest === undefined) {
    const at = (v: number) => formatReadout(index, { values: { [index]: v }, realValues: {}, metas }, decimals).text;
    widest = widestReadout(index, at);
    ruleWidths.set(key, widest);
  }
  return widest;
}
