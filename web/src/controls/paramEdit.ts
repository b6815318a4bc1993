// Edits made by the controls: each is a gesture (begin, values, end). During a drag at most one value
// per parameter goes out per animation frame (the latest), and the last one always before the end.

import { cancelFrame, nextFrame } from '../stores/frames';
import { useParamStore } from '../stores/paramStore';
import { clamp01 } from '../util/math';

const pending = new Map<number, number>();
let frame: number | null = null;

function flush(): void {
  frame = null;
  const items = [...pending];
  pending.clear();
  const store = useParamStore.getState();
  // setFromUI also sends a linked or Whole-mode counterpart, so it goes out in the same frame.
  for (const [index, value] of items) store.setFromUI(index, value);
}

export function beginEdit(index: number): void {
  useParamStore.getState().beginGesture(index);
}

/** A value within a gesture; sent on the next animation frame. */
export function editValue(index: number, value: number): void {
  pending.set(index, clamp01(value));
  if (frame === null) frame = nextFrame(flush);
}

export function endEdit(index: number): void {
  const last = pending.get(index);
  if (last !== undefined) {
    pending.delete(index);
    useParamStore.getState().setFromUI(index, last);
    if (pending.size === 0 && frame !== null) {
      cancelFrame(frame);
      frame = null;
    }
  }
  useParamStore.getState().endGesture(index);
}

/** One complete gesture that sets one value (a selector click, a reset, a typed value). */
export function commitValue(index: number, value: number): void {
  beginEdit(index);
  useParamStore.getState().setFromUI(index, clamp01(value));
  endEdit(index);
}

/** The value a control should show: one still waiting for its frame, else the store's. */
export function currentValue(index: number): number {
  return pending.get(index) ?? useParamStore.getState().values[index] ?? 0;
}
