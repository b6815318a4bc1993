// Asks the maker's service once per page whether a newer release exists (only inside a host).

import { useEffect } from 'react';
import { create } from 'zustand';
import { HostBridge } from '../bridge/HostBridge';
import { kPageVersion, kVersionServiceUrl } from '../site';

type Triple = [number, number, number];

/** The first "major.minor.patch" group in a text; none counts as 0.0.0. */
export function versionTriple(text: string): Triple {
  const m = /(\d+)\.(\d+)\.(\d+)/.exec(text);
  return m ? [Number(m[1]), Number(m[2]), Number(m[3])] : [0, 0, 0];
}

/** True when `latest` is newer than `current` at the first part where they differ. */
export function isNewerVersion(latest: string, current: string): boolean {
  const a = versionTriple(latest);
  const b = versionTriple(current);
  for (let i = 0; i < 3; i++) if (a[i] !== b[i]) return a[i] > b[i];
  return false;
}

/** The reply's "version" text, or null for a failed request, a body that is not JSON or no version. */
export async function fetchLatestVersion(fetchFn: typeof fetch = fetch): Promise<string | null> {
  try {
    const reply = await fetchFn(kVersionServiceUrl, { method: 'GET', cache: 'no-store' });
    if (!reply.ok) return null;
    const body: unknown = await reply.json();
    const version = body && typeof body === 'object' ? (body as { version?: unknown }).version : undefined;
    return typeof version === 'string' ? version : null;
  } catch {
    return null;
  }
}

interface UpdateState {
  latest: string | null;
  hasUpdate: boolean;
  /** The chip's delete button: hidden until the page loads again. */
  dismissed: boolean;
}

export const useUpdateStore = create<UpdateState>()(() => ({ latest: null, hasUpdate: false, dismissed: false }));

let started = false;

async function runCheck(): Promise<void> {
  const latest = await fetchLatestVersion();
  if (latest === null) return;
  useUpdateStore.setState({ latest, hasUpdate: isNewerVersion(latest, kPageVersion) });
}

/** The first chip to subscribe starts the one check of the page. */
export function useUpdateCheck(): void {
  useEffect(() => {
    if (started || !HostBridge.hasHostBridge()) return;
    started = true;
    void runCheck();
  }, []);
}
