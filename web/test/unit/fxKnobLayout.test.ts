// Effect knobs: learn targets by shown position, and a hint for every knob.

import { describe, expect, it } from 'vitest';
import {
  fxHintKey,
  fxKnobLearnTarget,
  fxLearnTargetOffset,
  kFxKnobLayout,
  shownKnobs,
} from '../../src/params/fxKnobLayout';
import { kKeyHints } from '../../src/i18n/keyHints';

const vals = (mode = 0) => [mode, 0, 0, 0, 0, 0, 0, 0];

describe('effect knob learn targets', () => {
  // The plug-in moves the j-th shown knob for target 118 + 9s + j; slot 2 here, so the base is 136.
  it.each([
    // [type, slot values, knob's slot value, expected target or null]
    [8, vals(), 5, 136], // Compressor "Mode" is shown first
    [8, vals(), 6, 139], // Compressor "Knee" is shown fourth
    [8, vals(), 2, 140],
    [3, vals(), 5, 138], // Digital Chorus "Voices" is shown third
    [3, vals(), 2, 140],
    [4, vals(0), 1, 137], // Delay in Sync: the synced time is the second knob
    [4, vals(0), 2, null], // ... and the free time is not shown
    [4, vals(0), 3, 138], // "Stereo" is the third shown knob
    [4, vals(0), 7, 142], // "Mix" is the seventh
    [4, vals(1), 2, 137], // Delay in Free: the free time takes the second place
    [4, vals(0.49), 1, 137], // 0.49 still counts as Sync
    [4, vals(0.5), 2, 137], // 0.5 counts as Free
    [5, vals(), 7, 143],
    [0, vals(), 0, null],
  ])('type %i with %j: knob p%i learns as %s', (type, values, offset, target) => {
    expect(fxKnobLearnTarget(2, type, offset, values)).toBe(target);
  });

  it('maps every shown knob back from its target', () => {
    for (const row of kFxKnobLayout) {
      for (const mode of [0, 1]) {
        const values = vals(mode);
        for (const knob of shownKnobs(row.type, values)) {
          const target = fxKnobLearnTarget(4, row.type, knob.offset, values)!;
          expect(fxLearnTargetOffset(target, row.type, values)).toBe(knob.offset);
        }
      }
    }
    expect(fxLearnTargetOffset(117, 5, vals())).toBeNull(); // the type selector is no knob
    expect(fxLearnTargetOffset(118 + 7, 9, vals())).toBeNull(); // Distortion shows only four knobs
  });

  it('has a hint for every knob and no hint without a knob', () => {
    const keys = kFxKnobLayout.flatMap((row) => row.knobs.map((k) => fxHintKey(row.effect, k.name)));
    expect(new Set(keys).size).toBe(keys.length);
    const hinted = Object.keys(kKeyHints).filter((k) => k.startsWith('fx.'));
    expect(hinted.sort()).toEqual([...keys].sort());
  });
});
