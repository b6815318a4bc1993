// Pointer and wheel handling shared by knobs and faders: a press begins a gesture, vertical travel
// changes the value, a click resets (Ctrl/Meta) or, twice, opens the value entry; the wheel steps.

import { useRef } from 'react';
import { useParamStore } from '../stores/paramStore';
import { clamp01 } from '../util/math';
import {
  ClickTimer,
  defaultNormalized,
  DragTracker,
  dragChange,
  isFine,
  isResetClick,
  snapToSteps,
  WheelNotches,
  wheelStep,
} from './controlMath';
import { useWheelRef } from './useWheelRef';
import { beginEdit, commitValue, currentValue, editValue, endEdit } from './paramEdit';

export interface DragControlOptions {
  /** The parameter edited (a synced rate passes its division parameter). */
  index: number;
  /** Vertical travel for the full range, read at each press (a fader's track length). */
  travelPx: (element: HTMLElement) => number;
  inverted?: boolean;
  disabled?: boolean;
  /** Snaps to this many steps (sync divisions). */
  steps?: number;
  /** Registers the element under this control identity. */
  controlId?: string;
  /** Opens the value entry on a double click; absent where there is none. */
  openEntry?: () => void;
  /** The normalized value a Ctrl/Meta click returns to; the parameter's default when absent. */
  resetValue?: () => number | undefined;
  /** Normalized change of one wheel notch, when the parameter's own rule does not apply. */
  wheelStepOf?: (fine: boolean) => number;
  /** Changes the value (default: a gesture on `index`); the effect slots and the wheels use their own. */
  edit?: { begin(): void; set(v: number): void; end(): void; commit(v: number): void; current(): number };
}

interface Press {
  tracker: DragTracker;
  raw: number;
  travel: number;
  pointerId: number;
}

function paramEdits(index: number) {
  return {
    begin: () => beginEdit(index),
    set: (v: number) => editValue(index, v),
    end: () => endEdit(index),
    commit: (v: number) => commitValue(index, v),
    current: () => currentValue(index),
  };
}

export function useDragControl(options: DragControlOptions) {
  const opts = useRef(options);
  opts.current = options;
  const press = useRef<Press | null>(null);
  const clicks = useRef(new ClickTimer());
  const notches = useRef(new WheelNotches());

  const edits = () => opts.current.edit ?? paramEdits(opts.current.index);
  const toShown = (v: number) => (opts.current.inverted ? 1 - v : v);
  const quantize = (v: number) => (opts.current.steps ? snapToSteps(v, opts.current.steps) : clamp01(v));

  const onWheel = (e: WheelEvent) => {
    const o = opts.current;
    if (o.disabled) return;
    e.preventDefault();
    const notch = notches.current.take(e.deltaY, e.deltaMode);
    if (notch === 0) return;
    const fine = isFine(e);
    const meta = useParamStore.getState().metas[o.index];
    const step = o.wheelStepOf ? o.wheelStepOf(fine) : meta ? wheelStep(o.index, meta, fine) : 0.02;
    const ed = edits();
    ed.commit(quantize(toShown(clamp01(toShown(ed.current()) + notch * step))));
  };
  // React's wheel handler is passive; this one must stop the page from scrolling.
  const ref = useWheelRef(onWheel, options.controlId);

  const onPointerDown = (e: React.PointerEvent<HTMLElement>) => {
    const o = opts.current;
    if (o.disabled || e.button !== 0 || press.current) return;
    e.preventDefault();
    e.currentTarget.setPointerCapture(e.pointerId);
    const ed = edits();
    ed.begin();
    press.current = {
      tracker: new DragTracker(e.clientX, e.clientY),
      raw: toShown(ed.current()),
      travel: Math.max(1, o.travelPx(e.currentTarget)),
      pointerId: e.pointerId,
    };
  };

  const onPointerMove = (e: React.PointerEvent<HTMLElement>) => {
    const p = press.current;
    if (!p || e.pointerId !== p.pointerId) return;
    const dy = p.tracker.move(e.clientX, e.clientY);
    if (dy === 0) return;
    p.raw = clamp01(p.raw + dragChange(dy, p.travel, isFine(e)));
    edits().set(quantize(toShown(p.raw)));
  };

  const finish = (e: React.PointerEvent<HTMLElement>, cancelled: boolean) => {
    const p = press.current;
    if (!p || e.pointerId !== p.pointerId) return;
    press.current = null;
    const o = opts.current;
    const ed = edits();
    const clicked = !p.tracker.hasMoved && !cancelled;
    if (clicked && isResetClick(e)) {
      const meta = useParamStore.getState().metas[o.index];
      const reset = o.resetValue?.() ?? (meta ? defaultNormalized(o.index, meta) : undefined);
      if (reset !== undefined) ed.set(reset);
      ed.end();
      return;
    }
    ed.end();
    if (clicked && clicks.current.click(performance.now(), e.clientX, e.clientY)) o.openEntry?.();
  };

  return {
    ref,
    onPointerDown,
    onPointerMove,
    onPointerUp: (e: React.PointerEvent<HTMLElement>) => finish(e, false),
    onPointerCancel: (e: React.PointerEvent<HTMLElement>) => finish(e, true),
  };
}
