// Control values the plug-in streams to the page (meters, wheels, volume, host tempo), by CtrlTag.

import { create } from 'zustand';
import { CtrlTag } from '../bridge/msgTags';

export interface MeterState {
  levels: Record<number, number>;
  updateMeter(tag: number, value: number): void;
}

export const useMeterStore = create<MeterState>()((set) => ({
  levels: {},
  updateMeter(tag, value) {
    if (!Number.isInteger(tag) || !Number.isFinite(value)) return;
    set((s) => ({ levels: { ...s.levels, [tag]: value } }));
  },
}));

export function currentHostTempo(): number | undefined {
  return useMeterStore.getState().levels[CtrlTag.HostTempo];
}
