// The order of patches inside one folder, the same as the plug-in's patch stepping: library entries
// before built-in ones; names byte by byte in UTF-8 with A-Z taken as a-z, the shorter first on a
// common prefix; equal names by their paths, byte by byte.

export interface NavEntry {
  name: string;
  path: string;
  isBuiltin: boolean;
}

const encoder = new TextEncoder();
const kA = 0x41;
const kZ = 0x5a;
const fold = (b: number) => (b >= kA && b <= kZ ? b + 0x20 : b);

function compareBytes(a: Uint8Array, b: Uint8Array, folded: boolean): number {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) {
    const x = folded ? fold(a[i]) : a[i];
    const y = folded ? fold(b[i]) : b[i];
    if (x !== y) return x - y;
  }
  return a.length - b.length;
}

export function navEntryLess(a: NavEntry, b: NavEntry): boolean {
  if (a.isBuiltin !== b.isBuiltin) return !a.isBuiltin;
  const byName = compareBytes(encoder.encode(a.name), encoder.encode(b.name), true);
  if (byName !== 0) return byName < 0;
  return compareBytes(encoder.encode(a.path), encoder.encode(b.path), false) < 0;
}

/** A comparator for Array.sort. */
export const navEntryCompare = (a: NavEntry, b: NavEntry) => (navEntryLess(a, b) ? -1 : navEntryLess(b, a) ? 1 : 0);
