// A dump's bytes into patches: the best reading of the bytes, its DAT data cut into 62-byte sets
// (tone record, then patch record), each set decoded into a patch named in the MKS-80's numbering;
// recorded APR snapshots when no set gives a patch; and why nothing was found otherwise.

import type { TextKey } from '../i18n/dictionary';
import { aprPatchRecord, aprToneRecord, gatherSnapshots, isComplete, type AprStats } from './aprSnapshots';
import { analyseDat, hexByte, kSetBytes, type DatFrame, type DatStats } from './datAnalysis';
import { readCandidates, type Candidate } from './dumpReaders';
import { buildPatchDocument, type PatchDocument } from './patchDocument';
import { decodePatch, kPatchBytes, patchOutOfRange } from './patchRecord';
import { decodeTone, kToneBytes, toneOutOfRange } from './toneRecord';

export const kSetCount = 64;
const kMaxImplausible = 2;

export interface DecodeStats extends DatStats, AprStats {
  snapshotsInvalid: number;
  snapshotsDuplicate: number;
  setsTotal: number;
  setsEmpty: number;
  setsInvalid: number;
}

export interface DecodedPatch {
  name: string;
  document: PatchDocument;
}

/** A set's number as the MKS-80 shows it: "11" to "88"; outside 0..63 the plain number. */
export function mksNumber(i: number): string {
  return i >= 0 && i < kSetCount ? `${Math.floor(i / 8) + 1}${(i % 8) + 1}` : String(i);
}

/** Every accepted frame's data joined and cut into sets of 62 bytes (a remainder is dropped). */
export function dataSets(frames: readonly DatFrame[]): Uint8Array[] {
  const total = frames.reduce((n, f) => n + f.data.length, 0);
  const joined = new Uint8Array(total);
  let at = 0;
  for (const f of frames) {
    joined.set(f.data, at);
    at += f.data.length;
  }
  return Array.from({ length: Math.floor(total / kSetBytes) }, (_, i) =>
    joined.subarray(i * kSetBytes, (i + 1) * kSetBytes),
  );
}

export const isEmptySet = (set: Uint8Array) => set.every((b) => b === 0);
export const isPlausible = (tone: Uint8Array, patch: Uint8Array) =>
  toneOutOfRange(tone) + patchOutOfRange(patch) <= kMaxImplausible;

interface Reading {
  candidate: Candidate;
  frames: DatFrame[];
  stats: DatStats;
}

/** The first reading with accepted DAT frames, else the one whose statistics explain the most. */
function bestReading(candidates: readonly Candidate[]): { best: Reading; withFrames: boolean; readings: Reading[] } {
  const readings = candidates.map((candidate) => ({ candidate, ...analyseDat(candidate.messages) }));
  const withFrames = readings.find((r) => r.frames.length > 0);
  if (withFrames) return { best: withFrames, withFrames: true, readings };
  const score = (r: Reading) => (r.stats.rolandDatFrames > 0 ? 2 : r.stats.rolandOtherOpcodes.length > 0 ? 1 : 0);
  const best = readings.reduce((a, b) =>
    score(b) > score(a) || (score(b) === score(a) && b.stats.sysexMessages > a.stats.sysexMessages) ? b : a,
  );
  return { best, withFrames: false, readings };
}

export interface DecodeResult {
  patches: DecodedPatch[];
  stats: DecodeStats;
}

function decodeSets(frames: readonly DatFrame[], stats: DecodeStats): DecodedPatch[] {
  const sets = dataSets(frames);
  stats.setsTotal = sets.length;
  const tones = sets.map((s) => decodeTone(s.subarray(0, kToneBytes)));
  const out: DecodedPatch[] = [];
  sets.forEach((set, i) => {
    const tone = set.subarray(0, kToneBytes);
    const patch = set.subarray(kToneBytes, kToneBytes + kPatchBytes);
    if (isEmptySet(set)) stats.setsEmpty++;
    else if (!isPlausible(tone, patch)) stats.setsInvalid++;
    else {
      const p = decodePatch(patch);
      const last = tones.length - 1;
      const upper = tones[Math.min(p.upperTone, last)];
      const lower = tones[Math.min(p.lowerTone, last)];
      out.push({ name: mksNumber(i), document: buildPatchDocument(p.values, upper, lower) });
    }
  });
  return out;
}

