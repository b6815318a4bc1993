// Control values the plug-in streams to the page (meters, wheels, volume, host tempo), by CtrlTag.

import { create } from 'zustand';
import { CtrlTag } from '../bridge/msgTags';

export interface MeterState {
  controls: Record<number, number>;
  setControl(tag: number, value: number): void;
}

export const useMeterStore = create<MeterState>()((set) => ({
  controls: {},
  setControl(tag, value) {
    if (!Number.isInteger(tag) || !Number.isFinite(value)) return;
    set((s) => ({ controls: { ...s.controls, [tag]: value } }));
  },
}));

export function currentHostTempo(): number | undefined {
  return useMeterStore.getState().controls[CtrlTag.HostTempo];
}
