// Asks the plug-in for its initial state until the parameter list arrives, and settles the edition.

import { HostBridge } from './HostBridge';
import { useParamStore } from '../stores/paramStore';
import { useVariantStore } from '../stores/variantStore';

export const kHandshakeStartMs = 1500;
export const kHandshakeIntervalMs = 500;
export const kHandshakeMaxRequests = 40;
export const kEditionWaitMs = 2000;

export function startInitHandshake(): void {
  if (!HostBridge.hasHostBridge()) return;
  let sent = 0;
  const check = () => {
    if (useParamStore.getState().isInitialized) return;
    if (sent >= kHandshakeMaxRequests) {
      console.error('[main.tsx] schema handshake gave up after retries; UI may stay uninitialized');
      return;
    }
    sent++;
    HostBridge.requestInit();
    setTimeout(check, kHandshakeIntervalMs);
  };
  setTimeout(check, kHandshakeStartMs);
}

/** The page starts as the instrument; without word from the plug-in it settles on that. */
export function startEditionTimer(): void {
  setTimeout(() => {
    if (!useVariantStore.getState().resolved) useVariantStore.getState().markResolved();
  }, kEditionWaitMs);
}
