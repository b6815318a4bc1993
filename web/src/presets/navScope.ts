// Sending the navigation scope to the plug-in ("setNavScope"): a changed scope goes at once, or after
// 300 ms of quiet when only the search text changed; an unchanged one only flushes or extends a
// pending send.

import { HostBridge } from '../bridge/HostBridge';

export interface NavScope {
  label: string;
  paths: string[];
}

export const kQueryQuietMs = 300;

export const sameScope = (a: NavScope | null, b: NavScope | null) =>
  a === b ||
  (a !== null &&
    b !== null &&
    a.label === b.label &&
    a.paths.length === b.paths.length &&
    a.paths.every((p, i) => p === b.paths[i]));

let pending: { scope: NavScope | null; timer: ReturnType<typeof setTimeout> } | null = null;

function send(scope: NavScope | null): void {
  HostBridge.requestPresetAction({ operation: 'setNavScope', paths: scope ? scope.paths : null });
}

export function flushNavScope(): void {
  if (!pending) return;
  clearTimeout(pending.timer);
  const { scope } = pending;
  pending = null;
  send(scope);
}

function later(scope: NavScope | null): void {
  if (pending) clearTimeout(pending.timer);
  pending = { scope, timer: setTimeout(flushNavScope, kQueryQuietMs) };
}

/** The scope after a filter change; `previous` is the scope before it. */
export function scheduleNavScope(scope: NavScope | null, previous: NavScope | null, queryOnly: boolean): void {
  if (!sameScope(scope, previous)) {
    if (queryOnly) later(scope);
    else {
      if (pending) clearTimeout(pending.timer);
      pending = null;
      send(scope);
    }
    return;
  }
  if (!pending) return;
  if (queryOnly) later(pending.scope);
  else flushNavScope();
}

/** A scope that must reach the plug-in now (cleared by a menu choice, received from the plug-in). */
export function sendNavScopeNow(scope: NavScope | null): void {
  if (pending) clearTimeout(pending.timer);
  pending = null;
  send(scope);
}
