// The performance wheels BEND, MOD and VOL: they show the plug-in's reported position unless moved;
// dragging and the wheel send MIDI (pitch bend, CC 1, CC 7); the bend wheel springs back to the centre.

import { memo, useEffect, useRef, useState } from 'react';
import { sendBend, sendWheelCc } from '../bridge/wheels';
import { CtrlTag } from '../bridge/msgTags';
import { ControlLabel } from './ControlLabel';
import { cancelFrame, nextFrame } from '../stores/frames';
import { useMeterStore } from '../stores/meterStore';
import { clamp01 } from '../util/math';
import { bendSpringPosition } from './bendSpring';
import { DragTracker, isFine, WheelNotches } from './controlMath';
import { useWheelRef } from './useWheelRef';

export type WheelKind = 'bend' | 'mod' | 'vol';

const kWheelSpec: Record<WheelKind, { label: string; tag: number; start: number; step: number; fine: number }> = {
  bend: { label: 'BEND', tag: CtrlTag.PitchBend, start: 0.5, step: 64 / 16383, fine: 8 / 16383 },
  mod: { label: 'MOD', tag: CtrlTag.ModWheel, start: 0, step: 2 / 127, fine: 1 / 127 },
  vol: { label: 'VOL', tag: CtrlTag.PerfVolume, start: 1, step: 2 / 127, fine: 1 / 127 },
};
/** Drag travel for the full range. */
export const kWheelTravelPx = 75;
/** After a wheel notch the page shows its own value this long before the plug-in's again. */
const kLocalHoldMs = 250;

function send(kind: WheelKind, position: number): void {
  if (kind === 'bend') sendBend(position);
  else sendWheelCc(kind === 'mod' ? 1 : 7, position);
}

export const PerformanceWheel = memo(function PerformanceWheel({ kind }: { kind: WheelKind }) {
  const spec = kWheelSpec[kind];
  const reported = useMeterStore((s) => s.levels[spec.tag]);
  const [local, setLocal] = useState<number | null>(null);
  const drag = useRef<{ tracker: DragTracker; start: number; y: number; pointerId: number } | null>(null);
  const holdTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const spring = useRef<number | null>(null);
  const notches = useRef(new WheelNotches());
  const position = local ?? (Number.isFinite(reported) ? clamp01(reported!) : spec.start);
  const positionRef = useRef(position);
  positionRef.current = position;

  const stopSpring = () => {
    if (spring.current !== null) cancelFrame(spring.current);
    spring.current = null;
  };
  useEffect(() => () => stopSpring(), []);

  const move = (v: number) => {
    setLocal(v);
    send(kind, v);
  };

  const ref = useWheelRef((e) => {
    e.preventDefault();
    const notch = notches.current.take(e.deltaY, e.deltaMode);
    if (notch === 0) return;
    stopSpring();
    move(clamp01(positionRef.current + notch * (isFine(e) ? spec.fine : spec.step)));
    if (holdTimer.current) clearTimeout(holdTimer.current);
    holdTimer.current = setTimeout(() => setLocal(null), kLocalHoldMs);
  });

  const release = (e: React.PointerEvent) => {
    const d = drag.current;
    if (!d || e.pointerId !== d.pointerId) return;
    drag.current = null;
    if (kind !== 'bend') {
      setLocal(null);
      return;
    }
    const from = positionRef.current;
    const t0 = performance.now();
    const step = () => {
      const v = bendSpringPosition(from, performance.now() - t0);
      move(v);
      if (v === 0.5) {
        spring.current = null;
        setLocal(null);
      } else {
        spring.current = nextFrame(step);
      }
    };
    spring.current = nextFrame(step);
  };

  return (
    <div className="control wheel">
      <ControlLabel text={spec.label} lines={1} />
      <div
        ref={ref}
        data-testid={`wheel-${kind}`}
        role="slider"
        aria-label={spec.label}
        aria-orientation="vertical"
        aria-valuemin={0}
        aria-valuemax={1}
        aria-valuenow={position}
        className="wheel-body"
        onPointerDown={(e) => {
          if (e.button !== 0 || drag.current) return;
          e.preventDefault();
          e.currentTarget.setPointerCapture(e.pointerId);
          stopSpring();
          drag.current = {
            tracker: new DragTracker(e.clientX, e.clientY),
            start: positionRef.current,
            y: e.clientY,
            pointerId: e.pointerId,
          };
        }}
        onPointerMove={(e) => {
          const d = drag.current;
          if (!d || e.pointerId !== d.pointerId) return;
          d.tracker.move(e.clientX, e.clientY);
          if (!d.tracker.hasMoved) return;
          const height = e.currentTarget.clientHeight || kWheelTravelPx;
          move(clamp01(d.start - (e.clientY - d.y) / height));
        }}
        onPointerUp={release}
        onPointerCancel={release}
      >
        <div className="wheel-ribs" style={{ backgroundPositionY: `${(1 - position) * 40}px` }} />
        <div className="wheel-mark" style={{ top: `calc(${(1 - position) * 100}% - 2px)` }} />
      </div>
    </div>
  );
});
