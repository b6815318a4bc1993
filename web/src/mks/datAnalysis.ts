// What a reading of a dump holds: the accepted DAT frames (unit and data) and the counts that explain
// a dump without them. Frames with a wrong checksum are used (and counted).

import type { Message } from './dumpReaders';

export const kRolandId = 0x41;
export const kDatOpcode = 0x42;
export const kSetBytes = 62;

export interface DatFrame {
  unit: number;
  data: Uint8Array;
}

export interface DatStats {
  sysexMessages: number;
  rolandDatFrames: number;
  acceptedDatFrames: number;
  rejectedBadLength: number;
  checksumMismatches: number;
  foreignManufacturerIds: string[];
  rolandOtherOpcodes: number[];
  datFormatTypes: number[];
}

export const hexByte = (b: number) => b.toString(16).toUpperCase().padStart(2, '0');

/** The message without its F0 and a trailing F7. */
export function bodyOf(message: Message): Uint8Array {
  const end = message.at(-1) === 0xf7 ? message.length - 1 : message.length;
  return message.subarray(message[0] === 0xf0 ? 1 : 0, end);
}

/** Where "41 xx" stands among the first five positions of a body, or -1. */
export function rolandAt(body: Uint8Array, opcode: number): number {
  for (let i = 0; i < 5 && i + 1 < body.length; i++) if (body[i] === kRolandId && body[i + 1] === opcode) return i;
  return -1;
}

export function analyseDat(messages: readonly Message[]): { frames: DatFrame[]; stats: DatStats } {
  const stats: DatStats = {
    sysexMessages: 0,
    rolandDatFrames: 0,
    acceptedDatFrames: 0,
    rejectedBadLength: 0,
    checksumMismatches: 0,
    foreignManufacturerIds: [],
    rolandOtherOpcodes: [],
    datFormatTypes: [],
  };
  const frames: DatFrame[] = [];
  const noteOnce = <T>(list: T[], v: T) => {
    if (!list.includes(v)) list.push(v);
  };
  for (const message of messages) {
    stats.sysexMessages++;
    const body = bodyOf(message);
    const at = rolandAt(body, kDatOpcode);
    if (at < 0) {
      if (body[0] === kRolandId && body.length > 1) stats.rolandOtherOpcodes.push(body[1]);
      else if (body.length > 0 && body[0] < 0x80) {
        const id = body[0] === 0 ? [0, body[1] ?? 0, body[2] ?? 0] : [body[0]];
        noteOnce(stats.foreignManufacturerIds, id.map(hexByte).join(' '));
      }
      continue;
    }
    stats.rolandDatFrames++;
    const frame = body.subarray(at);
    const n = frame.length - 5;
    if (n <= 0 || n % kSetBytes !== 0) {
      stats.rejectedBadLength++;
      continue;
    }
    noteOnce(stats.datFormatTypes, frame[3]);
    const data = frame.subarray(4, 4 + n);
    const sum = data.reduce((a, b) => a + b, 0) + frame[4 + n];
    if (sum % 128 !== 0) stats.checksumMismatches++;
    stats.acceptedDatFrames++;
    frames.push({ unit: frame[2] & 0x0f, data: Uint8Array.from(data) });
  }
  return { frames, stats };
}
