// The page's effect layout table: for each effect type the knobs it shows, in order, with the slot
// value each edits (p0..p7), its label, its choices or its range (unit, curve, decimals, centre), the
// default written when the type is chosen, when it is shown, and its hint key "fx.<effect>.<name>".
// The offsets and visibility rules are checked against the plug-in's own layout dump.

import { slotValueIndex } from './ParamId';

export interface VisibleWhen {
  paramOffset: number;
  enumIdx: number;
  enumCount: number;
}

export interface FxRange {
  min: number;
  max: number;
  unit?: string;
  curve?: 'log' | 'cube' | 'square';
  decimals: number;
  /** A bipolar knob: the value at the middle of its travel. */
  centre?: number;
}

export interface FxKnob {
  /** The slot value (0..7) the knob edits. */
  offset: number;
  /** Last part of the knob's hint key "fx.<effect>.<name>". */
  name: string;
  /** Shown on the panel; " / " starts a second line. */
  label: string;
  options?: readonly string[];
  range?: FxRange;
  /** Normalized value written when the type is chosen. */
  default: number;
  visibleWhen?: VisibleWhen;
}

export interface FxLayoutRow {
  type: number;
  /** The type's name in the menu and on its tile. */
  title: string;
  /** First part of the hint keys; empty for Off. */
  effect: string;
  knobs: FxKnob[];
}

const opts = (offset: number, name: string, label: string, options: readonly string[], def: number): FxKnob => ({
  offset,
  name,
  label,
  options,
  default: def,
});
const num = (offset: number, name: string, label: string, range: FxRange, def: number): FxKnob => ({
  offset,
  name,
  label,
  range,
  default: def,
});
const pct = (max: number, extra: Partial<FxRange> = {}): FxRange => ({ min: 0, max, unit: '%', decimals: 0, ...extra });
const width = (offset: number) => num(offset, 'width', 'Width', pct(200, { centre: 100 }), 0.5);
const mix = (offset: number, def: number) => num(offset, 'mix', 'Mix', pct(100), def);
const feedback = (offset: number, max: number, def: number) => num(offset, 'feedback', 'Feedback', pct(max), def);
const rate = (offset: number, max: number, def: number) =>
  num(offset, 'rate', 'Rate', { min: 0.05, max, unit: 'Hz', curve: 'log', decimals: 2 }, def);
const kNoteValues = ['1/64', '1/32', '1/16T', '1/16', '1/8T', '1/16.', '1/8', '1/4T', '1/8.', '1/4', '1/4.', '1/2'];
const stereo = (offset: number, def: number) => opts(offset, 'stereo', 'Stereo', ['Mono', 'Stereo'], def);
const gain = (offset: number, name: string, label: string) =>
  num(offset, name, label, { min: -36, max: 12, unit: 'dB', decimals: 1, centre: 0 }, 0.5);
const freq = (offset: number, name: string, label: string, min: number, max: number, def: number) =>
  num(offset, name, label, { min, max, unit: 'Hz', curve: 'log', decimals: 0 }, def);
const delayMode = (enumIdx: number): VisibleWhen => ({ paramOffset: 0, enumIdx, enumCount: 2 });

