// The folder order against the vectors shared with the plug-in's patch stepping.

import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { navEntryCompare, navEntryLess, type NavEntry } from '../../src/presets/navEntryLess';

interface Vectors {
  cases: { what: string; a: NavEntry; b: NavEntry; less: boolean; reverse: boolean }[];
  sorted: { what: string; entries: NavEntry[] }[];
}

const vectors = JSON.parse(
  readFileSync(join(__dirname, '../../../tests/vectors/nav-entry-less.json'), 'utf8'),
) as Vectors;

describe('NavEntryLess', () => {
  it.each(vectors.cases.map((c) => [c.what, c] as const))('%s', (_, c) => {
    expect(navEntryLess(c.a, c.b)).toBe(c.less);
    expect(navEntryLess(c.b, c.a)).toBe(c.reverse);
  });

  it.each(vectors.sorted.map((s) => [s.what, s.entries] as const))('sorts %s', (_, entries) => {
    expect([...entries].reverse().sort(navEntryCompare)).toEqual(entries);
  });
});
