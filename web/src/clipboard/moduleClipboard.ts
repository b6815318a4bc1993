// One module's settings as a clipboard text ("corvel9-module"), and what pasting one writes. Values
// are listed under the upper-side indexes; a paste between different parameters of the same kind
// (ENV-1 into ENV-2) goes through each parameter's own plain value.

import { type ToneSide } from '../params/moduleId';
import { indexOnSide } from '../params/ParamId';
import { displayOf, displayToNormalized, normalizedToDisplay, type Range } from '../params/valueDisplay';
import { clamp01 } from '../util/math';
import type { Block } from '../editor/controlIds';
import { moduleParams, type ModuleDef } from '../editor/toneLayout';
import { isFiniteNumber, parseClipboardObject } from './clipboardIo';

export const kModuleClipFormat = 'corvel9-module';

/** Where a module's upper-side parameter lives on the side being edited. */
export const moduleIndexOn = (upper: number, side: ToneSide, block: Block) =>
  block === 'patch' ? upper : indexOnSide(upper, side);

export function moduleClipText(def: ModuleDef, side: ToneSide, block: Block, values: Record<number, number>): string {
  const params = moduleParams(def).map((id) => ({ id, value: values[moduleIndexOn(id, side, block)] ?? 0 }));
  return JSON.stringify({ format: kModuleClipFormat, version: 1, kind: def.kind, params }, null, 2);
}

/** The value of parameter `from` as parameter `to`: the same plain value, over each own curve and range. */
export function convertThroughPlain(
  value: number,
  from: number,
  to: number,
  metas: Record<number, Range | undefined>,
): number | null {
  if (from === to) return clamp01(value);
  const a = metas[from];
  const b = metas[to];
  if (!a || !b) return null;
  const plain = normalizedToDisplay(value, a, displayOf(from)?.curve);
  return clamp01(displayToNormalized(plain, b, displayOf(to)?.curve));
}

/** The (index, value) writes of a paste, or null when the text does not fit this module. */
export function planModulePaste(
  text: string,
  def: ModuleDef,
  side: ToneSide,
  block: Block,
  metas: Record<number, Range | undefined>,
): [number, number][] | null {
  const doc = parseClipboardObject(text);
  if (!doc || doc.format !== kModuleClipFormat || typeof doc.kind !== 'string' || doc.kind === '') return null;
  if (!Array.isArray(doc.params)) return null;
  const entries: { id: number; value: number }[] = [];
  for (const p of doc.params) {
    if (typeof p !== 'object' || p === null || !isFiniteNumber((p as { id?: unknown }).id)) return null;
    const v = (p as { value?: unknown }).value;
    entries.push({ id: (p as { id: number }).id, value: isFiniteNumber(v) ? v : 0 });
  }
  const targets = moduleParams(def);
  if (doc.kind !== def.kind || entries.length !== targets.length) return null;
  const writes: [number, number][] = [];
  for (let k = 0; k < targets.length; k++) {
    const value = convertThroughPlain(entries[k].value, entries[k].id, targets[k], metas);
    if (value === null) return null;
    writes.push([moduleIndexOn(targets[k], side, block), value]);
  }
  return writes;
}
