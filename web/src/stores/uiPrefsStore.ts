// The user's interface preferences, kept as one document by the plug-in (or in local storage without one).

import { create } from 'zustand';
import { HostBridge } from '../bridge/HostBridge';

export type Lang = 'en' | 'ja';
export type ToneTab = 'upper' | 'lower';
export type KnobMode = 'jump' | 'pickup' | 'scaling';
export type ValueEntryMode = 'panel' | 'raw';

export interface TutorialProgress {
  completedLessons: string[];
  dismissedHints: string[];
  currentLesson?: string;
  currentScene?: string;
}

export interface UiPrefs {
  lang: Lang;
  flowOverlayEnabled: boolean;
  tutorialProgress: TutorialProgress;
  toneTabOrder: [ToneTab, ToneTab];
  knobMode: KnobMode;
  presetMenuPinned: boolean;
  favoritePatches: string[];
  recentPatches: string[];
  valueEntryMode: ValueEntryMode;
}

export const kDevStorageKey = 'corvel9.ui-prefs.dev';
export const kMaxRecentPatches = 30;

export function defaultLang(
  languages: readonly string[] = typeof navigator === 'undefined' ? [] : (navigator.languages ?? []),
): Lang {
  return languages.some((l) => typeof l === 'string' && l.toLowerCase().startsWith('ja')) ? 'ja' : 'en';
}

export function defaultPrefs(): UiPrefs {
  return {
    lang: defaultLang(),
    flowOverlayEnabled: true,
    tutorialProgress: { completedLessons: [], dismissedHints: [] },
    toneTabOrder: ['upper', 'lower'],
    knobMode: 'scaling',
    presetMenuPinned: false,
    favoritePatches: [],
    recentPatches: [],
    valueEntryMode: 'panel',
  };
}

const isLang = (v: unknown): v is Lang => v === 'en' || v === 'ja';

function sanitizePaths(v: unknown, limit = Infinity): string[] | undefined {
  if (!Array.isArray(v)) return undefined;
  const out: string[] = [];
  for (const p of v) if (typeof p === 'string' && p !== '' && !out.includes(p)) out.push(p);
  return out.slice(0, limit);
}

function sanitizeTabOrder(v: unknown): [ToneTab, ToneTab] | undefined {
  if (v === undefined) return undefined;
  if (!Array.isArray(v) || v.length !== 2 || !v.includes('upper') || !v.includes('lower')) return ['upper', 'lower'];
  return v[0] === 'lower' ? ['lower', 'upper'] : ['upper', 'lower'];
}

function sanitizeTutorial(v: unknown): TutorialProgress | undefined {
  if (typeof v !== 'object' || v === null || Array.isArray(v)) return undefined;
  const t = v as Record<string, unknown>;
  const texts = (x: unknown) => (Array.isArray(x) ? x.filter((s): s is string => typeof s === 'string') : []);
  const out: TutorialProgress = {
    completedLessons: texts(t.completedLessons),
    dismissedHints: texts(t.dismissedHints),
  };
  if (typeof t.currentLesson === 'string') out.currentLesson = t.currentLesson;
  if (typeof t.currentScene === 'string') out.currentScene = t.currentScene;
  return out;
}

/** The valid fields of a document, sanitised; fields that are absent or unusable are left out. */
export function sanitizePrefs(doc: Record<string, unknown>): Partial<UiPrefs> {
  const out: Partial<UiPrefs> = {};
  if (isLang(doc.lang)) out.lang = doc.lang;
  if (typeof doc.flowOverlayEnabled === 'boolean') out.flowOverlayEnabled = doc.flowOverlayEnabled;
  const tutorial = sanitizeTutorial(doc.tutorialProgress);
  if (tutorial) out.tutorialProgress = tutorial;
  const order = sanitizeTabOrder(doc.toneTabOrder);
  if (order) out.toneTabOrder = order;
  if (doc.knobMode !== undefined) {
    out.knobMode = doc.knobMode === 'jump' || doc.knobMode === 'pickup' ? doc.knobMode : 'scaling';
  }
  if (typeof doc.presetMenuPinned === 'boolean') out.presetMenuPinned = doc.presetMenuPinned;
  const favorites = sanitizePaths(doc.favoritePatches);
  if (favorites) out.favoritePatches = favorites;
  const recents = sanitizePaths(doc.recentPatches, kMaxRecentPatches);
  if (recents) out.recentPatches = recents;
  if (doc.valueEntryMode2 !== undefined) out.valueEntryMode = doc.valueEntryMode2 === 'raw' ? 'raw' : 'panel';
  return out;
}

