// The interface scale as CSS variables on the editor: control sizes x1 at scale 0 to x1.3 at scale 1,
// label font 8 px at scale 0 to 10 px at scale 1 (linear, not bounded above; below scale 0, as at the
// smallest window, it stays at 8 px, the least that reads). The bottom bar's own factor stops at the
// default window's: its contents keep their size beyond it, and a taller bar would only add empty bands.

import type { CSSProperties } from 'react';
import { EditorSizeLimits as L } from '../bridge/msgTags';
import { computeUiScale, useViewportStore } from '../stores/viewportStore';

export const controlFactor = (uiScale: number) => 1 + 0.3 * uiScale;
export const labelPx = (uiScale: number) => Math.max(8, 8 + 2 * uiScale);
const kBarFactorMax = controlFactor(computeUiScale(L.defaultWidth, L.defaultHeight, false));

export function useScaleStyle(): CSSProperties {
  const s = useViewportStore((v) => v.uiScale);
  return {
    ['--f' as string]: controlFactor(s),
    ['--bar-f' as string]: Math.min(controlFactor(s), kBarFactorMax),
    ['--label-px' as string]: `${labelPx(s)}px`,
  };
}
