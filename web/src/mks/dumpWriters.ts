// Writing MKS-80 data: DAT messages of 248 data bytes, the page's Standard MIDI File of them, the
// current patch as one DAT, a 64-set bank, and a file's dump framed again for sending.

import { Buffer } from 'buffer';
import { analyseDat, kSetBytes } from './datAnalysis';
import { readCandidates } from './dumpReaders';
import { encodePatch } from './patchRecord';
import { encodeTone } from './toneRecord';
import { lowerIndexOf, ParamId as P } from '../params/ParamId';

export const kDatDataBytes = 248;
const kHeader = [0x41, 0x42];
const kFormatType = 0x20;

/** One DAT message without its F0: 41 42 unit 20, 248 data bytes (padded with 00), checksum, F7. */
export function datMessage(unit: number, data: Uint8Array): Uint8Array {
  if (data.length > kDatDataBytes) throw new Error(`DAT data too long: ${data.length} > ${kDatDataBytes}`);
  const padded = new Uint8Array(kDatDataBytes);
  padded.set(data);
  const sum = padded.reduce((a, b) => a + b, 0);
  return Uint8Array.from([...kHeader, unit & 0x0f, kFormatType, ...padded, (128 - (sum % 128)) % 128, 0xf7]);
}

export const datChecksum = (data: Uint8Array) => (128 - (data.reduce((a, b) => a + b, 0) % 128)) % 128;

function vlq(n: number): number[] {
  const out = [n & 0x7f];
  for (let v = n >>> 7; v > 0; v >>>= 7) out.unshift((v & 0x7f) | 0x80);
  return out;
}

const u32 = (n: number) => [(n >>> 24) & 0xff, (n >>> 16) & 0xff, (n >>> 8) & 0xff, n & 0xff];

/** Format 0, one track, 480 ticks per quarter note: each DAT at delta 0 as an F0 event, then the end of track. */
export function datSmf(messages: readonly Uint8Array[]): Uint8Array {
  const track: number[] = [];
  for (const m of messages) track.push(0x00, 0xf0, ...vlq(m.length), ...m);
  track.push(0x00, 0xff, 0x2f, 0x00);
  const header = [...Buffer.from('MThd'), ...u32(6), 0x00, 0x00, 0x00, 0x01, 0x01, 0xe0];
  return Uint8Array.from([...header, ...Buffer.from('MTrk'), ...u32(track.length), ...track]);
}

/** Cuts data into DAT messages of 248 bytes (the last one padded). */
export function datMessages(unit: number, data: Uint8Array): Uint8Array[] {
  const out: Uint8Array[] = [];
  for (let at = 0; at < data.length; at += kDatDataBytes)
    out.push(datMessage(unit, data.subarray(at, at + kDatDataBytes)));
  return out;
}

const toneValues = (values: Record<number, number>, side: 'upper' | 'lower') => {
  const out: Record<number, number> = {};
  for (let i = P.RevSelect; i <= P.EGReset; i++) out[i] = values[side === 'upper' ? i : lowerIndexOf(i)] ?? 0;
  return out;
};

/** The current sound as one DAT of unit 0: upper tone, patch, lower tone, patch (tones 0 and 1). */
export function currentPatchSmf(values: Record<number, number>): Uint8Array {
  const patch = encodePatch({ values, upperTone: 0, lowerTone: 1 });
  const data = Uint8Array.from([
    ...encodeTone(toneValues(values, 'upper')),
    ...patch,
    ...encodeTone(toneValues(values, 'lower')),
    ...patch,
  ]);
  return datSmf([datMessage(0, data)]);
}

/** 64 sets of (tone record, patch record) as the 16 DATs of a bank file, unit 0. */
export function bankSmf(sets: readonly { tone: Uint8Array; patch: Uint8Array }[]): Uint8Array {
  const data = Uint8Array.from(sets.flatMap((s) => [...s.tone, ...s.patch]));
  if (data.length % kSetBytes !== 0) throw new Error('bank sets must be 62 bytes each');
  return datSmf(datMessages(0, data));
}

export interface Reframed {
  /** The DATs, each with F0 in front, concatenated. */
  bytes: Uint8Array;
  datCount: number;
  /** Frames whose checksum did not match (they are rewritten with correct ones). */
  checksumMismatches: number;
  acceptedFrames: number;
}

/** A file's dump read and framed again for sending: the first frame's unit, all data in 248-byte DATs. */
export function reframeDump(bytes: Uint8Array): Reframed | null {
  for (const candidate of readCandidates(bytes)) {
    const { frames, stats } = analyseDat(candidate.messages);
    if (frames.length === 0) continue;
    const data = Uint8Array.from(frames.flatMap((f) => [...f.data]));
    const dats = datMessages(frames[0].unit, data);
    return {
      bytes: Uint8Array.from(dats.flatMap((m) => [0xf0, ...m])),
      datCount: dats.length,
      checksumMismatches: stats.checksumMismatches,
      acceptedFrames: stats.acceptedDatFrames,
    };
  }
  return null;
}
