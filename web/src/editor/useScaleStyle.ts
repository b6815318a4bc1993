// The interface scale as CSS variables on the editor: control sizes x1 at scale 0 to x1.3 at scale 1,
// label font 8 px at scale 0 to 10 px at scale 1 (linear, not bounded above; below scale 0, as at the
// smallest window, it stays at 8 px, the least that reads).

import type { CSSProperties } from 'react';
import { useViewportStore } from '../stores/viewportStore';

export const controlFactor = (uiScale: number) => 1 + 0.3 * uiScale;
export const labelPx = (uiScale: number) => Math.max(8, 8 + 2 * uiScale);

export function useScaleStyle(): CSSProperties {
  const s = useViewportStore((v) => v.uiScale);
  return { ['--f' as string]: controlFactor(s), ['--label-px' as string]: `${labelPx(s)}px` };
}
