// The effect chain: knob mappings and readouts with their inverses, typed entry, type choice,
// reordering, and the chain clipboard text.

import { describe, expect, it } from 'vitest';
import {
  chainClipText,
  parseChainClip,
  pasteWrites,
  readSlot,
  reorderWrites,
  selectionAfterMove,
  typeChoiceWrites,
} from '../../src/fx/chainModel';
import { typeMenuLayout } from '../../src/fx/SlotTile';
import { kFxKnobLayout, kFxMenuOrder, layoutOf, type FxKnob } from '../../src/params/fxKnobLayout';
import { fxNormalized, fxReadout, fxShown, fxUnitHint, parseFxEntry } from '../../src/params/fxMapping';
import { slotBypassIndex, slotTypeIndex, slotValueIndex } from '../../src/params/ParamId';

const knob = (type: number, label: string, offset?: number) =>
  layoutOf(type).knobs.find((k) => k.label === label && (offset === undefined || k.offset === offset)) as FxKnob;

describe('effect knob mappings', () => {
  it.each([
    [4, 'Tone', 0.7738, '8003', 'Hz'], // log
    [10, 'Decay', 0.6266, '2.7', 's'],
    [8, 'Ratio', 0.397, '4.0', ':1'], // square
    [7, 'Mid / Freq', 0.5, '1000', 'Hz'],
    [7, 'Low / Gain', 0.25, '-18.0', 'dB'], // centre 0: the lower half runs -36..0
    [7, 'Low / Gain', 0.75, '6.0', 'dB'], // ... the upper half 0..12
    [1, 'Width', 0.5, '100', '%'],
    [4, 'Mode', 0.49, 'Sync', ''], // a choice
    [4, 'Mode', 0.5, 'Free', ''],
    [5, 'Sharp', 1, '4.00', ''], // no unit
  ])('type %i %s at %f reads %s %s', (type, label, x, text, unit) => {
    expect(fxReadout(knob(type, label), x)).toEqual({ text, unit });
  });

  it('maps every ranged knob back to itself, and typed values through the inverse', () => {
    for (const row of kFxKnobLayout)
      for (const k of row.knobs.filter((k) => k.range))
        for (const x of [0, 0.1, 0.25, 0.5, 0.77, 1]) {
          expect(fxNormalized(k.range!, fxShown(k.range!, x)), `${row.title} ${k.label} ${x}`).toBeCloseTo(x, 9);
        }
    const tone = knob(4, 'Tone');
    expect(parseFxEntry(tone, '1.2k')).toBeCloseTo(fxNormalized(tone.range!, 1200), 12);
    expect(fxReadout(tone, parseFxEntry(tone, '1200') as number).text).toBe('1200');
    expect(parseFxEntry(tone, '99999')).toBe(1); // clamped
    expect(parseFxEntry(tone, '12abc')).toBe('invalid');
    expect(parseFxEntry(tone, ' ')).toBe('empty');
    expect(parseFxEntry(knob(4, 'Mode'), '1')).toBe('invalid'); // a choice takes no typed value
    expect([fxUnitHint(tone), fxUnitHint(knob(5, 'Sharp'))]).toEqual(['Hz', '0.5-4']);
  });

  it('lists the menu in its order with every type once', () => {
    expect(kFxMenuOrder.map((t) => layoutOf(t).title)).toEqual([
      'Off',
      'Synth Chorus',
      'Studio Chorus',
      'Pitch Chorus',
      'Digital Chorus',
      'Delay',
      'Phaser',
      'Flanger',
      'EQ',
      'Compressor',
      'Distortion',
      'Reverb',
      'Arpeggiator',
    ]);
    expect(layoutOf(14).title).toBe('Off');
    expect(typeMenuLayout(700, 760)).toEqual({ top: 760 - 13 * 22 - 8, rows: 13 }); // moved up to fit
    expect(typeMenuLayout(100, 760)).toEqual({ top: 100, rows: 13 });
    // The effect-only window (200 px): two columns of seven, inside the window without scrolling.
    const fx = typeMenuLayout(60, 200);
    expect(fx.rows).toBe(7);
    expect(fx.top + fx.rows * 22 + 8).toBeLessThanOrEqual(200);
  });
});

