// The envelope graph's drawing and handle travel: inside a 5 px inset the usable width V is split in
// sevenths: attack up to 2/7 V, decay up to 2/7 V, the sustain hold 1/7 V, release up to 2/7 V.

export const kEnvelopeInset = 5;

export interface Adsr {
  attack: number;
  decay: number;
  sustain: number;
  release: number;
}

export type Point = [number, number];

export interface EnvelopeShape {
  /** Start, attack peak, decay end, sustain end, release end. */
  points: [Point, Point, Point, Point, Point];
  handles: { attack: Point; decay: Point; release: Point };
}

export function envelopeShape(v: Adsr, width: number, height: number): EnvelopeShape {
  const left = kEnvelopeInset;
  const top = kEnvelopeInset;
  const usable = width - 2 * kEnvelopeInset;
  const plot = height - 2 * kEnvelopeInset;
  const bottom = top + plot;
  const seg = (2 / 7) * usable;
  const attackX = left + seg * v.attack;
  const decayX = attackX + seg * v.decay;
  const sustainY = top + (1 - v.sustain) * plot;
  const holdX = decayX + usable / 7;
  const releaseX = holdX + seg * v.release;
  const points: EnvelopeShape['points'] = [
    [left, bottom],
    [attackX, top],
    [decayX, sustainY],
    [holdX, sustainY],
    [releaseX, bottom],
  ];
  return { points, handles: { attack: points[1], decay: points[2], release: points[4] } };
}

export type EnvelopeHandle = 'attack' | 'decay' | 'release';

/**
 * The value changes for moving a handle by (dx, dy) in drawing units: horizontal travel over 2/7 V is
 * the full range of its time; the decay handle also moves the sustain level (upward raises it).
 */
export function handleChanges(
  handle: EnvelopeHandle,
  dx: number,
  dy: number,
  width: number,
  height: number,
): Partial<Adsr> {
  const seg = (2 / 7) * (width - 2 * kEnvelopeInset);
  const plot = height - 2 * kEnvelopeInset;
  if (handle === 'attack') return { attack: dx / seg };
  if (handle === 'release') return { release: dx / seg };
  return { decay: dx / seg, sustain: -dy / plot };
}
