// A ref callback that listens to the wheel without the passive default (so the page does not scroll)
// and, given a control identity, keeps the element registered while it is mounted.

import { useCallback, useRef } from 'react';
import { useRegisteredRef } from './elementRegistry';

export function useWheelRef(onWheel: (e: WheelEvent) => void, controlId?: string) {
  const handler = useRef(onWheel);
  handler.current = onWheel;
  const registerRef = useRegisteredRef(controlId);
  return useCallback(
    (element: HTMLElement | null) => {
      if (!element) return;
      const unregister = registerRef(element);
      const listener = (e: WheelEvent) => handler.current(e);
      element.addEventListener('wheel', listener, { passive: false });
      return () => {
        element.removeEventListener('wheel', listener);
        if (typeof unregister === 'function') unregister();
      };
    },
    [registerRef],
  );
}
