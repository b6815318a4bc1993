// The preset browser: open or closed, its filter and selection, tag editing, the restore point taken
// when it opens, the navigation scope, and the target a row loads into. Every load, tag change and
// snapshot is a preset action of the plug-in.

import { create } from 'zustand';
import { HostBridge } from '../bridge/HostBridge';
import { t } from '../i18n/translate';
import { bankStateDocument, isModified, useBankStore } from '../stores/bankStore';
import { usePresetLibraryStore } from '../stores/presetLibraryStore';
import { useUiPrefsStore } from '../stores/uiPrefsStore';
import { normalizeTags, type PresetTag } from './browserEntries';
import {
  defaultFilter,
  isFilterActive,
  onlyQueryDiffers,
  results,
  sanitizeFilter,
  scopeLabel,
  type BrowserFilter,
  type MatchContext,
} from './browserFilter';
import { canEditTags, kInitPath } from './libraryEntries';
import { flushNavScope, scheduleNavScope, sendNavScopeNow, type NavScope } from './navScope';
import { embeddedToneKey, toneList, type ToneSource } from './navigation';

export type LoadTarget = 'patch' | 'upper' | 'lower';

export interface RestorePoint {
  bank: Record<string, unknown>;
  name: string;
  dirty: boolean;
}

export interface PresetBrowserState {
  open: boolean;
  filter: BrowserFilter;
  selectedPath: string | null;
  stickyPath: string | null;
  tagEdit: boolean;
  restorePoint: RestorePoint | null;
  auditioned: boolean;
  navScope: NavScope | null;
  loadTarget: LoadTarget;

  openBrowser(): void;
  closeBrowser(): void;
  confirmAndClose(): void;
  toggleBrowser(): void;
  setFilter(change: Partial<BrowserFilter>): void;
  resetFilter(): void;
  syncNavScope(): void;
  select(path: string | null): void;
  loadPreset(path: string): void;
  setLoadTarget(target: LoadTarget): void;
  loadTone(path: string, slot: 'upper' | 'lower', source: ToneSource): void;
  restore(): void;
  setTagEdit(on: boolean): void;
  toggleTag(path: string, tag: PresetTag): void;
  setTags(path: string, tags: PresetTag[]): void;
  clearNavScope(): void;
}

const action = (operation: string, fields: Record<string, unknown> = {}) =>
  HostBridge.requestPresetAction({ operation, ...fields });

export function matchContext(): MatchContext {
  const p = useUiPrefsStore.getState();
  return { favorites: p.favoritePatches, recents: p.recentPatches };
}

export const currentPatchPath = () => useBankStore.getState().patch.path;

/** The scope a filter gives: its label and the paths of its results, or null for no filter. */
export function scopeOf(filter: BrowserFilter): NavScope | null {
  if (!isFilterActive(filter)) return null;
  const lib = usePresetLibraryStore.getState();
  const sourceLabel = (key: string) => lib.entries.find((e) => e.source.key === key)?.source.label ?? key;
  const label = scopeLabel(filter, { recent: t('browserRecent'), untagged: t('browserUntagged'), sourceLabel });
  return { label, paths: results(lib.entries, filter, matchContext()).map((e) => e.path) };
}

const entryOf = (path: string) => usePresetLibraryStore.getState().patches.find((p) => p.path === path);

/** A patch loaded from a library file (not the built-in one, not an outside file) can become recent. */
export const isLibraryPatch = (path: string | null) =>
  path !== null &&
  path !== kInitPath &&
  !useBankStore.getState().patch.isExternal &&
  !useBankStore.getState().patch.isBuiltin;

