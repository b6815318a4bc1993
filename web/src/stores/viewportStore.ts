// Window size and the interface scale factor derived from it.

import { create } from 'zustand';
import { nextFrame } from './frames';

export interface ViewportState {
  viewportWidth: number;
  viewportHeight: number;
  uiScale: number;
  isNarrowBreakpoint: boolean;
  isResizing: boolean;
  setResizing(resizing: boolean): void;
}

const kNoWindowSize = { width: 1040, height: 820 };

/** Scale 0 at the minimum layout, 1 at the default size; not bounded above, at least -1. */
export function computeUiScale(width: number, height: number, renderedLower: boolean): number {
  const base = renderedLower ? 1080 : 760;
  const sw = (width - 940) / 300;
  const dh = height - 704;
  const sh = dh >= 0 ? dh / (base - 704) : dh / Math.max(base - 704, 280);
  return Math.max(Math.min(sw, sh), -1);
}

/** The window's size; without a window (tests in Node) 1040 by 820. */
export function windowSize() {
  return typeof window === 'undefined' ? kNoWindowSize : { width: window.innerWidth, height: window.innerHeight };
}

let renderedLower = false;

function measure() {
  const { width, height } = windowSize();
  return {
    viewportWidth: width,
    viewportHeight: height,
    uiScale: computeUiScale(width, height, renderedLower),
    isNarrowBreakpoint: width < 1000,
  };
}

export const useViewportStore = create<ViewportState>()((set) => ({
  ...measure(),
  isResizing: false,
  setResizing: (isResizing) => set({ isResizing }),
}));

/** Called by the bank store when the lower tone starts or stops being rendered. */
export function setRenderedLowerForScale(value: boolean): void {
  renderedLower = value;
  useViewportStore.setState(measure());
}

export function installViewportTracking(): void {
  let pending = false;
  window.addEventListener('resize', () => {
    if (pending) return;
    pending = true;
    nextFrame(() => {
      pending = false;
      useViewportStore.setState(measure());
    });
  });
}
