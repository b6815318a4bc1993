// The preset library listing as the plug-in last sent it, with the browser's entries derived from it.

import { create } from 'zustand';
import { browserEntriesOf, toBrowserEntry, type BrowserEntry } from '../presets/browserEntries';
import { listingEntries, type PresetLibraryEntry } from '../presets/libraryEntries';

export interface PresetLibraryState {
  presetRoot: string;
  /** The listing's entries (checked), the built-in Init last. */
  patches: PresetLibraryEntry[];
  /** The same entries as the browser shows them, sorted. */
  entries: BrowserEntry[];
  accessError: boolean;
  factoryPresetsMissing: boolean;
  setListing(listing: Record<string, unknown>): void;
  setFactoryPresetsMissing(missing: boolean): void;
  /** Replaces one entry's tags (null removes them). */
  setEntryTags(path: string, tags: string[] | null): void;
}

export const usePresetLibraryStore = create<PresetLibraryState>()((set, get) => ({
  presetRoot: '',
  patches: listingEntries([]),
  entries: browserEntriesOf(listingEntries([])),
  accessError: false,
  factoryPresetsMissing: false,
  setListing(listing) {
    const patches = listingEntries(listing.patches);
    set({
      presetRoot: typeof listing.presetRoot === 'string' ? listing.presetRoot : '',
      patches,
      entries: browserEntriesOf(patches),
      accessError: listing.accessError === true,
      factoryPresetsMissing: listing.factoryPresetsMissing === true,
    });
  },
  setFactoryPresetsMissing: (factoryPresetsMissing) => set({ factoryPresetsMissing }),
  setEntryTags(path, tags) {
    const s = get();
    const i = s.patches.findIndex((p) => p.path === path);
    if (i < 0) return;
    const entry: PresetLibraryEntry = { ...s.patches[i] };
    if (tags) entry.tags = tags.filter((t) => typeof t === 'string');
    else delete entry.tags;
    const patches = s.patches.map((p, k) => (k === i ? entry : p));
    const derived = toBrowserEntry(entry);
    set({ patches, entries: s.entries.map((e) => (e.path === path ? derived : e)) });
  },
}));
