// The preset browser and the plug-in: its state stored there (inside a host), the replies the browser
// handles (the stored state, tags, the restore point), and when a loaded patch becomes recent.

import { HostBridge } from '../bridge/HostBridge';
import { registerReplyHandler, setPatchLoadedHandler, type OperationReply } from '../bridge/replyDispatcher';
import { applySnapshotBank, isModified, useBankStore, type FileRef } from '../stores/bankStore';
import { useParamStore } from '../stores/paramStore';
import { usePresetLibraryStore } from '../stores/presetLibraryStore';
import { useUiPrefsStore } from '../stores/uiPrefsStore';
import { onlyQueryDiffers, sanitizeFilter } from './browserFilter';
import { sameScope, sendNavScopeNow, kQueryQuietMs, type NavScope } from './navScope';
import {
  currentPatchPath,
  usePresetBrowserStore,
  type LoadTarget,
  type PresetBrowserState,
} from './presetBrowserStore';

/** What the page keeps in the plug-in with "setBrowserState" and gets back as "browserState". */
export interface BrowserState {
  open: boolean;
  filter: PresetBrowserState['filter'];
  navScope: NavScope | null;
  loadTarget: LoadTarget;
  tagEdit: boolean;
  restorePoint: PresetBrowserState['restorePoint'];
  auditioned: boolean;
}

export const browserStateOf = (s: PresetBrowserState): BrowserState => ({
  open: s.open,
  filter: s.filter,
  navScope: s.navScope,
  loadTarget: s.loadTarget,
  tagEdit: s.tagEdit,
  restorePoint: s.restorePoint,
  auditioned: s.auditioned,
});

function sanitizeScope(v: unknown): NavScope | null {
  if (typeof v !== 'object' || v === null) return null;
  const s = v as Record<string, unknown>;
  const paths = Array.isArray(s.paths) ? s.paths.filter((p): p is string => typeof p === 'string') : [];
  return typeof s.label === 'string' && paths.length > 0 ? { label: s.label, paths } : null;
}

/** A stored state as the page can use it; only an open browser keeps its tag edit, restore point and audition. */
export function sanitizeBrowserState(v: unknown): BrowserState | null {
  if (typeof v !== 'object' || v === null || Array.isArray(v)) return null;
  const s = v as Record<string, unknown>;
  const open = s.open === true;
  const rp = s.restorePoint as Record<string, unknown> | null | undefined;
  const restorePoint =
    open && rp && typeof rp === 'object' && typeof rp.bank === 'object' && rp.bank !== null && !Array.isArray(rp.bank)
      ? {
          bank: rp.bank as Record<string, unknown>,
          name: typeof rp.name === 'string' ? rp.name : '',
          dirty: rp.dirty === true,
        }
      : null;
  return {
    open,
    filter: sanitizeFilter(s.filter),
    navScope: sanitizeScope(s.navScope),
    loadTarget: s.loadTarget === 'upper' || s.loadTarget === 'lower' ? s.loadTarget : 'patch',
    tagEdit: open && s.tagEdit === true,
    restorePoint,
    auditioned: open && s.auditioned === true,
  };
}

let applyingHostState = false;

export function applyHostBrowserState(v: unknown): void {
  const state = sanitizeBrowserState(v);
  if (!state) return;
  applyingHostState = true;
  try {
    usePresetBrowserStore.setState({ ...state, selectedPath: currentPatchPath(), stickyPath: null });
  } finally {
    applyingHostState = false;
  }
  sendNavScopeNow(state.navScope);
}

/** Inside a host: every change of the browser goes to the plug-in (300 ms after the last keystroke of a search). */
export function installBrowserStateSync(): () => void {
  if (!HostBridge.hasHostBridge()) return () => {};
  let timer: ReturnType<typeof setTimeout> | null = null;
  const send = () => {
    timer = null;
    HostBridge.requestPresetAction({
      operation: 'setBrowserState',
      state: browserStateOf(usePresetBrowserStore.getState()),
    });
  };
  return usePresetBrowserStore.subscribe((s, prev) => {
    if (applyingHostState) return;
    // The scope's paths (thousands in a large library) are compared as a list, not as text.
    const a = { ...browserStateOf(s), navScope: null };
    const b = { ...browserStateOf(prev), navScope: null };
    const sameNavScope = sameScope(s.navScope, prev.navScope);
    if (sameNavScope && JSON.stringify(a) === JSON.stringify(b)) return;
    const queryOnly =
      onlyQueryDiffers(a.filter, b.filter) &&
      JSON.stringify({ ...a, filter: null }) === JSON.stringify({ ...b, filter: null });
    if (timer) clearTimeout(timer);
    if (queryOnly) timer = setTimeout(send, kQueryQuietMs);
    else send();
  });
}

function applyValues(values: unknown): void {
  if (typeof values !== 'object' || values === null || Array.isArray(values)) return;
  const changes: Record<number, number> = {};
  for (const [k, v] of Object.entries(values))
    if (/^\d+$/.test(k) && typeof v === 'number' && Number.isFinite(v)) changes[Number(k)] = v;
  useParamStore.getState().setManyFromHost(changes);
}

function onReply(reply: OperationReply): boolean {
  switch (reply.operation) {
    case 'browserState':
      if (reply.status === 'ok') applyHostBrowserState(reply.state);
      return true;
    case 'setTags':
      if (reply.status === 'ok' && typeof reply.path === 'string') {
        const tags = Array.isArray(reply.tags) ? reply.tags.filter((x): x is string => typeof x === 'string') : null;
        usePresetLibraryStore.getState().setEntryTags(reply.path, tags);
      } else if (reply.status === 'error') {
        HostBridge.requestPresetAction({ operation: 'refreshLibrary' });
      }
      return true;
    case 'restoreSnapshot': {
      if (reply.status !== 'ok') return false; // the error dialog of every operation
      applyValues(reply.values);
      const point = usePresetBrowserStore.getState().restorePoint;
      if (point) applySnapshotBank(point.bank);
      useBankStore.getState().setLoadingPreset(false);
      return true;
    }
    default:
      return false;
  }
}

/** A loaded library patch becomes recent when it is still loaded 15 s later, or as soon as it is modified. */
export const kRecentAfterMs = 15000;

let recentTimer: { path: string; timer: ReturnType<typeof setTimeout> } | null = null;

function settleRecent(): void {
  if (!recentTimer) return;
  clearTimeout(recentTimer.timer);
  const { path } = recentTimer;
  recentTimer = null;
  if (currentPatchPath() === path) useUiPrefsStore.getState().pushRecentPatch(path);
}

function onPatchLoaded(patch: FileRef): void {
  if (recentTimer) clearTimeout(recentTimer.timer);
  recentTimer = null;
  if (!patch.path || patch.isBuiltin || patch.isExternal) return;
  recentTimer = { path: patch.path, timer: setTimeout(settleRecent, kRecentAfterMs) };
}

export function installPresetBrowser(): void {
  registerReplyHandler(onReply);
  setPatchLoadedHandler(onPatchLoaded);
  const checkModified = () => {
    if (recentTimer && isModified()) settleRecent();
  };
  useParamStore.subscribe(checkModified);
  useBankStore.subscribe(checkModified);
  installBrowserStateSync();
}
