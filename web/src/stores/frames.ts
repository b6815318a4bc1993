// Animation-frame scheduling that also works where there is no window (tests run in Node).

export function nextFrame(cb: () => void): number {
  if (typeof requestAnimationFrame === 'function') return requestAnimationFrame(() => cb());
  return setTimeout(cb, 16) as unknown as number;
}

export function cancelFrame(handle: number): void {
  if (typeof cancelAnimationFrame === 'function') cancelAnimationFrame(handle);
  else clearTimeout(handle as unknown as ReturnType<typeof setTimeout>);
}

/** Runs cb on the second animation frame from now. */
export function afterTwoFrames(cb: () => void, track: (h: number) => void): void {
  track(nextFrame(() => track(nextFrame(cb))));
}
