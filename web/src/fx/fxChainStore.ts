// The effect chain editor's own state: the selected slot, and whether tile transitions run (they are
// off while a reorder rewrites the slots).

import { create } from 'zustand';

export const useFxChainStore = create<{ selected: number; transitions: boolean }>()(() => ({
  selected: 0,
  transitions: true,
}));
