// The preset library listing as the plug-in last sent it.

import { create } from 'zustand';

export interface PresetLibraryState {
  presetRoot: string;
  patches: unknown[];
  accessError: boolean;
  factoryPresetsMissing: boolean;
  setListing(listing: Record<string, unknown>): void;
  setFactoryPresetsMissing(missing: boolean): void;
}

export const usePresetLibraryStore = create<PresetLibraryState>()((set) => ({
  presetRoot: '',
  patches: [],
  accessError: false,
  factoryPresetsMissing: false,
  setListing(listing) {
    set({
      presetRoot: typeof listing.presetRoot === 'string' ? listing.presetRoot : '',
      patches: Array.isArray(listing.patches) ? listing.patches : [],
      accessError: listing.accessError === true,
      factoryPresetsMissing: listing.factoryPresetsMissing === true,
    });
  },
  setFactoryPresetsMissing: (factoryPresetsMissing) => set({ factoryPresetsMissing }),
}));
