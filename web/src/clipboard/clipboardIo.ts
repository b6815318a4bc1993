// Clipboard texts: inside a host through the plug-in (the web view's own clipboard may be unavailable
// there), outside through the browser's clipboard.

import { HostBridge } from '../bridge/HostBridge';

export async function writeClipboardText(text: string): Promise<void> {
  if (HostBridge.hasHostBridge()) {
    HostBridge.writeClipboard(text);
    return;
  }
  await navigator.clipboard.writeText(text);
}

/** Rejects when the text cannot be read (no answer in time, or the browser refuses). */
export async function readClipboardText(): Promise<string> {
  if (HostBridge.hasHostBridge()) return HostBridge.readClipboardViaHost();
  return navigator.clipboard.readText();
}

/** Parses a clipboard text as a JSON object; null for anything else. */
export function parseClipboardObject(text: string): Record<string, unknown> | null {
  try {
    const v = JSON.parse(text) as unknown;
    return typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

export const isFiniteNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