function decodeSnapshots(candidates: readonly Candidate[], stats: DecodeStats): DecodedPatch[] {
  // The reading with the most complete snapshots (the first on a tie).
  const gathered = candidates.map((c) => gatherSnapshots(c.messages));
  const complete = (g: (typeof gathered)[number]) => g.snapshots.filter(isComplete).length;
  const best = gathered.reduce((a, b) => (complete(b) > complete(a) ? b : a));
  Object.assign(stats, best.stats);
  const seen = new Set<string>();
  const names = new Map<string, number>();
  const out: DecodedPatch[] = [];
  for (const s of best.snapshots.filter(isComplete)) {
    const patch = aprPatchRecord(s.patchUpper!, s.patchLower!);
    const upper = aprToneRecord(s.toneUpper!);
    const lower = aprToneRecord(s.toneLower!);
    const hex = (b: Uint8Array) => [...b].map(hexByte).join('');
    const key = [s.programNumber ?? -1, hex(patch), hex(upper), hex(lower)].join(':');
    if (seen.has(key)) {
      stats.snapshotsDuplicate++;
      continue;
    }
    seen.add(key);
    if (!isPlausible(upper, patch) || !isPlausible(lower, patch)) {
      stats.snapshotsInvalid++;
      continue;
    }
    let name = s.programNumber !== null ? mksNumber(s.programNumber) : `patch-${out.length + 1}`;
    const count = (names.get(name) ?? 0) + 1;
    names.set(name, count);
    if (count > 1) name = `${name} (${count})`;
    out.push({ name, document: buildPatchDocument(decodePatch(patch).values, decodeTone(upper), decodeTone(lower)) });
  }
  return out;
}

/** Patches from a dump's bytes; throws only on a record that cannot be decoded. */
export function decodeDump(bytes: Uint8Array): DecodeResult {
  const candidates = readCandidates(bytes);
  const { best, withFrames } = bestReading(candidates);
  const stats: DecodeStats = {
    ...best.stats,
    pgrMessages: 0,
    aprMessages: 0,
    snapshotsTotal: 0,
    snapshotsIncomplete: 0,
    snapshotsInvalid: 0,
    snapshotsDuplicate: 0,
    setsTotal: 0,
    setsEmpty: 0,
    setsInvalid: 0,
  };
  let patches = withFrames ? decodeSets(best.frames, stats) : [];
  if (patches.length === 0) patches = decodeSnapshots(candidates, stats);
  return { patches, stats };
}

/** Why a dump gave no patches: a dictionary key, with the manufacturer ids where they explain it. */
export function noPatchesMessage(s: DecodeStats): { key: TextKey; ids?: string } {
  if (s.sysexMessages === 0) return { key: 'sysexImportNoDat' };
  if (s.rolandDatFrames === 0 && (s.aprMessages > 0 || s.pgrMessages > 0)) return { key: 'sysexImportAprUnusable' };
  if (s.rolandDatFrames === 0 && s.rolandOtherOpcodes.length > 0) {
    return { key: s.rolandOtherOpcodes.every((op) => op === 0x36) ? 'sysexImportIprOnly' : 'sysexImportNoDatInSysex' };
  }
  if (s.rolandDatFrames === 0 && s.foreignManufacturerIds.length > 0) {
    return { key: 'sysexImportForeignManufacturer', ids: s.foreignManufacturerIds.join(', ') };
  }
  if (s.rolandDatFrames === 0) return { key: 'sysexImportNoDatInSysex' };
  return { key: 'sysexImportDatUnusable' };
}
