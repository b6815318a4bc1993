// Which preset menu is open (the patch menu, maybe at a folder, or a tone's menu) and where.

import { create } from 'zustand';
import type { ToneSide } from '../params/moduleId';

/** The patch menu, a tone's menu, or the Bank Builder's patch picker for one of its rows. */
export type MenuAt =
  { kind: 'patch'; folder?: string } | { kind: 'tone'; slot: ToneSide } | { kind: 'pick'; row: number };

interface PresetMenuState {
  anchor: HTMLElement | null;
  at: MenuAt | null;
  /** Counts openings, so that each starts from its own folder. */
  seq: number;
  show(anchor: HTMLElement, at: MenuAt): void;
  close(): void;
}

export const usePresetMenuStore = create<PresetMenuState>()((set) => ({
  anchor: null,
  at: null,
  seq: 0,
  show: (anchor, at) => set((s) => ({ anchor, at, seq: s.seq + 1 })),
  close: () => set({ anchor: null, at: null }),
}));