describe('chain edits', () => {
  it('chooses Delay: the type as 4/15, then its defaults', () => {
    expect(typeChoiceWrites(0, 4)).toEqual([
      [117, 4 / 15],
      [118, 0],
      [119, 0.5455],
      [120, 0.7707],
      [121, 0],
      [122, 0.4],
      [123, 0.7738],
      [124, 0.5],
      [125, 0.3],
    ]);
    expect(typeChoiceWrites(1, 10)[0]).toEqual([126, 10 / 15]);
  });

  it('moves slot 1 onto slot 4: slots 2 to 4 move one place forward', () => {
    const values: Record<number, number> = {};
    for (let s = 0; s < 5; s++) {
      values[slotTypeIndex(s)] = (s + 1) / 15;
      values[slotBypassIndex(s)] = s === 0 ? 1 : 0;
      for (let k = 0; k < 8; k++) values[slotValueIndex(s, k)] = (s * 8 + k) / 100;
    }
    const writes = new Map(reorderWrites(values, 0, 3));
    expect([...writes.keys()].every((i) => i < slotTypeIndex(4) || (i >= 163 && i < 167))).toBe(true);
    expect(writes.get(slotTypeIndex(0))).toBeCloseTo(2 / 15, 12);
    expect(writes.get(slotTypeIndex(2))).toBeCloseTo(4 / 15, 12);
    expect(writes.get(slotTypeIndex(3))).toBeCloseTo(1 / 15, 12);
    expect(writes.get(slotValueIndex(3, 7))).toBe(0.07);
    expect(writes.get(slotBypassIndex(3))).toBe(1);
    expect(writes.get(slotBypassIndex(0))).toBe(0);
    expect(writes.has(slotTypeIndex(4))).toBe(false);
    // The selection follows its slot.
    expect([0, 1, 2, 3, 4].map((sel) => selectionAfterMove(sel, 0, 3))).toEqual([3, 0, 1, 2, 4]);
    expect([0, 1, 2, 3, 4].map((sel) => selectionAfterMove(sel, 3, 1))).toEqual([0, 2, 3, 1, 4]);
  });

  it('copies the chain as text and pastes it back', () => {
    const values = { [slotTypeIndex(2)]: 10 / 15, [slotValueIndex(2, 7)]: 0.15, [slotBypassIndex(2)]: 1 };
    const text = chainClipText(values);
    expect(JSON.parse(text).slots[2]).toEqual({
      type: 10,
      bypass: true,
      params: [0, 0, 0, 0, 0, 0, 0, 0.15],
    });
    expect(text.split('\n')[1]).toBe('  "format": "corvel9-effect-chain",');
    const writes = pasteWrites(parseChainClip(text)!);
    expect(writes).toHaveLength(5 * 10);
    expect(readSlot(2, Object.fromEntries(writes)).type).toBe(10);
  });

  it.each([
    [
      'three slots change slots 1 to 3 only',
      {
        slots: [
          { type: 1, params: [] },
          { type: 2, params: [] },
          { type: 3, params: [] },
        ],
      },
      30,
    ],
    ['type 20 pastes 15, shown as Off; short params count as 0', { slots: [{ type: 20, params: [0.5, 'x'] }] }, 10],
  ])('pastes: %s', (_, body, count) => {
    const slots = parseChainClip(JSON.stringify({ format: 'corvel9-effect-chain', version: 1, ...body }))!;
    const writes = pasteWrites(slots);
    expect(writes).toHaveLength(count);
    expect(slots.every((s) => s.params.length === 8)).toBe(true);
    if (count === 10) {
      expect(slots[0]).toEqual({ type: 15, bypass: false, params: [0.5, 0, 0, 0, 0, 0, 0, 0] });
      expect(layoutOf(slots[0].type).title).toBe('Off');
    }
  });

  it.each([
    ['a wrong format', { format: 'corvel9-module', slots: [{ type: 1, params: [] }] }],
    ['no slot', { format: 'corvel9-effect-chain', slots: [] }],
    ['params that are no list', { format: 'corvel9-effect-chain', slots: [{ type: 1, params: {} }] }],
    ['a type that is no number', { format: 'corvel9-effect-chain', slots: [{ type: '1', params: [] }] }],
  ])('refuses %s', (_, doc) => {
    expect(parseChainClip(JSON.stringify(doc))).toBeNull();
  });
});
