// Previous / next patch (through the browser's scope, else through the patch's folder), the menu
// tree of the listing and the tone list in its order, tone stepping, and favourites that follow a
// moved file.

import { navEntryCompare } from './navEntryLess';
import { fileNameOf, kInitPath, parentFolderOf, type PresetLibraryEntry } from './libraryEntries';

const wrap = (i: number, n: number) => ((i % n) + n) % n;

export type StepMode = 'scope' | 'folder';

export interface PatchStep {
  mode: StepMode;
  /** The target, or null when stepping is not possible (the patch alone, or not found). */
  target: string | null;
}

/** The scope's order, without repeats and without paths the listing no longer has. */
function scopeList(scope: readonly string[], listed: ReadonlySet<string>): string[] {
  const out = new Set<string>();
  for (const p of scope) if (listed.has(p)) out.add(p);
  return [...out];
}

export function patchStep(
  scope: readonly string[] | null,
  entries: readonly PresetLibraryEntry[],
  current: string | null,
  step: number,
): PatchStep {
  const { listed, folders } = listingIndex(entries);
  if (scope && current !== null) {
    const list = scopeList(scope, listed);
    const i = list.indexOf(current);
    if (i >= 0) return { mode: 'scope', target: list.length < 2 ? null : list[wrap(i + step, list.length)] };
  }
  if (current === null) return { mode: 'folder', target: null };
  const inFolder = folders.get(parentFolderOf(current)) ?? [];
  const i = inFolder.indexOf(current);
  if (i < 0 || inFolder.length < 2) return { mode: 'folder', target: null };
  return { mode: 'folder', target: inFolder[wrap(i + step, inFolder.length)] };
}

/** What stepping needs from a listing, made once per listing: its paths, and each folder's in stepping order. */
interface ListingIndex {
  listed: Set<string>;
  folders: Map<string, string[]>;
}

const listingIndexes = new WeakMap<readonly PresetLibraryEntry[], ListingIndex>();

function listingIndex(entries: readonly PresetLibraryEntry[]): ListingIndex {
  let index = listingIndexes.get(entries);
  if (index) return index;
  const byFolder = new Map<string, { name: string; path: string; isBuiltin: boolean }[]>();
  for (const e of entries) {
    const folder = parentFolderOf(e.path);
    const list = byFolder.get(folder) ?? byFolder.set(folder, []).get(folder)!;
    list.push({ name: e.name, path: e.path, isBuiltin: e.isBuiltin === true });
  }
  const folders = new Map(
    [...byFolder].map(([folder, list]) => [folder, list.sort(navEntryCompare).map((e) => e.path)]),
  );
  index = { listed: new Set(entries.map((e) => e.path)), folders };
  listingIndexes.set(entries, index);
  return index;
}

export interface MenuFolder {
  name: string;
  /** The path of the folder ('/'-joined). */
  path: string;
  folders: MenuFolder[];
  presets: PresetLibraryEntry[];
}

export interface MenuTree extends MenuFolder {
  /** Top-level artist folders ("- " names), shown in a block of their own without the mark. */
  artists: MenuFolder[];
}

const kCollator = new Intl.Collator(undefined, { sensitivity: 'base' });

/** The listing as the preset menu shows it: folders first by name, then presets in listing order. */
export function menuTree(entries: readonly PresetLibraryEntry[]): MenuTree {
  const root: MenuFolder = { name: '', path: '', folders: [], presets: [] };
  for (const e of entries) {
    let node = root;
    const folders = e.path === kInitPath ? [] : e.path.split('/').slice(0, -1);
    for (const name of folders) {
      let next = node.folders.find((f) => f.name === name);
      if (!next) {
        next = { name, path: node.path ? `${node.path}/${name}` : name, folders: [], presets: [] };
        node.folders.push(next);
      }
      node = next;
    }
    node.presets.push(e);
  }
  const sortFolders = (n: MenuFolder) => {
    n.folders.sort((a, b) => kCollator.compare(a.name, b.name));
    n.folders.forEach(sortFolders);
  };
  sortFolders(root);
  const isArtist = (f: MenuFolder) => f.name.startsWith('- ');
  return { ...root, folders: root.folders.filter((f) => !isArtist(f)), artists: root.folders.filter(isArtist) };
}

/** Presets in menu order: a folder's subfolders, then its presets; the artist block before the top presets. */
export function menuOrder(tree: MenuTree): PresetLibraryEntry[] {
  const walk = (n: MenuFolder): PresetLibraryEntry[] => [...n.folders.flatMap(walk), ...n.presets];
  return [...tree.folders.flatMap(walk), ...tree.artists.flatMap(walk), ...tree.presets];
}

export type ToneSource = 'upper' | 'lower';

export interface ToneItem {
  path: string;
  name: string;
  source: ToneSource;
  /** The tone reference's path when this tone is loaded. */
  key: string;
}

export const embeddedToneKey = (path: string, source: ToneSource) => `embedded:${path}#${source}`;

/** Every tone in menu order: each patch's upper tone and, unless the patch is whole, its lower tone. */
export function toneList(entries: readonly PresetLibraryEntry[]): ToneItem[] {
  return menuOrder(menuTree(entries)).flatMap((e) => {
    const sources: ToneSource[] = e.isWhole ? ['upper'] : ['upper', 'lower'];
    return sources.map((source) => ({ path: e.path, name: e.name, source, key: embeddedToneKey(e.path, source) }));
  });
}

/**
 * The next tone position of a slot: from its cursor, or (cursor -1) from its current tone, or the
 * first tone for next and the last for previous; wrapping. Null without tones.
 */
export function toneStep(
  list: readonly ToneItem[],
  cursor: number,
  currentTonePath: string | null,
  step: number,
): number | null {
  const n = list.length;
  if (n === 0) return null;
  let from = cursor >= 0 && cursor < n ? cursor : list.findIndex((t) => t.key === currentTonePath);
  if (from < 0) return step > 0 ? 0 : n - 1;
  from = wrap(from + step, n);
  return from;
}

/**
 * Favourites after a new listing: a path no longer listed becomes the listed path with the same file
 * name when exactly one has it; repeats are dropped. Null when nothing changes.
 */
export function resolveFavorites(favorites: readonly string[], listed: readonly string[]): string[] | null {
  const set = new Set(listed);
  const out: string[] = [];
  for (const p of favorites) {
    let path = p;
    if (!set.has(p)) {
      const same = listed.filter((q) => fileNameOf(q) === fileNameOf(p));
      if (same.length === 1) path = same[0];
    }
    if (!out.includes(path)) out.push(path);
  }
  return out.length === favorites.length && out.every((p, i) => p === favorites[i]) ? null : out;
}
