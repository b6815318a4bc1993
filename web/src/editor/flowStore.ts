// What the signal-flow overlay shows now: the module under the pointer, its neighbours along the edges
// that carry signal, and whether the modules around a hovered control are dimmed.

import { create } from 'zustand';
import { useOverlayStore } from '../stores/overlayStore';

export interface FlowState {
  /** The flow id of the module under the pointer, or null. */
  hovered: string | null;
  /** The hovered module and its neighbours (kept up to date by the overlay). */
  near: string[];
  /** True once a control of the hovered module has been under the pointer for a moment. */
  dimming: boolean;
}

export const useFlowStore = create<FlowState>()(() => ({ hovered: null, near: [], dimming: false }));

/** True while the module is drawn dimmed: a control elsewhere is hovered and no hint is open. */
export function useFlowDimmed(flowId: string | undefined): boolean {
  const hintOpen = useOverlayStore((s) => s.entries.some((e) => e.kind === 'hint'));
  const dimmed = useFlowStore((s) => s.dimming && flowId !== undefined && !s.near.includes(flowId));
  return dimmed && !hintOpen;
}
