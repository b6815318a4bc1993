// What the preset browser derives from each listing entry: its categories (from its tags, else its
// folders, else its name prefix), its source (Factory, an artist, User) and folder, its key-mode
// group and labels, and the text a search looks in.

import { kInitPath, type PresetLibraryEntry } from './libraryEntries';

export const kPresetTags = [
  'Bass',
  'Brass & Poly',
  'Keyboard',
  'Lead',
  'Mallet & Bell',
  'Pad & Strings',
  'SE & Perc',
  'Seq & Arp',
  'Woodwinds',
] as const;
export type PresetTag = (typeof kPresetTags)[number];

/** Known categories only, without repeats, in the categories' order. */
export function normalizeTags(tags: readonly unknown[]): PresetTag[] {
  return kPresetTags.filter((t) => tags.includes(t));
}

const kFolderWords: Record<string, PresetTag> = {
  bass: 'Bass',
  lead: 'Lead',
  leads: 'Lead',
  'pad & strings': 'Pad & Strings',
  pads: 'Pad & Strings',
  'brass & poly': 'Brass & Poly',
  'brass & wind': 'Brass & Poly',
  keyboard: 'Keyboard',
  organ: 'Keyboard',
  plucks: 'Keyboard',
  'mallet & bell': 'Mallet & Bell',
  bells: 'Mallet & Bell',
  sequence: 'Seq & Arp',
  'se & percussions': 'SE & Perc',
  fx: 'SE & Perc',
  'drums & perc': 'SE & Perc',
  sweepers: 'SE & Perc',
  woodwinds: 'Woodwinds',
};

const kNamePrefixes: Record<string, PresetTag> = {
  BAS: 'Bass',
  BS: 'Bass',
  LD: 'Lead',
  LED: 'Lead',
  PAD: 'Pad & Strings',
  PD: 'Pad & Strings',
  VO: 'Pad & Strings',
  BRS: 'Brass & Poly',
  SYN: 'Brass & Poly',
  KY: 'Keyboard',
  ELP: 'Keyboard',
  EP: 'Keyboard',
  ORG: 'Keyboard',
  OR: 'Keyboard',
  PLK: 'Keyboard',
  GT: 'Keyboard',
  BEL: 'Mallet & Bell',
  BL: 'Mallet & Bell',
  ARP: 'Seq & Arp',
  AR: 'Seq & Arp',
  SEQ: 'Seq & Arp',
  FX: 'SE & Perc',
  SFX: 'SE & Perc',
  PRC: 'SE & Perc',
  DR: 'SE & Perc',
};

/** An artist's folder at the top of the factory set is named "- " and the artist's name. */
const kArtistMark = '- ';
export const withoutArtistMark = (folder: string) =>
  folder.startsWith(kArtistMark) ? folder.slice(kArtistMark.length) : folder;

export type SourceKind = 'factory' | 'artist' | 'user';

export interface Source {
  kind: SourceKind;
  key: string;
  label: string;
  /** The folders of the source's own root (an artist's folder), '' for the library root. */
  root: string;
}

export const kFactorySource: Source = { kind: 'factory', key: 'factory', label: 'Factory', root: '' };
export const kUserSource: Source = { kind: 'user', key: 'user', label: 'User', root: '' };

export type KeyModeGroup = 'whole' | 'dual' | 'split';
export const kKeyModeGroups: readonly KeyModeGroup[] = ['whole', 'dual', 'split'];
export const kKeyModeGroupLabels: Record<KeyModeGroup, string> = { whole: 'Whole', dual: 'Dual', split: 'Split' };
const kKeyModeLabels = ['Whole', 'Split-2', 'Split-1', 'Dual'];
const kAssignLabels = ['Solo', 'Unison-1', 'Unison-2', 'Poly-1', 'Poly-2'];

export type TagOrigin = 'meta' | 'folder' | 'prefix' | 'none';

export interface BrowserEntry {
  entry: PresetLibraryEntry;
  path: string;
  name: string;
  /** The category prefix of the name with its separator (shown dimmed), or ''. */
  prefix: string;
  rest: string;
  tags: PresetTag[];
  tagOrigin: TagOrigin;
  source: Source;
  /** The entry's folders below its source's root, joined by '/'. */
  folder: string;
  keyModeGroup: KeyModeGroup | null;
  keyModeLabel: string;
  assignLabel: string;
  isBuiltin: boolean;
  search: string;
}

