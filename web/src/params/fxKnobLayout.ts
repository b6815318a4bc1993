// The page's copy of the effect knob layout: which slot value each shown knob edits, and when it is shown.

import { slotValueIndex } from './ParamId';

export interface VisibleWhen {
  paramOffset: number;
  enumIdx: number;
  enumCount: number;
}

export interface FxKnob {
  /** The slot value (0..7) the knob edits. */
  offset: number;
  /** Last part of the knob's hint key "fx.<effect>.<name>". */
  name: string;
  visibleWhen?: VisibleWhen;
}

export interface FxLayoutRow {
  type: number;
  /** First part of the hint keys; empty for Off. */
  effect: string;
  knobs: FxKnob[];
}

const k = (offset: number, name: string, visibleWhen?: VisibleWhen): FxKnob => ({ offset, name, visibleWhen });
const seq = (names: string[]) => names.map((n, i) => k(i, n));

export const kFxKnobLayout: readonly FxLayoutRow[] = [
  { type: 0, effect: '', knobs: [] },
  { type: 1, effect: 'synthChorus', knobs: seq(['model', 'mode', 'width', 'amount']) },
  { type: 2, effect: 'studioChorus', knobs: seq(['mode', 'width']) },
  {
    type: 3,
    effect: 'digitalChorus',
    knobs: [k(0, 'rate'), k(1, 'depth'), k(5, 'voices'), k(6, 'detune'), k(2, 'width'), k(3, 'feedback'), k(4, 'mix')],
  },
  {
    type: 4,
    effect: 'delay',
    knobs: [
      k(0, 'mode'),
      k(1, 'syncTime', { paramOffset: 0, enumIdx: 0, enumCount: 2 }),
      k(2, 'freeTime', { paramOffset: 0, enumIdx: 1, enumCount: 2 }),
      k(3, 'stereo'),
      k(4, 'feedback'),
      k(5, 'tone'),
      k(6, 'width'),
      k(7, 'mix'),
    ],
  },
  {
    type: 5,
    effect: 'phaser',
    knobs: seq(['rate', 'depth', 'feedback', 'stages', 'center', 'stereo', 'mix', 'sharp']),
  },
  { type: 6, effect: 'flanger', knobs: seq(['rate', 'depth', 'feedback', 'manual', 'stereo', 'mix', 'color', 'tzf']) },
  { type: 7, effect: 'eq', knobs: seq(['lowGain', 'lowFreq', 'midGain', 'midFreq', 'highGain', 'highFreq']) },
  {
    type: 8,
    effect: 'compressor',
    knobs: [k(5, 'mode'), k(0, 'thresh'), k(1, 'ratio'), k(6, 'knee'), k(2, 'attack'), k(3, 'release'), k(4, 'mix')],
  },
  { type: 9, effect: 'distortion', knobs: seq(['algo', 'drive', 'output', 'mix']) },
  {
    type: 10,
    effect: 'reverb',
    knobs: seq(['mode', 'preDelay', 'decay', 'damping', 'diffusion', 'tone', 'width', 'mix']),
  },
  {
    type: 11,
    effect: 'pitchChorus',
    knobs: seq(['pitchA', 'pitchB', 'delayA', 'delayB', 'modDepth', 'modRate', 'feedback', 'mix']),
  },
  { type: 12, effect: 'arp', knobs: seq(['mode', 'range', 'rate', 'gate', 'swing', 'hold']) },
];

export function layoutOf(type: number): FxLayoutRow | undefined {
  return kFxKnobLayout[type];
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
  return (layoutOf(type)?.knobs ?? []).filter((knob) => isKnobShown(knob, slotValues));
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
