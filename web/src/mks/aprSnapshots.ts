// Recorded APR patch dumps (a program change and the four APR parts of a patch) when a file holds no
// bulk dump: the parts gathered into snapshots, and converted into tone and patch records.

import { clamp } from '../util/math';
import { bodyOf } from './datAnalysis';
import type { Message } from './dumpReaders';
import { kPatchBytes } from './patchRecord';
import { kToneBytes } from './toneRecord';

export const kAprToneValues = 48;
export const kAprPatchValues = 15;
const kPgr = 0x34;
const kApr = 0x35;
const kLevelTone = 0x20;
const kLevelPatch = 0x30;

export interface AprSnapshot {
  programNumber: number | null;
  patchUpper: Uint8Array | null;
  patchLower: Uint8Array | null;
  toneUpper: Uint8Array | null;
  toneLower: Uint8Array | null;
}

type Part = 'patchUpper' | 'patchLower' | 'toneUpper' | 'toneLower';
const kParts: Part[] = ['patchUpper', 'patchLower', 'toneUpper', 'toneLower'];
export const isComplete = (s: AprSnapshot) => kParts.every((p) => s[p] !== null);

export interface AprStats {
  pgrMessages: number;
  aprMessages: number;
  snapshotsTotal: number;
  snapshotsIncomplete: number;
}

const emptySnapshot = (programNumber: number | null): AprSnapshot => ({
  programNumber,
  patchUpper: null,
  patchLower: null,
  toneUpper: null,
  toneLower: null,
});

/** The snapshots the messages hold, complete ones closed as soon as their last part arrives. */
export function gatherSnapshots(messages: readonly Message[]): { snapshots: AprSnapshot[]; stats: AprStats } {
  const stats: AprStats = { pgrMessages: 0, aprMessages: 0, snapshotsTotal: 0, snapshotsIncomplete: 0 };
  const all: AprSnapshot[] = [];
  const open: AprSnapshot[] = [];
  for (const message of messages) {
    const body = bodyOf(message).filter((b) => b < 0xf8);
    if (body.length < 8) continue;
    let at = -1;
    for (let i = 0; i < 5 && i + 1 < body.length; i++)
      if (body[i] === 0x41 && (body[i + 1] === kPgr || body[i + 1] === kApr)) {
        at = i;
        break;
      }
    if (at < 0) continue;
    const m = body.subarray(at);
    if (m[3] !== 0x20) continue;
    if (m[1] === kPgr) {
      if (m[4] !== 0x30 || m.length < 8) continue;
      stats.pgrMessages++;
      const s = emptySnapshot(m[7] & 0x3f);
      all.push(s);
      open.push(s);
      continue;
    }
    stats.aprMessages++;
    const level = m[4];
    const group = m[5];
    if (group !== 1 && group !== 2) continue;
    const count = level === kLevelTone ? kAprToneValues : level === kLevelPatch ? kAprPatchValues : 0;
    if (count === 0 || m.length < 6 + count) continue;
    const part: Part = `${level === kLevelTone ? 'tone' : 'patch'}${group === 1 ? 'Upper' : 'Lower'}` as Part;
    let s = open.find((x) => x[part] === null);
    if (!s) {
      s = emptySnapshot(null);
      all.push(s);
      open.push(s);
    }
    s[part] = Uint8Array.from(m.subarray(6, 6 + count));
    if (isComplete(s)) open.splice(open.indexOf(s), 1);
  }
  stats.snapshotsTotal = all.length;
  stats.snapshotsIncomplete = all.filter((s) => !isComplete(s)).length;
  return { snapshots: all, stats };
}

/** A tone record from the 48 values of a tone APR. */
export function aprToneRecord(a: Uint8Array): Uint8Array {
  if (a.length !== kAprToneValues) throw new Error(`tone APR length ${a.length} (want ${kAprToneValues})`);
  const t = new Uint8Array(kToneBytes);
  t[0] = a[0];
  t[1] = a[1];
  t[2] = a[3];
  t[3] = a[4];
  t[4] = a[5];
  t[5] = a[6];
  t[6] = a[9];
  t[7] = a[11];
  t[8] = a[12];
  t[9] = clamp(a[15] - 36, 0, 48);
  t[10] = a[19] <= 0 ? 0 : a[19] >= 100 ? 50 : clamp(a[19] - 35, 1, 49);
  t[11] = a[20];
  for (let i = 0; i < 4; i++) t[12 + i] = a[22 + i];
  for (let i = 0; i < 7; i++) t[16 + i] = a[28 + i];
  for (let i = 0; i < 5; i++) t[23 + i] = a[37 + i];
  for (let i = 0; i < 5; i++) t[28 + i] = a[43 + i];
  t[33] = ((a[7] & 3) << 2) | (a[2] & 3);
  t[34] = ((a[10] & 3) << 2) | ((a[13] & 1) << 1) | (a[8] & 1);
  t[35] = ((a[18] & 3) << 2) | (a[14] & 3);
  t[36] = ((a[42] & 1) << 3) | ((a[36] & 1) << 2) | ((a[27] & 1) << 1) | (a[26] & 1);
  t[37] = ((a[21] & 3) << 2) | (a[16] & 3);
  t[38] = ((a[35] & 1) << 2) | (a[17] & 3);
  return t;
}

function settings(s: Uint8Array, out: Uint8Array, at: number): void {
  out[at] = s[5] & 7;
  out[at + 1] = s[7] & 3;
  out[at + 2] = ((s[11] & 3) << 2) | (s[10] & 3);
  out[at + 3] = ((s[4] & 7) << 1) | (s[13] & 1);
  out[at + 4] = s[6];
  out[at + 5] = s[8];
  out[at + 6] = s[9];
  out[at + 7] = s[12];
  out[at + 8] = s[14];
}

/** A patch record from the 15 values of the upper and of the lower patch APR. */
export function aprPatchRecord(u: Uint8Array, l: Uint8Array): Uint8Array {
  if (u.length !== kAprPatchValues || l.length !== kAprPatchValues) {
    throw new Error(`patch APR length upper=${u.length} lower=${l.length} (want ${kAprPatchValues})`);
  }
  const p = new Uint8Array(kPatchBytes);
  p[0] = u[0] & 3;
  p[1] = u[1];
  p[2] = u[2];
  p[3] = u[3] & 0x3f;
  settings(u, p, 4);
  p[13] = l[3] & 0x3f;
  settings(l, p, 14);
  return p;
}