function folderTag(folders: readonly string[]): PresetTag | undefined {
  for (let i = folders.length - 1; i >= 0; i--) {
    const word = withoutArtistMark(folders[i]).trim().toLowerCase();
    if (Object.hasOwn(kFolderWords, word)) return kFolderWords[word];
  }
  return undefined;
}

function namePrefix(name: string): { prefix: string; tag: PresetTag } | null {
  const m = /^([A-Za-z]{2,3})[ _]/.exec(name);
  if (!m) return null;
  const letters = m[1].toUpperCase();
  return Object.hasOwn(kNamePrefixes, letters) ? { prefix: m[0], tag: kNamePrefixes[letters] } : null;
}

export function sourceOf(e: PresetLibraryEntry, folders: readonly string[]): Source {
  if (e.isBuiltin) return kFactorySource;
  if (!e.isFactory) return kUserSource;
  const top = folders[0];
  if (top !== undefined && top.startsWith(kArtistMark)) {
    return { kind: 'artist', key: `artist:${top}`, label: withoutArtistMark(top), root: top };
  }
  return kFactorySource;
}

export function toBrowserEntry(e: PresetLibraryEntry): BrowserEntry {
  const isBuiltin = e.isBuiltin === true || e.path === kInitPath;
  const folders = isBuiltin ? [] : e.path.split('/').slice(0, -1);
  const source = sourceOf(e, folders);
  const folder = (source.kind === 'artist' ? folders.slice(1) : folders).join('/');
  const prefix = isBuiltin ? null : namePrefix(e.name);
  let tags: PresetTag[] = [];
  let tagOrigin: TagOrigin = 'none';
  if (!isBuiltin) {
    const byFolder = folderTag(folders);
    if (e.tags) [tags, tagOrigin] = [normalizeTags(e.tags), 'meta'];
    else if (byFolder) [tags, tagOrigin] = [[byFolder], 'folder'];
    else if (prefix) [tags, tagOrigin] = [[prefix.tag], 'prefix'];
  }
  const km = e.keyMode;
  const keyModeGroup: KeyModeGroup | null =
    km === 0 ? 'whole' : km === 3 ? 'dual' : km === 1 || km === 2 ? 'split' : null;
  const keyModeLabel = km !== undefined ? kKeyModeLabels[km] : '';
  const search = [
    e.name,
    ...folders.map(withoutArtistMark),
    source.label,
    ...tags,
    keyModeLabel,
    keyModeGroup ? kKeyModeGroupLabels[keyModeGroup] : '',
  ]
    .filter((s) => s !== '')
    .join(' ')
    .toLowerCase();
  return {
    entry: e,
    path: e.path,
    name: e.name,
    prefix: prefix?.prefix ?? '',
    rest: prefix ? e.name.slice(prefix.prefix.length) : e.name,
    tags,
    tagOrigin,
    source,
    folder,
    keyModeGroup,
    keyModeLabel,
    assignLabel: e.assignMode !== undefined ? kAssignLabels[e.assignMode] : '',
    isBuiltin,
    search,
  };
}

const kSourceRank: Record<SourceKind, number> = { factory: 0, artist: 1, user: 2 };
const kCollator = new Intl.Collator(undefined, { sensitivity: 'base' });

/** Sources in order (factory, artists by label, user), the built-in entry last in its source, then by name and path. */
export function compareBrowserEntries(a: BrowserEntry, b: BrowserEntry): number {
  return (
    kSourceRank[a.source.kind] - kSourceRank[b.source.kind] ||
    (a.source.kind === 'artist' ? kCollator.compare(a.source.label, b.source.label) : 0) ||
    Number(a.isBuiltin) - Number(b.isBuiltin) ||
    kCollator.compare(a.name, b.name) ||
    (a.path < b.path ? -1 : a.path > b.path ? 1 : 0)
  );
}

/** The browser's entries of a listing, sorted. */
export function browserEntriesOf(listing: readonly PresetLibraryEntry[]): BrowserEntry[] {
  return listing.map(toBrowserEntry).sort(compareBrowserEntries);
}

/** The sources present in the entries, in the browser's order. */
export function sourcesOf(entries: readonly BrowserEntry[]): Source[] {
  const seen = new Map<string, Source>();
  for (const e of entries) if (!seen.has(e.source.key)) seen.set(e.source.key, e.source);
  return [...seen.values()];
}
