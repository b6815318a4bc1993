// Reading an MKS-80 dump in any of its container forms into SysEx messages (each from F0 to F7):
// raw SysEx bytes, hex text, and Standard MIDI Files (running status, SysEx continued over F0/F7
// packets, realtime bytes removed). Nothing here allocates by a length the input claims: a chunk or a
// variable-length quantity longer than what remains is a read error.

import { Buffer } from 'buffer';

export const kSysExStart = 0xf0;
export const kSysExEnd = 0xf7;
/** Realtime bytes (timing clock, active sensing, ...) may sit anywhere inside a SysEx message. */
const isRealtime = (b: number) => b >= 0xf8;

export type Message = Uint8Array;

/** SysEx messages in the bytes: from each F0 to the next F7; an F0 before the F7 starts over there. */
export function rawScan(bytes: Uint8Array): Message[] {
  const out: Message[] = [];
  let current: number[] | null = null;
  for (const b of bytes) {
    if (b === kSysExStart) current = [b];
    else if (current) {
      if (isRealtime(b)) continue;
      current.push(b);
      if (b === kSysExEnd) {
        out.push(Uint8Array.from(current));
        current = null;
      }
    }
  }
  return out;
}

const kHexLine = /^[0-9A-Fa-f]*$/;

/** Hex text, one message a line ("F0 41 ... F7", blanks allowed, a trailing "ZZ" ignored). */
export function hexText(bytes: Uint8Array): Message[] {
  const text = Buffer.from(bytes).toString('utf8');
  const joined: number[] = [];
  for (const raw of text.split(/\r?\n|\r/)) {
    const line = raw.trim().replace(/zz$/i, '').replace(/\s+/g, '');
    if (line === '') continue;
    if (!kHexLine.test(line)) throw new Error(`Invalid hex line: "${raw.trim().slice(0, 32)}..."`);
    if (line.length % 2 !== 0) throw new Error(`Hex line has odd length: ${line.length}`);
    const first = parseInt(line.slice(0, 2), 16);
    if (first !== kSysExStart) throw new Error(`Expected F0 prefix, got 0x${first.toString(16).padStart(2, '0')}`);
    for (let i = 0; i < line.length; i += 2) joined.push(parseInt(line.slice(i, i + 2), 16));
  }
  return rawScan(Uint8Array.from(joined));
}

class Reader {
  constructor(
    readonly bytes: Uint8Array,
    readonly end = bytes.length,
    public at = 0,
  ) {}
  get left(): number {
    return this.end - this.at;
  }
  byte(): number {
    if (this.at >= this.end) throw new Error('Unexpected end of MIDI file');
    return this.bytes[this.at++];
  }
  take(n: number): Uint8Array {
    if (n > this.left) throw new Error('MIDI file chunk runs past its end');
    const out = this.bytes.subarray(this.at, this.at + n);
    this.at += n;
    return out;
  }
  text4(): string {
    return String.fromCharCode(...this.take(4));
  }
  u32(): number {
    const b = this.take(4);
    return ((b[0] << 24) >>> 0) + (b[1] << 16) + (b[2] << 8) + b[3];
  }
  u16(): number {
    const b = this.take(2);
    return (b[0] << 8) + b[1];
  }
  /** A variable-length quantity (at most four bytes). */
  vlq(): number {
    let v = 0;
    for (let i = 0; i < 4; i++) {
      const b = this.byte();
      v = v * 128 + (b & 0x7f);
      if ((b & 0x80) === 0) return v;
    }
    throw new Error('MIDI file length field too long');
  }
}

const kDataBytes: Record<number, number> = { 0x80: 2, 0x90: 2, 0xa0: 2, 0xb0: 2, 0xe0: 2, 0xc0: 1, 0xd0: 1 };

function readTrack(r: Reader, out: Message[]): void {
  let running = 0;
  let open: number[] | null = null;
  const sysexData = (data: Uint8Array) => [...data].filter((b) => !isRealtime(b));
  while (r.left > 0) {
    r.vlq(); // delta time
    let status = r.byte();
    if (status < 0x80) {
      if (running === 0) throw new Error('MIDI file data byte without a status');
      r.at--; // the byte is the first data byte of a running-status message
      status = running;
      r.take(kDataBytes[status & 0xf0] ?? 0);
      continue;
    }
    if (status === 0xff) {
      running = 0;
      r.byte(); // meta type
      r.take(r.vlq());
    } else if (status === kSysExStart) {
      running = 0;
      const data = sysexData(r.take(r.vlq()));
      if (data.at(-1) === kSysExEnd) out.push(Uint8Array.from([kSysExStart, ...data]));
      else open = [kSysExStart, ...data];
    } else if (status === kSysExEnd) {
      running = 0;
      const data = sysexData(r.take(r.vlq()));
      if (open) {
        open.push(...data);
        if (data.at(-1) === kSysExEnd) {
          out.push(Uint8Array.from(open));
          open = null;
        }
      } else if (data[0] === kSysExStart) {
        out.push(...rawScan(Uint8Array.from(data)));
      }
    } else if (status >= 0xf0) {
      running = 0; // other system messages carry nothing in a file
    } else {
      running = status;
      r.take(kDataBytes[status & 0xf0] ?? 0);
    }
  }
}

/** The SysEx messages of a Standard MIDI File; throws with a reason when the file is not one. */
export function readSmf(bytes: Uint8Array): Message[] {
  const r = new Reader(bytes);
  const id = r.text4();
  if (id !== 'MThd') throw new Error(`Expected MThd, got "${id}"`);
  const headerLength = r.u32();
  if (headerLength < 6) throw new Error(`MThd length too small: ${headerLength}`);
  r.u16(); // format
  const tracks = r.u16();
  r.u16(); // division
  r.take(headerLength - 6);
  const out: Message[] = [];
  for (let t = 0; t < tracks && r.left > 0; t++) {
    const chunk = r.text4();
    if (chunk !== 'MTrk') throw new Error(`Expected MTrk, got "${chunk}"`);
    const length = r.u32();
    if (length > r.left) throw new Error('MIDI file chunk runs past its end');
    readTrack(new Reader(bytes, r.at + length, r.at), out);
    r.at += length;
  }
  return out;
}

export interface Candidate {
  form: 'smf' | 'raw' | 'hex';
  messages: Message[];
}

const startsWithMThd = (b: Uint8Array) =>
  b.length >= 4 && b[0] === 0x4d && b[1] === 0x54 && b[2] === 0x68 && b[3] === 0x64;

/** Every reading of the bytes that may hold the dump, in the order they are tried. */
export function readCandidates(bytes: Uint8Array): Candidate[] {
  const out: Candidate[] = [];
  if (startsWithMThd(bytes)) {
    try {
      out.push({ form: 'smf', messages: readSmf(bytes) });
    } catch {
      // not a usable MIDI file; the raw scan below may still find the messages
    }
    out.push({ form: 'raw', messages: rawScan(bytes) });
    return out;
  }
  const raw = rawScan(bytes);
  if (raw.length > 0) return [{ form: 'raw', messages: raw }];
  try {
    return [{ form: 'hex', messages: hexText(bytes) }];
  } catch {
    return [{ form: 'hex', messages: [] }];
  }
}
