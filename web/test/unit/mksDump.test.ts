// The MKS-80 dump code against the vectors shared with the C++ tests: records, checksums, the page's
// MIDI files, every container form of a dump, the C++ backup file, APR snapshots, and bounded fuzz.

import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { aprPatchRecord, aprToneRecord } from '../../src/mks/aprSnapshots';
import { analyseDat } from '../../src/mks/datAnalysis';
import { decodeDump, mksNumber, noPatchesMessage } from '../../src/mks/dumpDecoder';
import { hexText, readCandidates, readSmf } from '../../src/mks/dumpReaders';
import { bankSmf, datChecksum, datMessage, datMessages, datSmf, reframeDump } from '../../src/mks/dumpWriters';
import { buildPatchDocument, kToneKeys, readPatchDocument } from '../../src/mks/patchDocument';
import { decodePatch, encodePatch, kPatchBytes } from '../../src/mks/patchRecord';
import { decodeTone, encodeTone, kToneBytes } from '../../src/mks/toneRecord';
import { canonicalIndex, kToneParamNames, ParamId as P } from '../../src/params/ParamId';
import { kChoiceLabels } from '../../src/params/paramDisplay';

const vectors = (name: string) => JSON.parse(readFileSync(join(__dirname, '../../../tests/vectors', name), 'utf8'));
const dumps = vectors('mks80-dumps.json');
const messages = vectors('mks80-messages.json');
const fromHex = (hex: string) =>
  Uint8Array.from(
    hex
      .split(/\s+/)
      .filter(Boolean)
      .map((h) => parseInt(h, 16)),
  );
const toHex = (b: Uint8Array) => [...b].map((x) => x.toString(16).toUpperCase().padStart(2, '0')).join(' ');
const bank = dumps.dumps[0];
const bankBytes = fromHex(bank.hex);

describe('records and fields', () => {
  interface Field {
    what: string;
    record: 'tone' | 'patch';
    byte: number;
    value: number;
    expect: Record<string, number>;
  }
  it.each((dumps.fields as Field[]).map((f) => [f.what, f] as const))('%s', (_, f) => {
    const bytes = new Uint8Array(f.record === 'tone' ? kToneBytes : kPatchBytes);
    bytes[f.byte] = f.value;
    const values = f.record === 'tone' ? decodeTone(bytes) : decodePatch(bytes).values;
    for (const [name, v] of Object.entries(f.expect))
      expect(values[P[name as keyof typeof P]], name).toBeCloseTo(v as number, 12);
  });

  it('gives back every choice exactly and every continuous value within 0.005 when encoded and decoded', () => {
    const choices = new Set(Object.keys(kChoiceLabels).map(Number));
    for (let seed = 1; seed <= 20; seed++) {
      const values: Record<number, number> = {};
      for (let i = P.RevSelect; i <= P.EGReset; i++) {
        const labels = kChoiceLabels[i];
        const r = ((seed * 7919 + i * 104729) % 1000) / 999;
        values[i] = labels ? Math.round(r * (labels.length - 1)) / (labels.length - 1) : r;
      }
      // The unit has no second sawtooth: "Saw Down" is stored as "Saw Up", so the tables never return it.
      if (values[P.LFO1Wave] === 0.5) values[P.LFO1Wave] = 0.25;
      values[P.RevSelect] = 0;
      const back = decodeTone(encodeTone(values));
      for (let i = P.RevSelect; i <= P.EGReset; i++) {
        if (choices.has(i)) expect(back[i], kToneParamNames[i - 17]).toBe(values[i]);
        else expect(Math.abs(back[i] - values[i]), kToneParamNames[i - 17]).toBeLessThanOrEqual(0.005);
      }
      const patch = {
        values: {
          [P.KeyMode]: (seed % 4) / 3,
          [P.SplitPoint]: (seed * 3) / 87,
          [P.LowerAssignMode]: (seed % 5) / 4,
          [P.LFO2Mode]: seed % 2,
        },
        upperTone: seed,
        lowerTone: 63 - seed,
      };
      const decoded = decodePatch(encodePatch(patch));
      for (const [i, v] of Object.entries(patch.values)) expect(decoded.values[Number(i)]).toBeCloseTo(v, 12);
      expect([decoded.upperTone, decoded.lowerTone]).toEqual([seed, 63 - seed]);
    }
    expect(() => decodeTone(new Uint8Array(38))).toThrow('tone byte length 38 (want 39)');
    expect(() => decodePatch(new Uint8Array(24))).toThrow('patch byte length 24 (want 23)');
  });

  it('builds documents with exactly the patch keys and tone keys, and reads them back', () => {
    const doc = buildPatchDocument(
      { ...decodePatch(new Uint8Array(23)).values, [P.KeyMode]: 1 },
      decodeTone(new Uint8Array(39)),
      {},
    );
    expect(Object.keys(doc.patch.params)).toHaveLength(78);
    expect(Object.keys(doc.patch.toneA.params)).toHaveLength(49);
    expect(doc.patch.toneB.params).toEqual({});
    expect(kToneKeys).toHaveLength(kToneParamNames.length);
    expect(doc).toMatchObject({
      format: 'com.corvel9.patch',
      formatVersion: 1,
      kind: 'patch',
      createdWith: { name: 'Corvel-9', version: '1.0.23' },
    });
    expect(doc.patch.params['patch.lfo2SyncDiv']).toBeCloseTo(8 / 21, 12);
    const back = readPatchDocument(JSON.parse(JSON.stringify(doc)));
    expect(back.patch[P.KeyMode]).toBe(1);
    expect(back.toneA[P.VCO1Wave]).toBe(1);
    expect(back.toneB[P.VCO1Wave]).toBe(0); // missing values read as 0
    expect(readPatchDocument('nonsense').patch[P.KeyMode]).toBe(0);
  });
});

