// The library listing's entries as the page keeps them: checked one by one (an entry without a name
// and a path is left out), any "builtin:init" of the listing dropped and the built-in Init appended.

export interface PresetLibraryEntry {
  name: string;
  path: string;
  isWhole: boolean;
  keyMode?: number;
  assignMode?: number;
  tags?: string[];
  isFactory?: boolean;
  isBuiltin?: boolean;
  isReadOnly?: boolean;
  isExternal?: boolean;
}

export const kInitPath = 'builtin:init';
export const kInitEntry: PresetLibraryEntry = { name: 'Init', path: kInitPath, isWhole: false, isBuiltin: true };

const intIn = (v: unknown, max: number) =>
  typeof v === 'number' && Number.isInteger(v) && v >= 0 && v <= max ? v : undefined;

export function sanitizeEntry(v: unknown): PresetLibraryEntry | null {
  if (typeof v !== 'object' || v === null || Array.isArray(v)) return null;
  const e = v as Record<string, unknown>;
  if (typeof e.name !== 'string' || typeof e.path !== 'string' || e.path === '') return null;
  const out: PresetLibraryEntry = { name: e.name, path: e.path, isWhole: e.isWhole === true };
  const keyMode = intIn(e.keyMode, 3);
  const assignMode = intIn(e.assignMode, 4);
  if (keyMode !== undefined) out.keyMode = keyMode;
  if (assignMode !== undefined) out.assignMode = assignMode;
  if (Array.isArray(e.tags)) out.tags = e.tags.filter((t): t is string => typeof t === 'string');
  for (const flag of ['isFactory', 'isBuiltin', 'isReadOnly', 'isExternal'] as const)
    if (e[flag] === true) out[flag] = true;
  return out;
}

export function listingEntries(patches: unknown): PresetLibraryEntry[] {
  const list = Array.isArray(patches) ? patches : [];
  const out: PresetLibraryEntry[] = [];
  for (const p of list) {
    const e = sanitizeEntry(p);
    if (e && e.path !== kInitPath) out.push(e);
  }
  out.push(kInitEntry);
  return out;
}

/** The folder part of a library path (before its last '/'); empty at the top. */
export function parentFolderOf(path: string): string {
  const i = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return i < 0 ? '' : path.slice(0, i);
}

/** The file name of a library path. */
export function fileNameOf(path: string): string {
  return path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

/** Tags can be edited on library files, not on the built-in or read-only ones. */
export const canEditTags = (e: PresetLibraryEntry | undefined) => !!e && !e.isBuiltin && !e.isReadOnly;
