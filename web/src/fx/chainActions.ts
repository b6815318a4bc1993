// What the chain's buttons and menus do: each write a gesture, the selection following its slot.

import { commitValue } from '../controls/paramEdit';
import { afterTwoFrames } from '../stores/frames';
import { useParamStore } from '../stores/paramStore';
import { reorderWrites, selectionAfterMove, typeChoiceWrites, type Write } from './chainModel';
import { useFxChainStore } from './fxChainStore';

export function applyWrites(writes: readonly Write[]): void {
  for (const [index, value] of writes) commitValue(index, value);
}

export function selectSlot(slot: number): void {
  useFxChainStore.setState({ selected: slot });
}

export function chooseType(slot: number, type: number): void {
  applyWrites(typeChoiceWrites(slot, type));
  selectSlot(slot);
}

export function moveSlot(from: number, to: number): void {
  if (from === to) return;
  useFxChainStore.setState({ transitions: false });
  applyWrites(reorderWrites(useParamStore.getState().values, from, to));
  useFxChainStore.setState((s) => ({ selected: selectionAfterMove(s.selected, from, to) }));
  afterTwoFrames(
    () => useFxChainStore.setState({ transitions: true }),
    () => {},
  );
}
