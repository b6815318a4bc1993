// The stereo output meter: two canvases at the device's pixel ratio and the dB scale beside them.

import { memo, useCallback, useEffect, useRef } from 'react';
import { CtrlTag } from '../bridge/msgTags';
import { theme } from '../components/theme';
import { useMeterStore } from '../stores/meterStore';
import { drawMeterBar, kMeterTicksDb, kMissingLevelDb, levelFraction, PeakHold } from './meterDrawing';

const kMinHeight = 30;

function MeterBar({ tag, barWidth }: { tag: number; barWidth: number }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const hold = useRef(new PeakHold());
  const level = useMeterStore((s) => s.levels[tag] ?? kMissingLevelDb);
  const latest = useRef(level);
  latest.current = level;
  // The bar's height as its observer last saw it: a level update never asks for a layout.
  const height = useRef(0);

  const draw = useCallback(() => {
    const el = canvas.current;
    if (!el) return;
    const ratio = window.devicePixelRatio || 1;
    const w = Math.round(barWidth * ratio);
    const h = Math.round(Math.max(kMinHeight, height.current) * ratio);
    if (el.width !== w || el.height !== h) {
      el.width = w;
      el.height = h;
    }
    const ctx = el.getContext('2d');
    if (!ctx) return;
    const peak = hold.current.update(latest.current, performance.now());
    drawMeterBar(ctx, w, h, latest.current, peak, theme.palette.primary.main, ratio);
  }, [barWidth]);
  useEffect(draw, [draw, level]);
  useEffect(() => {
    const el = canvas.current;
    if (!el) return;
    height.current = el.clientHeight;
    draw();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(([entry]) => {
      height.current = entry.contentRect.height;
      draw();
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, [draw]);
  return <canvas ref={canvas} className="meter-bar" style={{ width: barWidth }} />;
}

export const OutputMeter = memo(function OutputMeter({ barWidth = 14 }: { barWidth?: number }) {
  return (
    <div className="output-meter" data-testid="output-meter">
      <MeterBar tag={CtrlTag.OutMeterL} barWidth={barWidth} />
      <MeterBar tag={CtrlTag.OutMeterR} barWidth={barWidth} />
      <div className="meter-scale" aria-hidden="true">
        {[0, ...kMeterTicksDb].map((db) => (
          <span key={db} style={{ top: `${(1 - levelFraction(db)) * 100}%` }}>
            {db}
          </span>
        ))}
      </div>
    </div>
  );
});