export const usePresetBrowserStore = create<PresetBrowserState>()((set, get) => {
  /** A new filter, and the scope it gives. */
  const applyFilter = (filter: BrowserFilter) => {
    const prev = get();
    const scope = scopeOf(filter);
    scheduleNavScope(scope, prev.navScope, onlyQueryDiffers(filter, prev.filter));
    set({ filter, navScope: scope });
  };
  const sendTags = (path: string, tags: PresetTag[]) => {
    usePresetLibraryStore.getState().setEntryTags(path, tags);
    set({ stickyPath: path });
    action('setTags', { path, tags });
  };
  return {
    open: false,
    filter: defaultFilter(),
    selectedPath: null,
    stickyPath: null,
    tagEdit: false,
    restorePoint: null,
    auditioned: false,
    navScope: null,
    loadTarget: 'patch',

    openBrowser() {
      if (get().open) return;
      action('captureSnapshot');
      action('refreshLibrary');
      const bank = useBankStore.getState();
      set({
        open: true,
        filter: { ...get().filter, untagged: false },
        selectedPath: bank.patch.path,
        stickyPath: null,
        tagEdit: false,
        loadTarget: 'patch',
        restorePoint: {
          bank: JSON.parse(bankStateDocument(bank)) as Record<string, unknown>,
          name: bank.patch.name,
          dirty: isModified(bank),
        },
        auditioned: false,
      });
    },
    closeBrowser() {
      if (!get().open) return;
      flushNavScope();
      action('discardSnapshot');
      set({
        open: false,
        filter: { ...get().filter, untagged: false },
        restorePoint: null,
        auditioned: false,
        tagEdit: false,
        stickyPath: null,
      });
    },
    confirmAndClose() {
      const path = currentPatchPath();
      if (isLibraryPatch(path)) useUiPrefsStore.getState().pushRecentPatch(path!);
      get().closeBrowser();
    },
    toggleBrowser() {
      if (get().open) get().closeBrowser();
      else get().openBrowser();
    },
    setFilter(change) {
      applyFilter(sanitizeFilter({ ...get().filter, ...change }));
    },
    resetFilter() {
      applyFilter(defaultFilter());
    },
    syncNavScope() {
      applyFilter(get().filter);
    },
    select(path) {
      set({ selectedPath: path });
    },
    loadPreset(path) {
      const s = get();
      if (s.loadTarget === 'patch') {
        useBankStore.getState().setLoadingPreset(true);
        s.syncNavScope();
        action('loadPatch', { path });
      } else {
        const whole = entryOf(path)?.isWhole === true;
        s.loadTone(path, s.loadTarget, s.loadTarget === 'lower' && !whole ? 'lower' : 'upper');
      }
      set({ selectedPath: path, stickyPath: s.stickyPath === path ? path : null, auditioned: true });
    },
    setLoadTarget: (loadTarget) => set({ loadTarget }),
    loadTone(path, slot, source) {
      const bank = useBankStore.getState();
      bank.setLoadingPreset(true);
      action('loadTone', { slot, path, source });
      bank.flashToneBadge(slot, entryOf(path)?.name ?? path, source);
      const index = toneList(usePresetLibraryStore.getState().patches).findIndex(
        (item) => item.key === embeddedToneKey(path, source),
      );
      bank.setToneNavCursor(slot, index);
    },
    restore() {
      const s = get();
      if (!s.restorePoint) return;
      useBankStore.getState().setLoadingPreset(true);
      action('restoreSnapshot');
      const patch = s.restorePoint.bank.patch as { path?: unknown } | undefined;
      set({ auditioned: false, selectedPath: typeof patch?.path === 'string' ? patch.path : null });
    },
    setTagEdit(on) {
      if (get().tagEdit === on) return;
      set({ tagEdit: on, filter: on ? get().filter : { ...get().filter, untagged: false } });
      if (!on) get().syncNavScope();
    },
    toggleTag(path, tag) {
      if (!canEditTags(entryOf(path))) return;
      // The tags as the browser shows them (from the file, its folder or its name).
      const current = usePresetLibraryStore.getState().entries.find((e) => e.path === path)?.tags ?? [];
      sendTags(path, current.includes(tag) ? current.filter((x) => x !== tag) : normalizeTags([...current, tag]));
    },
    setTags(path, tags) {
      if (!canEditTags(entryOf(path))) return;
      sendTags(path, normalizeTags(tags));
    },
    clearNavScope() {
      set({ navScope: null });
      sendNavScopeNow(null);
    },
  };
});
