// Every on-screen control registers its element under its control identity; MIDI learn's markers
// and the signal-flow overlay find controls here. The revision changes on every registration change.

import { useCallback } from 'react';
import { create } from 'zustand';

const elements = new Map<string, HTMLElement>();

export const useRegistryRevision = create<{ revision: number }>()(() => ({ revision: 0 }));

const bump = () => useRegistryRevision.setState((s) => ({ revision: s.revision + 1 }));

export function registerElement(id: string, element: HTMLElement): void {
  elements.set(id, element);
  bump();
}

export function unregisterElement(id: string, element: HTMLElement): void {
  if (elements.get(id) !== element) return;
  elements.delete(id);
  bump();
}

export function registeredElements(): ReadonlyMap<string, HTMLElement> {
  return elements;
}

/** A ref callback that keeps the element registered under `id` while it is mounted (nothing without an id). */
export function useRegisteredRef(id: string | undefined): (element: HTMLElement | null) => (() => void) | void {
  return useCallback(
    (element: HTMLElement | null) => {
      if (!id || !element) return;
      registerElement(id, element);
      return () => unregisterElement(id, element);
    },
    [id],
  );
}
