// Moving through the browser's results with keys: up and down by one, page by 20, home and end, and
// sideways to the nearest result in the next or previous column.

export const kPageStep = 20;

/** The new position for a key, or null when the key does not move. `positions` are the rows' left/top. */
export function movedIndex(
  key: string,
  current: number,
  count: number,
  positions: readonly { x: number; y: number }[],
): number | null {
  if (count === 0) return null;
  const from = current < 0 ? -1 : Math.min(current, count - 1);
  const clampIndex = (i: number) => Math.min(count - 1, Math.max(0, i));
  switch (key) {
    case 'ArrowDown':
      return clampIndex(from + 1);
    case 'ArrowUp':
      return clampIndex(from < 0 ? 0 : from - 1);
    case 'PageDown':
      return clampIndex(from + kPageStep);
    case 'PageUp':
      return clampIndex(from - kPageStep);
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    case 'ArrowRight':
    case 'ArrowLeft':
      return from < 0 ? 0 : nearestInNextColumn(positions, from, key === 'ArrowRight' ? 1 : -1);
    default:
      return null;
  }
}

/** The row of the neighbouring column (by left edge) closest in height to row `from`; `from` at the edge. */
export function nearestInNextColumn(positions: readonly { x: number; y: number }[], from: number, dir: 1 | -1): number {
  const here = positions[from];
  if (!here) return from;
  const xs = [...new Set(positions.map((p) => p.x))].sort((a, b) => a - b);
  const column = xs[xs.indexOf(here.x) + dir];
  if (column === undefined) return from;
  let best = from;
  let bestDistance = Infinity;
  positions.forEach((p, i) => {
    const d = Math.abs(p.y - here.y);
    if (p.x === column && d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  });
  return best;
}

/** A vertical wheel scrolls the results sideways by whole columns: 40 units of travel per column. */
export const kWheelUnitsPerColumn = 40;
export const kWheelResetMs = 400;

export class ColumnWheel {
  private units = 0;
  private last = -Infinity;

  /** Whole columns to scroll for this wheel movement (negative: back). */
  take(deltaY: number, nowMs: number): number {
    if (nowMs - this.last > kWheelResetMs) this.units = 0;
    this.last = nowMs;
    this.units += deltaY;
    const columns = Math.trunc(this.units / kWheelUnitsPerColumn);
    this.units -= columns * kWheelUnitsPerColumn;
    return columns;
  }
}
