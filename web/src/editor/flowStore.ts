// What the signal-flow overlay shows now: the hovered module and the modules dimmed around a hovered control.

import { create } from 'zustand';

export interface FlowState {
  /** The flow id of the module under the pointer, or null. */
  hovered: string | null;
  /** Flow ids drawn at 35 % while a control is hovered. */
  dimmed: string[];
}

export const useFlowStore = create<FlowState>()(() => ({ hovered: null, dimmed: [] }));