describe('writing', () => {
  it('frames DATs with their checksums and writes the one-DAT and bank files', () => {
    for (const c of dumps.datChecksums) expect(datChecksum(new Uint8Array(248).fill(c.fill))).toBe(c.checksum);
    const one = datSmf([datMessage(dumps.oneDatSmf.unit, new Uint8Array(0))]);
    expect(one).toHaveLength(284);
    expect(toHex(one)).toBe(dumps.oneDatSmf.hex);
    expect(datMessage(0, new Uint8Array(10))).toHaveLength(254);
    expect(() => datMessage(0, new Uint8Array(249))).toThrow('DAT data too long: 249 > 248');
    const sets = Array.from({ length: 64 }, () => ({ tone: new Uint8Array(39), patch: new Uint8Array(23) }));
    expect(bankSmf(sets)).toHaveLength(4154);
  });

  it('frames a file again for sending: the first unit kept, fresh checksums, the mismatches counted', () => {
    const one = datSmf([datMessage(3, new Uint8Array(248).fill(5))]);
    const r = reframeDump(one)!;
    expect(r).toMatchObject({ datCount: 1, checksumMismatches: 0 });
    expect(toHex(r.bytes)).toBe(toHex(Uint8Array.from([0xf0, ...datMessage(3, new Uint8Array(248).fill(5))])));
    const damaged = Uint8Array.from(bankBytes);
    damaged[5 + 10] ^= 1; // a data byte of the first DAT
    expect(reframeDump(damaged)).toMatchObject({ datCount: 16, checksumMismatches: 1, acceptedFrames: 16 });
    expect(reframeDump(new Uint8Array([1, 2, 3]))).toBeNull();
  });
});

