// The arithmetic of the page's controls: drag travel, wheel steps, clicks, and the default value.

import { displayOf, displayToNormalized } from '../params/valueDisplay';
import { clamp01 } from '../util/math';

/** A knob's full range is this much vertical travel. */
export const kKnobTravelPx = 200;
/** Ctrl, Meta or Shift while dragging: travel counts one fifth. */
export const kFineFactor = 0.2;
/** Movement below this distance from the press is a click. */
export const kDragStartPx = 3;
/** Two clicks within this time and distance open the value entry. */
export const kDoubleClickMs = 350;
export const kDoubleClickPx = 6;
/** Without a wheel step of its own a control moves this much per notch (fine: with a modifier). */
export const kDefaultWheelStep = 0.02;
export const kDefaultFineWheelStep = 0.004;
/** Small pixel deltas (touchpads, fine wheels) add up to one step per this many pixels. */
export const kWheelPixelsPerStep = 100;

export interface Modifiers {
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
}

export const isFine = (m: Modifiers) => m.ctrlKey || m.metaKey || m.shiftKey;
export const isResetClick = (m: Modifiers) => m.ctrlKey || m.metaKey;

/** The change of a normalized value for a vertical pointer movement (positive dy is downward). */
export function dragChange(dyPx: number, travelPx: number, fine: boolean): number {
  return (-dyPx / travelPx) * (fine ? kFineFactor : 1);
}

/**
 * Follows one press: nothing moves until the pointer has left a 3 px circle around the press, then
 * every movement counts, including the part inside the circle.
 */
export class DragTracker {
  private moved = false;
  private lastY: number;

  constructor(
    private readonly startX: number,
    private readonly startY: number,
  ) {
    this.lastY = startY;
  }

  /** The vertical movement to apply for this pointer position (0 while still a click). */
  move(x: number, y: number): number {
    if (!this.moved) {
      if (Math.hypot(x - this.startX, y - this.startY) < kDragStartPx) return 0;
      this.moved = true;
    }
    const dy = y - this.lastY;
    this.lastY = y;
    return dy;
  }

  get hasMoved(): boolean {
    return this.moved;
  }
}

/** The normalized step of one wheel notch for a parameter of the given range. */
export function wheelStep(index: number, range: { min: number; max: number }, fine: boolean): number {
  const wheel = displayOf(index)?.wheel;
  const span = range.max - range.min;
  if (wheel && span > 0) return (fine ? wheel[1] : wheel[0]) / span;
  return fine ? kDefaultFineWheelStep : kDefaultWheelStep;
}

/**
 * Turns wheel events into notches: an event of a mouse wheel (lines or pages, or a pixel delta of
 * at least one step) is one notch; smaller pixel deltas add up and step once per 100 px.
 * Returns +1 per notch upward, -1 downward, 0 while still adding up.
 */
export class WheelNotches {
  private pixels = 0;

  take(deltaY: number, deltaMode: number): number {
    if (deltaY === 0) return 0;
    if (deltaMode !== 0 || Math.abs(deltaY) >= kWheelPixelsPerStep) {
      this.pixels = 0;
      return deltaY < 0 ? 1 : -1;
    }
    this.pixels += deltaY;
    if (Math.abs(this.pixels) < kWheelPixelsPerStep) return 0;
    const notch = this.pixels < 0 ? 1 : -1;
    this.pixels -= Math.sign(this.pixels) * kWheelPixelsPerStep;
    return notch;
  }
}

/** Remembers the last click to tell a double click (350 ms, 6 px). */
export class ClickTimer {
  private last: { t: number; x: number; y: number } | null = null;

  /** True when this click completes a double click (and forgets it). */
  click(t: number, x: number, y: number): boolean {
    const prev = this.last;
    if (prev && t - prev.t <= kDoubleClickMs && Math.hypot(x - prev.x, y - prev.y) <= kDoubleClickPx) {
      this.last = null;
      return true;
    }
    this.last = { t, x, y };
    return false;
  }
}

/** A parameter's default as a normalized value: its default plain value mapped back. */
export function defaultNormalized(index: number, meta: { min: number; max: number; default: number }): number {
  return clamp01(displayToNormalized(meta.default, meta, displayOf(index)?.curve));
}

/** Sync divisions: a fader bound to one snaps to its 22 steps. */
export function snapToSteps(value: number, steps: number): number {
  return Math.round(clamp01(value) * (steps - 1)) / (steps - 1);
}
