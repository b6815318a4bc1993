// The effect chain as data: a slot's type, bypass and eight values; the writes of choosing a type,
// of moving a slot to another position, and of pasting a chain; the chain's clipboard text.

import { isFiniteNumber, parseClipboardObject } from '../clipboard/clipboardIo';
import { layoutOf } from '../params/fxKnobLayout';
import {
  effectTypeFromValue,
  effectTypeToValue,
  kNumSlots,
  slotBypassIndex,
  slotTypeIndex,
  slotValueIndex,
} from '../params/ParamId';
import { clamp01 } from '../util/math';

export const kChainClipFormat = 'corvel9-effect-chain';
export const kSlotValues = 8;

export interface SlotData {
  type: number;
  bypass: boolean;
  params: number[];
}

/** A write of one parameter value; each is sent as its own gesture. */
export type Write = [index: number, value: number];

export function readSlot(slot: number, values: Record<number, number>): SlotData {
  return {
    type: effectTypeFromValue(values[slotTypeIndex(slot)] ?? 0),
    bypass: Math.round(values[slotBypassIndex(slot)] ?? 0) === 1,
    params: Array.from({ length: kSlotValues }, (_, k) => clamp01(values[slotValueIndex(slot, k)] ?? 0)),
  };
}

export function slotWrites(slot: number, data: SlotData): Write[] {
  return [
    [slotTypeIndex(slot), effectTypeToValue(data.type)],
    ...data.params.map((v, k): Write => [slotValueIndex(slot, k), v]),
    [slotBypassIndex(slot), data.bypass ? 1 : 0],
  ];
}

/** Choosing a type: the type, then every default of its knobs. */
export function typeChoiceWrites(slot: number, type: number): Write[] {
  return [
    [slotTypeIndex(slot), effectTypeToValue(type)],
    ...layoutOf(type).knobs.map((k): Write => [slotValueIndex(slot, k.offset), k.default]),
  ];
}

/** Moving the slot at `from` to position `to`: every position whose slot changed is rewritten. */
export function reorderWrites(values: Record<number, number>, from: number, to: number): Write[] {
  const slots = Array.from({ length: kNumSlots }, (_, s) => readSlot(s, values));
  const order = Array.from({ length: kNumSlots }, (_, s) => s);
  const [moved] = order.splice(from, 1);
  order.splice(to, 0, moved);
  return order.flatMap((source, position) => (source === position ? [] : slotWrites(position, slots[source])));
}

/** The selected position after a move: the moved slot follows, the ones between shift by one. */
export function selectionAfterMove(selected: number, from: number, to: number): number {
  if (selected === from) return to;
  if (from < selected && selected <= to) return selected - 1;
  if (to <= selected && selected < from) return selected + 1;
  return selected;
}

export function chainClipText(values: Record<number, number>): string {
  const slots = Array.from({ length: kNumSlots }, (_, s) => readSlot(s, values));
  return JSON.stringify({ format: kChainClipFormat, version: 1, slots }, null, 2);
}

/**
 * The slots of a chain text, or null when it is not one: a JSON object of the right format whose
 * "slots" list has at least one object with a finite "type" and a "params" list. Values that are no
 * finite numbers (or missing) count as 0; the type is rounded into 0..15.
 */
export function parseChainClip(text: string): SlotData[] | null {
  const doc = parseClipboardObject(text);
  if (!doc || doc.format !== kChainClipFormat || !Array.isArray(doc.slots) || doc.slots.length === 0) return null;
  const out: SlotData[] = [];
  for (const raw of doc.slots) {
    if (typeof raw !== 'object' || raw === null) return null;
    const s = raw as Record<string, unknown>;
    const params = s.params;
    if (!isFiniteNumber(s.type) || !Array.isArray(params)) return null;
    out.push({
      type: Math.min(15, Math.max(0, Math.round(s.type))),
      bypass: s.bypass === true,
      params: Array.from({ length: kSlotValues }, (_, k) => (isFiniteNumber(params[k]) ? clamp01(params[k]) : 0)),
    });
  }
  return out;
}

/** A paste writes the first five slots given, each value as a gesture. */
export function pasteWrites(slots: SlotData[]): Write[] {
  return slots.slice(0, kNumSlots).flatMap((data, slot) => slotWrites(slot, data));
}
