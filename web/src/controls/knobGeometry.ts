// The knob's ring in a 40 x 40 drawing: a 240-degree track from the lower left, the value arc, and
// the pointer. Angles run clockwise from the top.

const kCentre = 20;
const kRingRadius = 17;
const kStartDeg = -120;
const kSweepDeg = 240;
/** A bipolar value this close to the centre draws no arc. */
const kCentreHide = 0.0001;

function point(r: number, deg: number): [number, number] {
  const a = (deg * Math.PI) / 180;
  return [kCentre + r * Math.sin(a), kCentre - r * Math.cos(a)];
}

function arc(r: number, fromDeg: number, toDeg: number): string {
  const [x0, y0] = point(r, fromDeg);
  const [x1, y1] = point(r, toDeg);
  const large = Math.abs(toDeg - fromDeg) > 180 ? 1 : 0;
  const sweep = toDeg > fromDeg ? 1 : 0;
  const f = (n: number) => n.toFixed(3);
  return `M${f(x0)} ${f(y0)} A${kRingRadius} ${kRingRadius} 0 ${large} ${sweep} ${f(x1)} ${f(y1)}`;
}

/** The angle of a value 0..1 on the ring. */
export const knobAngle = (v: number) => kStartDeg + kSweepDeg * Math.min(1, Math.max(0, v));

export interface KnobArcs {
  track: string;
  /** The value arc; null when there is nothing to draw (zero, or a bipolar value at the centre). */
  value: string | null;
  /** Pointer line x1 y1 x2 y2. */
  pointer: [number, number, number, number];
}

export function knobArcs(v: number, bipolar: boolean): KnobArcs {
  const angle = knobAngle(v);
  let value: string | null;
  if (bipolar) value = Math.abs(v - 0.5) < kCentreHide ? null : arc(kRingRadius, 0, angle);
  else value = v <= 0 ? null : arc(kRingRadius, kStartDeg, angle);
  const [x1, y1] = point(5, angle);
  const [x2, y2] = point(12, angle);
  return { track: arc(kRingRadius, kStartDeg, kStartDeg + kSweepDeg), value, pointer: [x1, y1, x2, y2] };
}
