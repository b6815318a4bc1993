// The output meter's bars: levels in dB over -30..0, a gradient fill, tick marks, and a peak line
// held for 2 s (red at -1 dB and above).

export const kMeterFloorDb = -30;
export const kMissingLevelDb = -60;
export const kPeakHoldMs = 2000;
export const kRedPeakDb = -1;
export const kMeterTicksDb = [-6, -12, -18, -24] as const;
const kBackground = '#161616';
const kYellow = '#ffeb3b';
const kRed = '#ff5252';
const kWhite85 = 'rgba(255, 255, 255, 0.85)';
const kPeakLine = 1.5;

/** The filled fraction of the bar's height for a level in dB. */
export function levelFraction(db: number): number {
  const clamped = Math.min(0, Math.max(kMeterFloorDb, Number.isFinite(db) ? db : kMissingLevelDb));
  return (clamped - kMeterFloorDb) / -kMeterFloorDb;
}

/** Follows a bar's peak: a higher level takes over at once, a held peak falls back after 2 s. */
export class PeakHold {
  private peak = kMissingLevelDb;
  private since = 0;

  update(level: number, nowMs: number): number {
    if (level > this.peak || nowMs - this.since >= kPeakHoldMs) {
      this.peak = level;
      this.since = nowMs;
    }
    return this.peak;
  }
}

/** Draws one bar on a canvas of `width` x `height` device pixels. */
export function drawMeterBar(
  ctx: CanvasRenderingContext2D,
  width: number,
  height: number,
  level: number,
  peak: number,
  primary: string,
  pixelRatio: number,
): void {
  ctx.fillStyle = kBackground;
  ctx.fillRect(0, 0, width, height);
  const fill = levelFraction(level) * height;
  if (fill > 0) {
    const gradient = ctx.createLinearGradient(0, height, 0, 0);
    gradient.addColorStop(0, primary);
    gradient.addColorStop(0.6, primary);
    gradient.addColorStop(0.8, kYellow);
    gradient.addColorStop(1, kRed);
    ctx.fillStyle = gradient;
    ctx.fillRect(0, height - fill, width, fill);
  }
  ctx.fillStyle = 'rgba(255, 255, 255, 0.35)';
  for (const db of kMeterTicksDb) {
    const y = Math.round(height - levelFraction(db) * height);
    ctx.fillRect(0, y, width / 4, Math.max(1, pixelRatio));
  }
  if (peak > kMeterFloorDb) {
    const line = kPeakLine * pixelRatio;
    const y = Math.min(height - line, Math.max(0, height - levelFraction(peak) * height));
    ctx.fillStyle = peak >= kRedPeakDb ? kRed : kWhite85;
    ctx.fillRect(0, y, width, line);
  }
}