/** Indexed by effect type 0..12. */
export const kFxKnobLayout: readonly FxLayoutRow[] = [
  { type: 0, title: 'Off', effect: '', knobs: [] },
  {
    type: 1,
    title: 'Synth Chorus',
    effect: 'synthChorus',
    knobs: [
      opts(0, 'model', 'Model', ['60', '106'], 0),
      opts(1, 'mode', 'Mode', ['I', 'II', 'I+II'], 0),
      width(2),
      num(3, 'amount', 'Amount', pct(100), 1),
    ],
  },
  {
    type: 2,
    title: 'Studio Chorus',
    effect: 'studioChorus',
    knobs: [opts(0, 'mode', 'Mode', ['1', '2', '3', '4'], 0.3333), width(1)],
  },
  {
    type: 3,
    title: 'Digital Chorus',
    effect: 'digitalChorus',
    knobs: [
      rate(0, 6, 0.7132),
      num(1, 'depth', 'Depth', pct(100), 0.05),
      opts(5, 'voices', 'Voices', ['1', '2', '3', '4'], 0.3333),
      num(6, 'detune', 'Detune', pct(100), 0.3),
      width(2),
      feedback(3, 100, 0.5),
      mix(4, 0.5),
    ],
  },
  {
    type: 4,
    title: 'Delay',
    effect: 'delay',
    knobs: [
      opts(0, 'mode', 'Mode', ['Sync', 'Free'], 0),
      { ...opts(1, 'syncTime', 'Time', kNoteValues, 0.5455), visibleWhen: delayMode(0) },
      {
        ...num(2, 'freeTime', 'Time', { min: 1, max: 2000, unit: 'ms', curve: 'log', decimals: 0 }, 0.7707),
        visibleWhen: delayMode(1),
      },
      opts(3, 'stereo', 'Stereo', ['Mono', 'Ping-Pong'], 0),
      feedback(4, 95, 0.4),
      freq(5, 'tone', 'Tone', 500, 18000, 0.7738),
      width(6),
      mix(7, 0.3),
    ],
  },
  {
    type: 5,
    title: 'Phaser',
    effect: 'phaser',
    knobs: [
      rate(0, 10, 0.1803),
      num(1, 'depth', 'Depth', pct(100), 0.85),
      feedback(2, 97, 0.7216),
      opts(3, 'stages', 'Stages', ['4', '6', '8', '12'], 0.6667),
      freq(4, 'center', 'Center', 200, 4000, 0.5981),
      stereo(5, 1),
      mix(6, 1),
      num(7, 'sharp', 'Sharp', { min: 0.5, max: 4, curve: 'log', decimals: 2 }, 0.4),
    ],
  },
  {
    type: 6,
    title: 'Flanger',
    effect: 'flanger',
    knobs: [
      rate(0, 8, 0.3531),
      num(1, 'depth', 'Depth', pct(100), 0.6),
      feedback(2, 97, 0.8247),
      num(3, 'manual', 'Manual', { min: 0.5, max: 12, unit: 'ms', curve: 'log', decimals: 2 }, 0.4362),
      stereo(4, 1),
      mix(5, 1),
      opts(6, 'color', 'Color', ['Normal', 'Inv'], 0),
      opts(7, 'tzf', 'TZF', ['Off', 'On'], 0),
    ],
  },
  {
    type: 7,
    title: 'EQ',
    effect: 'eq',
    knobs: [
      gain(0, 'lowGain', 'Low / Gain'),
      freq(1, 'lowFreq', 'Low / Freq', 50, 500, 0.602),
      gain(2, 'midGain', 'Mid / Gain'),
      freq(3, 'midFreq', 'Mid / Freq', 200, 5000, 0.5),
      gain(4, 'highGain', 'High / Gain'),
      freq(5, 'highFreq', 'High / Freq', 2000, 12000, 0.5114),
    ],
  },
  {
    type: 8,
    title: 'Compressor',
    effect: 'compressor',
    knobs: [
      opts(5, 'mode', 'Mode', ['Clean', 'Opto', 'FET', 'Vari-Mu'], 0),
      num(0, 'thresh', 'Thresh', { min: -60, max: 0, unit: 'dB', decimals: 1 }, 0.8),
      num(1, 'ratio', 'Ratio', { min: 1, max: 20, unit: ':1', curve: 'square', decimals: 1 }, 0.397),
      num(6, 'knee', 'Knee', { min: 0, max: 24, unit: 'dB', decimals: 0 }, 0.25),
      num(2, 'attack', 'Attack', { min: 0.1, max: 200, unit: 'ms', curve: 'log', decimals: 1 }, 0.6062),
      num(3, 'release', 'Release', { min: 5, max: 1000, unit: 'ms', curve: 'log', decimals: 0 }, 0.5654),
      mix(4, 1),
    ],
  },
  {
    type: 9,
    title: 'Distortion',
    effect: 'distortion',
    knobs: [
      opts(0, 'algo', 'Algo', ['Clip', 'Overdrive', 'Waveshaper', 'Tube', 'Tape'], 0.25),
      num(1, 'drive', 'Drive', { min: 0, max: 36, unit: 'dB', decimals: 1 }, 0.1667),
      num(2, 'output', 'Output', { min: -24, max: 12, unit: 'dB', decimals: 1, centre: 0 }, 0.5),
      mix(3, 1),
    ],
  },
  {
    type: 10,
    title: 'Reverb',
    effect: 'reverb',
    knobs: [
      opts(0, 'mode', 'Mode', ['Hall', 'Plate', 'Room'], 0.5),
      num(1, 'preDelay', 'Pre- / Delay', { min: 0, max: 200, unit: 'ms', decimals: 0 }, 0.175),
      num(2, 'decay', 'Decay', { min: 0.3, max: 10, unit: 's', curve: 'log', decimals: 1 }, 0.6266),
      num(3, 'damping', 'Damping', pct(100), 0.35),
      num(4, 'diffusion', 'Diffusion', pct(100), 0.5),
      num(5, 'tone', 'Tone', pct(100), 0.5),
      width(6),
      mix(7, 0.15),
    ],
  },
  {
    type: 11,
    title: 'Pitch Chorus',
    effect: 'pitchChorus',
    knobs: [
      num(0, 'pitchA', 'Pitch A', { min: -50, max: 50, unit: 'cent', decimals: 1, centre: 0 }, 0.59),
      num(1, 'pitchB', 'Pitch B', { min: -50, max: 50, unit: 'cent', decimals: 1, centre: 0 }, 0.41),
      num(2, 'delayA', 'Delay A', { min: 0, max: 500, unit: 'ms', decimals: 1 }, 0),
      num(3, 'delayB', 'Delay B', { min: 0, max: 500, unit: 'ms', decimals: 1 }, 0.05),
      num(4, 'modDepth', 'Mod Depth', pct(100), 0.1),
      num(5, 'modRate', 'Mod Rate', { min: 0.05, max: 6, unit: 'Hz', curve: 'log', decimals: 2 }, 0.481),
      feedback(6, 100, 0),
      mix(7, 0.5),
    ],
  },
  {
    type: 12,
    title: 'Arpeggiator',
    effect: 'arp',
    knobs: [
      opts(0, 'mode', 'Mode', ['Up', 'Down', 'Up-Down', 'Random', 'Played', 'Chord'], 0),
      opts(1, 'range', 'Range', ['1 Oct', '2 Oct', '3 Oct', '4 Oct'], 0),
      opts(2, 'rate', 'Rate', kNoteValues, 0.2727),
      num(3, 'gate', 'Gate', pct(100, { min: 5 }), 0.4737),
      num(4, 'swing', 'Swing', pct(75, { min: 50 }), 0),
      opts(5, 'hold', 'Hold', ['Off', 'On'], 0),
    ],
  },
];

