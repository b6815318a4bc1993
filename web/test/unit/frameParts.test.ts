import { describe, expect, it } from 'vitest';
import { isNewerVersion, versionTriple } from '../../src/header/updateCheck';
import { levelFraction, PeakHold } from '../../src/meter/meterDrawing';
import { noticeData } from '../../scripts/licenses.mjs';

describe('update check', () => {
  it.each([
    ['1.0.22', false],
    ['1.0.23', false],
    ['1.0.24', true],
    ['1.1.0', true],
    ['2.0.0', true],
    ['0.9.99', false],
    ['v1.1.0-beta', true],
    ['no numbers', false],
    ['1.1', false],
  ])('latest %s newer than 1.0.23: %s', (latest, newer) => {
    expect(isNewerVersion(latest, '1.0.23')).toBe(newer);
  });

  it('takes the first three-number group of a text', () => {
    expect(versionTriple('release 10.2.3 (build 4.5.6)')).toEqual([10, 2, 3]);
    expect(versionTriple('')).toEqual([0, 0, 0]);
  });
});

describe('meter', () => {
  it.each([
    [-40, 0],
    [-30, 0],
    [-15, 0.5],
    [0, 1],
    [3, 1],
    [Number.NaN, 0],
  ])('a level of %s dB fills %s of the bar', (db, fraction) => {
    expect(levelFraction(db)).toBeCloseTo(fraction, 9);
  });

  it('holds a peak for 2 s unless a higher level arrives', () => {
    const hold = new PeakHold();
    expect(hold.update(-3, 0)).toBe(-3);
    expect(hold.update(-10, 1000)).toBe(-3);
    expect(hold.update(-12, 1999)).toBe(-3);
    expect(hold.update(-12, 2000)).toBe(-12);
    expect(hold.update(-1, 2100)).toBe(-1);
  });
});

describe('notice data', () => {
  it('lists the native libraries and the page packages, each text once, under about 200 KB', () => {
    const data = noticeData();
    expect(data.sdks.map((l) => l.name)).toContain('VST 3 SDK');
    expect(data.backend.map((l) => l.name)).toEqual(expect.arrayContaining(['RtAudio', 'RtMidi', 'GTK 3']));
    const names = data.frontend.map((p) => p.name);
    expect(names).toEqual(expect.arrayContaining(['react', 'react-dom', '@mui/material', 'zustand', 'buffer']));
    expect(names).not.toContain('vite');
    for (const entry of [...data.sdks, ...data.backend]) expect(data.texts[entry.text]).toBeTruthy();
    expect(new Set(data.texts).size).toBe(data.texts.length);
    expect(JSON.stringify(data).length).toBeLessThan(220_000);
  });
});
