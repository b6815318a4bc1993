// The popovers and menus open right now (hints, the CC editor, every menu), topmost last.
// While any is open the page treats it as modal for key forwarding, and the flow overlay dims nothing.

import { useEffect, useRef } from 'react';
import { create } from 'zustand';

export type OverlayKind = 'hint' | 'menu' | 'popover';

interface OverlayEntry {
  id: number;
  kind: OverlayKind;
  close: () => void;
}

export const useOverlayStore = create<{ entries: OverlayEntry[] }>()(() => ({ entries: [] }));

let nextId = 0;

export function anyOverlayOpen(): boolean {
  return useOverlayStore.getState().entries.length > 0;
}

/** Closes the most recently opened overlay; false when none is open. */
export function closeTopmostOverlay(): boolean {
  const top = useOverlayStore.getState().entries.at(-1);
  if (!top) return false;
  top.close();
  return true;
}

/** Keeps an overlay registered while `open` is true; `close` is how Escape closes it. */
export function useOverlay(open: boolean, close: () => void, kind: OverlayKind): void {
  const closeRef = useRef(close);
  closeRef.current = close;
  useEffect(() => {
    if (!open) return;
    const entry: OverlayEntry = { id: ++nextId, kind, close: () => closeRef.current() };
    useOverlayStore.setState((s) => ({ entries: [...s.entries, entry] }));
    return () => useOverlayStore.setState((s) => ({ entries: s.entries.filter((e) => e.id !== entry.id) }));
  }, [open, kind]);
}
