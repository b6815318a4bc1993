// A door for end-to-end tests that run the page against the real plug-in: when the test sets
// `window.__cv9TestHooks = true` before the page starts, the page offers `window.__cv9Test`, which
// drives the page's own bridge exactly as a control does. Pages in a host never see it.

import { HostBridge } from './HostBridge';

export interface TestHooks {
  /** A whole gesture on one parameter: begin, one value, end, as a control sends them. */
  gesture(paramIdx: number, normalized: number): void;
}

export function installTestHooks(): void {
  const w = window as unknown as { __cv9TestHooks?: boolean; __cv9Test?: TestHooks };
  if (w.__cv9TestHooks !== true) return;
  w.__cv9Test = {
    gesture(paramIdx, normalized) {
      HostBridge.beginParamChange(paramIdx);
      HostBridge.setParamValue(paramIdx, normalized);
      HostBridge.endParamChange(paramIdx);
    },
  };
}