/** The bank as a MIDI file with running status, SysEx split over F0/F7 packets and realtime bytes. */
function wrappedSmf(raw: Uint8Array): Uint8Array {
  const track: number[] = [0x00, 0x90, 60, 100, 0x00, 61, 100]; // a note-on, then one under running status
  const vlq = (n: number) => (n < 128 ? [n] : [0x80 | (n >> 7), n & 0x7f]);
  for (const m of readCandidates(raw)[0].messages) {
    const body = [...m.subarray(1)];
    const half = 100;
    const first = [...body.slice(0, half - 1), 0xf8, body[half - 1]]; // timing clock inside SysEx data
    const rest = body.slice(half);
    track.push(0x00, 0xf0, ...vlq(first.length), ...first, 0x00, 0xf7, ...vlq(rest.length), ...rest);
  }
  track.push(0x00, 0xb0, 7, 100, 0x00, 0xff, 0x2f, 0x00);
  const u32 = (n: number) => [(n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
  return Uint8Array.from([
    0x4d,
    0x54,
    0x68,
    0x64,
    ...u32(6),
    0,
    0,
    0,
    1,
    1,
    0xe0,
    0x4d,
    0x54,
    0x72,
    0x6b,
    ...u32(track.length),
    ...track,
  ]);
}

describe('reading dumps', () => {
  const datsOf = (bytes: Uint8Array) =>
    analyseDat(readCandidates(bytes).flatMap((c) => c.messages)).frames.map((f) => toHex(f.data));

  it('reads the raw bytes, a wrapped MIDI file, hex text with "ZZ" and the C++ backup file alike', () => {
    const raw = datsOf(bankBytes);
    expect(raw).toHaveLength(16);
    const smf = readSmf(wrappedSmf(bankBytes));
    expect(analyseDat(smf).frames.map((f) => toHex(f.data))).toEqual(raw);
    const hex = new TextEncoder().encode(
      readCandidates(bankBytes)[0]
        .messages.map((m, i) => toHex(m) + (i % 2 ? ' zz' : 'ZZ'))
        .join('\r\n') + '\n\n',
    );
    expect(readCandidates(hex)[0].form).toBe('hex');
    expect(datsOf(hex)).toEqual(raw);
    const backup = readSmf(fromHex(bank.backupSmfHex));
    expect(analyseDat(backup).frames.map((f) => toHex(f.data))).toEqual(raw);
  });

  it('decodes 64 sets: an empty set skipped, set 9 named "22"', () => {
    const { patches, stats } = decodeDump(bankBytes);
    expect(patches).toHaveLength(bank.patches);
    expect(patches[0].name).toBe(bank.firstName);
    expect(patches[8].name).toBe(bank.ninthName);
    expect(stats).toMatchObject({
      setsTotal: 64,
      setsEmpty: 1,
      setsInvalid: 0,
      acceptedDatFrames: 16,
      checksumMismatches: 0,
    });
    const params = patches[8].document.patch;
    expect(params.params['patch.splitPoint']).toBeCloseTo(bank.splitPoint, 12);
    expect(params.toneA.params['vcf.cutoff']).toBeCloseTo(bank.cutoff, 12);
    expect([0, 7, 8, 63].map(mksNumber)).toEqual(['11', '18', '21', '88']);
  });

  it.each([
    ['hex errors give an empty reading', 'F0 41 XX F7', 'sysexImportNoDat'],
    ['IPR messages only', messages.builders[0].hex, 'sysexImportIprOnly'],
    ['a foreign manufacturer', 'F0 43 10 4C 00 F7 F0 00 20 29 01 F7', 'sysexImportForeignManufacturer'],
    ['a DAT of the wrong length', 'F0 41 42 00 20 01 02 03 00 F7', 'sysexImportDatUnusable'],
  ])('explains a dump without patches: %s', (_, hex, key) => {
    const bytes = hex.startsWith('F0 41 XX') ? new TextEncoder().encode(hex) : fromHex(hex);
    const { patches, stats } = decodeDump(bytes);
    expect(patches).toEqual([]);
    expect(noPatchesMessage(stats).key).toBe(key);
    if (key === 'sysexImportForeignManufacturer') expect(noPatchesMessage(stats).ids).toBe('43, 00 20 29');
  });

  it.each([
    ['F0 GG F7', 'Invalid hex line: "F0 GG F7..."'],
    ['F0 41 4', 'Hex line has odd length: 5'],
    ['41 42 F7', 'Expected F0 prefix, got 0x41'],
  ])('refuses the hex line %j with its reason, and the reading is empty', (line, error) => {
    const text = new TextEncoder().encode(line);
    expect(() => hexText(text)).toThrow(error);
    expect(readCandidates(text)).toEqual([{ form: 'hex', messages: [] }]);
  });
});

describe('APR snapshots', () => {
  const apr = (level: number, group: number, values: number[]) => [
    0xf0,
    0x41,
    0x35,
    0x00,
    0x20,
    level,
    group,
    ...values,
    0xf7,
  ];
  const pgr = (program: number) => [0xf0, 0x41, 0x34, 0x00, 0x20, 0x30, 0x01, 0x00, program, 0x00, 0xf7];
  const tone = (v: number) => Array.from({ length: 48 }, (_, i) => (i * 7 + v) % 100);
  const patch = (v: number) => [0, 60, 50, v, 2, 3, 50, 1, 50, 50, 1, 1, 50, 0, 50];
  const snapshot = (program: number | null, v: number) => [
    ...(program === null ? [] : pgr(program)),
    ...apr(0x30, 1, patch(v)),
    ...apr(0x30, 2, patch(v)),
    ...apr(0x20, 1, tone(v)),
    ...apr(0x20, 2, tone(v + 1)),
  ];

  it('makes one patch of two identical snapshots, and numbers snapshots without a program', () => {
    const same = decodeDump(Uint8Array.from([...snapshot(9, 1), ...snapshot(9, 1)]));
    expect(same.patches.map((p) => p.name)).toEqual(['22']);
    expect(same.stats).toMatchObject({ pgrMessages: 2, aprMessages: 8, snapshotsDuplicate: 1 });
    const unnamed = decodeDump(Uint8Array.from([...snapshot(null, 1), ...snapshot(null, 2)]));
    expect(unnamed.patches.map((p) => p.name)).toEqual(['patch-1', 'patch-2']);
    const repeated = decodeDump(Uint8Array.from([...snapshot(0, 1), ...snapshot(0, 2)]));
    expect(repeated.patches.map((p) => p.name)).toEqual(['11', '11 (2)']);
    expect(noPatchesMessage(decodeDump(Uint8Array.from(apr(0x20, 1, tone(1)))).stats).key).toBe(
      'sysexImportAprUnusable',
    );
  });

  it('converts APR values as the C++ APR parser decodes them', () => {
    for (const v of messages.parsers.filter((p: { parser: string; ok: boolean }) => p.parser === 'apr' && p.ok)) {
      const body = fromHex(v.hex);
      const group = body[6];
      const values = body.subarray(7, body.length - 1);
      const decoded =
        body[5] === 0x20 ? decodeTone(aprToneRecord(values)) : decodePatch(aprPatchRecord(values, values)).values;
      for (const [index, want] of v.changes as [number, number][]) {
        const canonical = body[5] === 0x20 ? canonicalIndex(index) : group === 2 ? index : index;
        expect(decoded[canonical], `${v.name}: ${index}`).toBeCloseTo(want, 9);
      }
    }
    expect(() => aprToneRecord(new Uint8Array(47))).toThrow('tone APR length 47 (want 48)');
    expect(() => aprPatchRecord(new Uint8Array(15), new Uint8Array(14))).toThrow(
      'patch APR length upper=15 lower=14 (want 15)',
    );
  });
});

describe('fuzz', () => {
  // A fixed generator, so that a failure repeats.
  let state = 12345;
  const random = () => (state = (state * 1103515245 + 12345) % 2147483648) / 2147483648;
  const bytes = (n: number) => Uint8Array.from({ length: n }, () => Math.floor(random() * 256));

  // Bounded for CI; raise the count to run longer by hand.
  const kRuns = 200;
  it('never throws past the reader and never allocates by a claimed length', { timeout: 30000 }, () => {
    const smf = fromHex(bank.backupSmfHex);
    for (let i = 0; i < kRuns; i++) {
      const mutated = Uint8Array.from(smf);
      for (let k = 0; k < 1 + (i % 8); k++) mutated[Math.floor(random() * mutated.length)] = Math.floor(random() * 256);
      expect(() => readCandidates(mutated.subarray(0, Math.floor(random() * mutated.length)))).not.toThrow();
      expect(() => decodeDump(mutated)).not.toThrow();
      expect(() => decodeDump(bytes(1 + (i % 500)))).not.toThrow();
    }
    // Chunk lengths and a variable-length quantity of 2^28 on a short file are read errors.
    const huge = Uint8Array.from([0x4d, 0x54, 0x68, 0x64, 0x10, 0, 0, 0, 0, 0, 0, 1, 1, 0xe0]);
    expect(() => readSmf(huge)).toThrow();
    const track = Uint8Array.from([...smf.subarray(0, 22), 0x00, 0xf0, 0x81, 0x80, 0x80, 0x00, 0x41]);
    expect(() => readSmf(track)).toThrow();
    expect(readCandidates(track).map((c) => c.form)).toEqual(['raw']);
    expect(datMessages(0, new Uint8Array(496))).toHaveLength(2);
  });
});
