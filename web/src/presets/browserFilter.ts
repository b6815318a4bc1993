// The preset browser's filter: what it keeps (sanitised from anywhere), which entries match, the
// result list with its sticky entry and recent order, the counts beside each choice, and the label
// that names the scope.

import {
  kKeyModeGroupLabels,
  kKeyModeGroups,
  normalizeTags,
  withoutArtistMark,
  type BrowserEntry,
  type KeyModeGroup,
  type PresetTag,
} from './browserEntries';

export type FilterSource =
  { kind: 'all' } | { kind: 'favorites' } | { kind: 'recent' } | { kind: 'source'; key: string; folder: string | null };

export interface BrowserFilter {
  source: FilterSource;
  query: string;
  tags: PresetTag[];
  untagged: boolean;
  keyModes: KeyModeGroup[];
}

export const kMaxQueryLength = 200;

export const defaultFilter = (): BrowserFilter => ({
  source: { kind: 'all' },
  query: '',
  tags: [],
  untagged: false,
  keyModes: [],
});

function sanitizeSource(v: unknown): FilterSource {
  if (typeof v !== 'object' || v === null) return { kind: 'all' };
  const s = v as Record<string, unknown>;
  if (s.kind === 'favorites' || s.kind === 'recent') return { kind: s.kind };
  if (s.kind === 'source' && typeof s.key === 'string' && s.key !== '') {
    return { kind: 'source', key: s.key, folder: typeof s.folder === 'string' && s.folder !== '' ? s.folder : null };
  }
  return { kind: 'all' };
}

/** A filter from anywhere (the store, the plug-in's stored state) in its valid form. */
export function sanitizeFilter(v: unknown): BrowserFilter {
  if (typeof v !== 'object' || v === null || Array.isArray(v)) return defaultFilter();
  const f = v as Record<string, unknown>;
  const tags = Array.isArray(f.tags) ? normalizeTags(f.tags) : [];
  return {
    source: sanitizeSource(f.source),
    query: typeof f.query === 'string' ? f.query.slice(0, kMaxQueryLength) : '',
    tags,
    untagged: f.untagged === true && tags.length === 0,
    keyModes: Array.isArray(f.keyModes) ? kKeyModeGroups.filter((g) => (f.keyModes as unknown[]).includes(g)) : [],
  };
}

export function isFilterActive(f: BrowserFilter): boolean {
  return f.source.kind !== 'all' || f.tags.length > 0 || f.untagged || f.keyModes.length > 0 || f.query.trim() !== '';
}

export interface MatchContext {
  favorites: readonly string[];
  recents: readonly string[];
}

function sourceMatches(e: BrowserEntry, s: FilterSource, ctx: MatchContext): boolean {
  switch (s.kind) {
    case 'all':
      return true;
    case 'favorites':
      return ctx.favorites.includes(e.path);
    case 'recent':
      return ctx.recents.includes(e.path);
    case 'source':
      if (e.source.key !== s.key) return false;
      return s.folder === null || e.folder === s.folder || e.folder.startsWith(`${s.folder}/`);
  }
}

function keyModeMatches(e: BrowserEntry, f: BrowserFilter): boolean {
  return f.keyModes.length === 0 || (e.keyModeGroup !== null && f.keyModes.includes(e.keyModeGroup));
}

function tagsMatch(e: BrowserEntry, f: BrowserFilter): boolean {
  if (f.untagged) return !e.isBuiltin && e.tags.length === 0;
  return f.tags.length === 0 || f.tags.some((t) => e.tags.includes(t));
}

const queryMatches = (e: BrowserEntry, f: BrowserFilter) => queryWords(f).every((w) => e.search.includes(w));

export function matches(e: BrowserEntry, f: BrowserFilter, ctx: MatchContext): boolean {
  return sourceMatches(e, f.source, ctx) && keyModeMatches(e, f) && tagsMatch(e, f) && queryMatches(e, f);
}

// A filter is matched against every entry of the listing: its query is split once.
const wordsOfFilter = new WeakMap<BrowserFilter, string[]>();
function queryWords(f: BrowserFilter): string[] {
  let words = wordsOfFilter.get(f);
  if (!words) {
    words = f.query.toLowerCase().split(/\s+/).filter(Boolean);
    wordsOfFilter.set(f, words);
  }
  return words;
}

/**
 * The results in sort order (by recency for the recent source, unknown paths last), keeping the
 * sticky path even when it no longer matches.
 */
