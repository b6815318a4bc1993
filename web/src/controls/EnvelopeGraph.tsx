// The envelope graph of ENV-1 or ENV-2 with its three handles; each parameter a handle moves gets
// one gesture from press to release.

import { memo, useRef } from 'react';
import { useParamStore } from '../stores/paramStore';
import { clamp01 } from '../util/math';
import { DragTracker } from './controlMath';
import { envelopeShape, handleChanges, type Adsr, type EnvelopeHandle } from './envelopeGeometry';
import { beginEdit, currentValue, editValue, endEdit } from './paramEdit';

/** Drawing units; the graph is scaled to its box. */
const kWidth = 80;
const kHeight = 56;

interface Props {
  indexes: { attack: number; decay: number; sustain: number; release: number };
  disabled?: boolean;
}

const kHandleParams: Record<EnvelopeHandle, (keyof Adsr)[]> = {
  attack: ['attack'],
  decay: ['decay', 'sustain'],
  release: ['release'],
};

export const EnvelopeGraph = memo(function EnvelopeGraph({ indexes, disabled }: Props) {
  const v: Adsr = {
    attack: useParamStore((s) => s.values[indexes.attack] ?? 0),
    decay: useParamStore((s) => s.values[indexes.decay] ?? 0),
    sustain: useParamStore((s) => s.values[indexes.sustain] ?? 0),
    release: useParamStore((s) => s.values[indexes.release] ?? 0),
  };
  const drag = useRef<{
    handle: EnvelopeHandle;
    tracker: DragTracker;
    x: number;
    y: number;
    start: Adsr;
    scale: number;
  } | null>(null);
  const shape = envelopeShape(v, kWidth, kHeight);
  const line = shape.points.map(([x, y]) => `${x.toFixed(2)},${y.toFixed(2)}`).join(' ');

  const down = (handle: EnvelopeHandle) => (e: React.PointerEvent<SVGCircleElement>) => {
    if (disabled || e.button !== 0 || drag.current) return;
    e.preventDefault();
    e.stopPropagation();
    const svg = e.currentTarget.ownerSVGElement!;
    svg.setPointerCapture(e.pointerId);
    const start = {} as Adsr;
    for (const key of kHandleParams[handle]) {
      beginEdit(indexes[key]);
      start[key] = currentValue(indexes[key]);
    }
    drag.current = {
      handle,
      tracker: new DragTracker(e.clientX, e.clientY),
      x: e.clientX,
      y: e.clientY,
      start,
      scale: kWidth / Math.max(1, svg.clientWidth),
    };
  };
  const move = (e: React.PointerEvent<SVGSVGElement>) => {
    const d = drag.current;
    if (!d) return;
    d.tracker.move(e.clientX, e.clientY);
    if (!d.tracker.hasMoved) return;
    const changes = handleChanges(d.handle, (e.clientX - d.x) * d.scale, (e.clientY - d.y) * d.scale, kWidth, kHeight);
    for (const key of kHandleParams[d.handle]) editValue(indexes[key], clamp01(d.start[key] + (changes[key] ?? 0)));
  };
  const up = () => {
    const d = drag.current;
    if (!d) return;
    drag.current = null;
    for (const key of kHandleParams[d.handle]) endEdit(indexes[key]);
  };

  return (
    <svg
      className="envelope-graph"
      viewBox={`0 0 ${kWidth} ${kHeight}`}
      style={{ opacity: disabled ? 0.4 : 1 }}
      onPointerMove={move}
      onPointerUp={up}
      onPointerCancel={up}
    >
      <rect x="0.5" y="0.5" width={kWidth - 1} height={kHeight - 1} rx="3" className="envelope-frame" />
      <polyline points={line} className="envelope-line" />
      {(Object.keys(shape.handles) as EnvelopeHandle[]).map((h) => (
        <circle
          key={h}
          data-handle={h}
          cx={shape.handles[h][0]}
          cy={shape.handles[h][1]}
          r="3.5"
          className="envelope-handle"
          onPointerDown={down(h)}
        />
      ))}
    </svg>
  );
});
