// Which edition the page serves ("synth" or "fx") and whether the plug-in has said so yet.

import { create } from 'zustand';

export type Variant = 'synth' | 'fx';

export interface VariantState {
  variant: Variant;
  resolved: boolean;
  setVariant(variant: Variant): void;
  markResolved(): void;
}

export const useVariantStore = create<VariantState>()((set) => ({
  variant: 'synth',
  resolved: false,
  setVariant: (variant) => set({ variant, resolved: true }),
  markResolved: () => set({ resolved: true }),
}));
