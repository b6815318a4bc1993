// Keeps the signal-flow overlay off what a user reads and adjusts: a line passes behind every such box
// (it is left out where it crosses one), and a label goes where it covers none of them, or is left
// out.

import type { Box, Segment } from './flowGraph';

/** A piece of a line that stays drawn, as shares of the line from its start. */
export type Part = [from: number, to: number];

/** The share [t0, t1] of the line (x1, y1)-(x2, y2) inside the box, or null (Liang-Barsky). */
function inside(s: Segment, b: Box): Part | null {
  const dx = s.x2 - s.x1;
  const dy = s.y2 - s.y1;
  let t0 = 0;
  let t1 = 1;
  const edges: [number, number][] = [
    [-dx, s.x1 - b.left],
    [dx, b.left + b.width - s.x1],
    [-dy, s.y1 - b.top],
    [dy, b.top + b.height - s.y1],
  ];
  for (const [p, q] of edges) {
    if (p === 0) {
      if (q < 0) return null;
      continue;
    }
    const r = q / p;
    if (p < 0) t0 = Math.max(t0, r);
    else t1 = Math.min(t1, r);
    if (t0 > t1) return null;
  }
  return [t0, t1];
}

/** The parts of a line that cross none of the boxes; pieces shorter than `minPx` are dropped. */
export function clearParts(s: Segment, boxes: Box[], minPx = 3): Part[] {
  const hidden = boxes
    .map((b) => inside(s, b))
    .filter((p): p is Part => p !== null)
    .sort((a, b) => a[0] - b[0]);
  const length = Math.hypot(s.x2 - s.x1, s.y2 - s.y1) || 1;
  const parts: Part[] = [];
  let at = 0;
  for (const [h0, h1] of hidden) {
    if (h0 > at) parts.push([at, h0]);
    at = Math.max(at, h1);
  }
  if (at < 1) parts.push([at, 1]);
  return parts.filter(([a, b]) => (b - a) * length >= minPx);
}

export const boxesOverlap = (a: Box, b: Box) =>
  a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;

/** The arrow head's length back along the line (its marker size times the stroke width). */
const kArrowPx = 14;

/** A box around the arrow head at the line's end. */
export function arrowBox(s: Segment): Box {
  const length = Math.hypot(s.x2 - s.x1, s.y2 - s.y1) || 1;
  const bx = s.x2 - ((s.x2 - s.x1) / length) * kArrowPx;
  const by = s.y2 - ((s.y2 - s.y1) / length) * kArrowPx;
  const half = kArrowPx / 2;
  const left = Math.min(bx, s.x2) - half;
  const top = Math.min(by, s.y2) - half;
  return { left, top, width: Math.abs(s.x2 - bx) + kArrowPx, height: Math.abs(s.y2 - by) + kArrowPx };
}

/**
 * Where the arrow head goes: at the end of the drawn line when it covers none of the boxes there,
 * else at the last place back along the drawn parts where it does (the line then ends there); no
 * head where there is no such place.
 */
export function placeArrow(s: Segment, parts: Part[], boxes: Box[], stepPx = 4): { parts: Part[]; arrow: boolean } {
  const length = Math.hypot(s.x2 - s.x1, s.y2 - s.y1) || 1;
  const head = kArrowPx / length;
  for (let i = parts.length - 1; i >= 0; i--) {
    const [a, b] = parts[i];
    for (let t = b; t - a >= head; t -= stepPx / length) {
      const end = { ...s, x2: s.x1 + (s.x2 - s.x1) * t, y2: s.y1 + (s.y2 - s.y1) * t };
      const box = arrowBox(end);
      if (!boxes.some((b) => boxesOverlap(b, box))) return { parts: [...parts.slice(0, i), [a, t]], arrow: true };
    }
  }
  return { parts, arrow: false };
}

/** Shares along the line tried for a label, nearest to the preferred one first. */
const kLabelShares = [0, -0.1, 0.1, -0.2, 0.2, -0.3, 0.3, -0.4, 0.4];
/** Sideways offsets tried for a label, in its heights. */
const kLabelSideways = [0, 1, -1, 2, -2];

/**
 * Where a label of the given size is centred near the preferred share of the line, inside `area` and
 * clear of the boxes; null when there is no such place.
 */
export function placeLabel(
  s: Segment,
  preferred: number,
  size: { width: number; height: number },
  boxes: Box[],
  area: Box,
): { x: number; y: number } | null {
  const length = Math.hypot(s.x2 - s.x1, s.y2 - s.y1) || 1;
  const nx = -(s.y2 - s.y1) / length;
  const ny = (s.x2 - s.x1) / length;
  for (const side of kLabelSideways)
    for (const d of kLabelShares) {
      const t = preferred + d;
      if (t < 0.1 || t > 0.9) continue;
      const x = s.x1 + (s.x2 - s.x1) * t + nx * side * size.height;
      const y = s.y1 + (s.y2 - s.y1) * t + ny * side * size.height;
      const box = { left: x - size.width / 2, top: y - size.height / 2, width: size.width, height: size.height };
      const within =
        box.left >= area.left &&
        box.top >= area.top &&
        box.left + box.width <= area.left + area.width &&
        box.top + box.height <= area.top + area.height;
      if (within && !boxes.some((b) => boxesOverlap(b, box))) return { x, y };
    }
  return null;
}
