// A short-lived state for button feedback ("Copied" for 1100 ms, green or red for 900 ms).

import { useCallback, useEffect, useRef, useState } from 'react';

export function useFlash<T>(ms: number): [T | null, (value: T) => void] {
  const [value, setValue] = useState<T | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);
  const flash = useCallback(
    (v: T) => {
      if (timer.current) clearTimeout(timer.current);
      setValue(v);
      timer.current = setTimeout(() => setValue(null), ms);
    },
    [ms],
  );
  return [value, flash];
}