export function results(
  entries: readonly BrowserEntry[],
  f: BrowserFilter,
  ctx: MatchContext,
  stickyPath: string | null = null,
): BrowserEntry[] {
  const out = entries.filter((e) => e.path === stickyPath || matches(e, f, ctx));
  if (f.source.kind !== 'recent') return out;
  const rank = (p: string) => {
    const i = ctx.recents.indexOf(p);
    return i < 0 ? Infinity : i;
  };
  return out
    .map((e, i) => ({ e, i }))
    .sort((a, b) => rank(a.e.path) - rank(b.e.path) || a.i - b.i)
    .map((x) => x.e);
}

export interface FilterCounts {
  all: number;
  favorites: number;
  recent: number;
  /** By source key, and by source key + "/" + folder (a folder counts what lies below it too). */
  sources: Map<string, number>;
  folders: Map<string, number>;
  tags: Map<PresetTag, number>;
  untagged: number;
  keyModes: Map<KeyModeGroup, number>;
}

const bump = <K>(m: Map<K, number>, k: K) => m.set(k, (m.get(k) ?? 0) + 1);
export const folderCountKey = (sourceKey: string, folder: string) => `${sourceKey}/${folder}`;

/** The count keys of an entry's folder and of every folder above it (made once per entry). */
const folderKeys = new WeakMap<BrowserEntry, string[]>();
function folderKeysOf(e: BrowserEntry): string[] {
  let keys = folderKeys.get(e);
  if (!keys) {
    const parts = e.folder === '' ? [] : e.folder.split('/');
    keys = parts.map((_, i) => folderCountKey(e.source.key, parts.slice(0, i + 1).join('/')));
    folderKeys.set(e, keys);
  }
  return keys;
}

/**
 * The counts beside every choice: the matches with that one choice put into the current filter (a
 * tag's count with only that tag and no "untagged", a key mode's with only that mode, a source's or
 * folder's with that source). One pass over the entries.
 */
export function filterCounts(entries: readonly BrowserEntry[], f: BrowserFilter, ctx: MatchContext): FilterCounts {
  const c: FilterCounts = {
    all: 0,
    favorites: 0,
    recent: 0,
    sources: new Map(),
    folders: new Map(),
    tags: new Map(),
    untagged: 0,
    keyModes: new Map(),
  };
  // Each choice is tested once per entry; a count needs every other choice to match.
  for (const e of entries) {
    if (!queryMatches(e, f)) continue;
    const source = sourceMatches(e, f.source, ctx);
    const tags = tagsMatch(e, f);
    const keyMode = keyModeMatches(e, f);
    if (tags && keyMode) {
      c.all++;
      if (ctx.favorites.includes(e.path)) c.favorites++;
      if (ctx.recents.includes(e.path)) c.recent++;
      bump(c.sources, e.source.key);
      for (const key of folderKeysOf(e)) bump(c.folders, key);
    }
    if (source && keyMode) {
      for (const t of e.tags) bump(c.tags, t);
      if (!e.isBuiltin && e.tags.length === 0) c.untagged++;
    }
    if (e.keyModeGroup && source && tags) bump(c.keyModes, e.keyModeGroup);
  }
  return c;
}

export interface ScopeWords {
  recent: string;
  untagged: string;
  /** The label of a source by its key. */
  sourceLabel(key: string): string;
}

/** The scope's name: source, tags, key modes and the query, joined by " · ". */
export function scopeLabel(f: BrowserFilter, words: ScopeWords): string {
  const parts: string[] = [];
  const s = f.source;
  if (s.kind === 'favorites') parts.push('★');
  else if (s.kind === 'recent') parts.push(words.recent);
  else if (s.kind === 'source') {
    parts.push(s.folder ? withoutArtistMark(s.folder.split('/').at(-1)!) : words.sourceLabel(s.key));
  }
  if (f.untagged) parts.push(words.untagged);
  else if (f.tags.length > 0) parts.push(f.tags.join(' / '));
  if (f.keyModes.length > 0) parts.push(f.keyModes.map((g) => kKeyModeGroupLabels[g]).join(' / '));
  const q = f.query.trim();
  if (q !== '') parts.push(`\u201c${q}\u201d`);
  return parts.join(' · ');
}

/** True when two filters differ only in their query (the scope and state sends wait 300 ms then). */
export function onlyQueryDiffers(a: BrowserFilter, b: BrowserFilter): boolean {
  return a.query !== b.query && JSON.stringify({ ...a, query: '' }) === JSON.stringify({ ...b, query: '' });
}
