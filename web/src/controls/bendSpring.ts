// The bend wheel springs back to the centre when released: 140 ms with a cubic ease-out.

export const kBendSpringMs = 140;
export const kBendCentre = 0.5;

/** The wheel position `elapsedMs` after releasing it at `from`. */
export function bendSpringPosition(from: number, elapsedMs: number): number {
  const t = Math.min(1, Math.max(0, elapsedMs / kBendSpringMs));
  const eased = 1 - Math.pow(1 - t, 3);
  return t >= 1 ? kBendCentre : from + (kBendCentre - from) * eased;
}