export function prefsDocument(p: UiPrefs): string {
  return JSON.stringify({
    lang: p.lang,
    flowOverlayEnabled: p.flowOverlayEnabled,
    tutorialProgress: p.tutorialProgress,
    toneTabOrder: p.toneTabOrder,
    knobMode: p.knobMode,
    presetMenuPinned: p.presetMenuPinned,
    favoritePatches: p.favoritePatches,
    recentPatches: p.recentPatches,
    valueEntryMode2: p.valueEntryMode,
  });
}

export interface UiPrefsState extends UiPrefs {
  setLang(lang: Lang): void;
  setFlowOverlayEnabled(on: boolean): void;
  setToneTabOrder(order: [ToneTab, ToneTab]): void;
  setKnobMode(mode: KnobMode): void;
  setValueEntryMode(mode: ValueEntryMode): void;
  setPresetMenuPinned(pinned: boolean): void;
  toggleFavoritePatch(path: string): void;
  setFavoritePatches(paths: string[]): void;
  pushRecentPatch(path: string): void;
  hydrateFromHost(text: string): void;
}

function persist(p: UiPrefs): void {
  const text = prefsDocument(p);
  if (HostBridge.hasHostBridge()) {
    HostBridge.sendUIPrefs(text);
    return;
  }
  try {
    localStorage.setItem(kDevStorageKey, text);
  } catch {
    // Storage may be unavailable (private mode, quota); the preferences still hold for this page.
  }
}

const sameJson = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

export const useUiPrefsStore = create<UiPrefsState>()((set, get) => {
  /** Changes one field only when it really changes, then writes the whole document. */
  const update = (patch: Partial<UiPrefs>) => {
    const s = get();
    const changed = (Object.keys(patch) as (keyof UiPrefs)[]).some((k) => !sameJson(s[k], patch[k]));
    if (!changed) return;
    set(patch);
    persist(get());
  };
  return {
    ...defaultPrefs(),
    setLang: (lang) => isLang(lang) && update({ lang }),
    setFlowOverlayEnabled: (flowOverlayEnabled) => update({ flowOverlayEnabled }),
    setToneTabOrder: (order) => update({ toneTabOrder: sanitizeTabOrder(order)! }),
    setKnobMode: (mode) => update({ knobMode: sanitizePrefs({ knobMode: mode }).knobMode! }),
    setValueEntryMode: (mode) => update({ valueEntryMode: mode === 'raw' ? 'raw' : 'panel' }),
    setPresetMenuPinned: (presetMenuPinned) => update({ presetMenuPinned }),
    toggleFavoritePatch(path) {
      const list = get().favoritePatches;
      update({ favoritePatches: list.includes(path) ? list.filter((p) => p !== path) : [...list, path] });
    },
    setFavoritePatches: (paths) => update({ favoritePatches: sanitizePaths(paths) ?? [] }),
    pushRecentPatch(path) {
      const list = get().recentPatches;
      if (!path || list[0] === path) return;
      update({ recentPatches: [path, ...list.filter((p) => p !== path)].slice(0, kMaxRecentPatches) });
    },
    hydrateFromHost(text) {
      let doc: unknown;
      try {
        doc = JSON.parse(text);
      } catch {
        doc = undefined;
      }
      if (typeof doc !== 'object' || doc === null || Array.isArray(doc)) {
        console.error('[uiPrefsStore] failed to parse host prefs JSON');
        return;
      }
      const fields = sanitizePrefs(doc as Record<string, unknown>);
      const s = get();
      const changes = Object.fromEntries(
        Object.entries(fields).filter(([k, v]) => !sameJson(s[k as keyof UiPrefs], v)),
      );
      if (Object.keys(changes).length > 0) set(changes);
    },
  };
});

/** Outside a host the page keeps its own copy; a copy with an unusable "lang" is ignored whole. */
export function loadDevPrefs(): void {
  try {
    const text = localStorage.getItem(kDevStorageKey);
    if (!text) return;
    const doc = JSON.parse(text) as Record<string, unknown>;
    if (typeof doc !== 'object' || doc === null || !isLang(doc.lang)) return;
    useUiPrefsStore.setState(sanitizePrefs(doc));
  } catch {
    // A damaged copy leaves the defaults in force.
  }
}