/** The type menu's order: Off, the three choruses with the pitch chorus, then the rest, the arpeggiator last. */
export const kFxMenuOrder: readonly number[] = [0, 1, 2, 11, 3, 4, 5, 6, 7, 8, 9, 10, 12];

/** A type without a row (13..15) shows as Off. */
export function layoutOf(type: number): FxLayoutRow {
  return kFxKnobLayout[type] ?? kFxKnobLayout[0];
}

export function fxHintKey(effect: string, knob: string): string {
  return `fx.${effect}.${knob}`;
}

/** Rounds half away from zero, as the plug-in reads an enumeration. */
function roundHalfAway(v: number): number {
  return Math.sign(v) * Math.round(Math.abs(v));
}

export function isKnobShown(knob: FxKnob, slotValues: readonly number[]): boolean {
  const w = knob.visibleWhen;
  if (!w || w.paramOffset < 0 || w.enumCount < 2) return true;
  const v = slotValues[w.paramOffset] ?? 0;
  const entry = Math.min(w.enumCount - 1, Math.max(0, roundHalfAway((w.enumCount - 1) * v)));
  return entry === w.enumIdx;
}

export function shownKnobs(type: number, slotValues: readonly number[]): FxKnob[] {
  return layoutOf(type).knobs.filter((knob) => isKnobShown(knob, slotValues));
}

/**
 * The MIDI-learn target of a slot knob. The plug-in reads target 118 + 9s + j as the j-th knob the
 * slot currently shows, so the target is the knob's position among the shown knobs, not its slot value.
 * Null when the knob is not shown.
 */
export function fxKnobLearnTarget(
  slot: number,
  type: number,
  offset: number,
  slotValues: readonly number[],
): number | null {
  const position = shownKnobs(type, slotValues).findIndex((knob) => knob.offset === offset);
  return position < 0 ? null : slotValueIndex(slot, position);
}

/** The slot value a learn target moves under the slot's current effect; null when no knob is there. */
export function fxLearnTargetOffset(target: number, type: number, slotValues: readonly number[]): number | null {
  const j = (target - 117) % 9;
  if (target < 118 || target > 161 || j === 0) return null;
  return shownKnobs(type, slotValues)[j - 1]?.offset ?? null;
}
