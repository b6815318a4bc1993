// A tempo-synced rate control edits its division parameter while its sync switch is on.

import { kSyncOfRate } from '../params/paramDisplay';
import { useParamStore } from '../stores/paramStore';

export function useSyncedIndex(index: number): number {
  const sync = kSyncOfRate[index];
  const on = useParamStore((s) => (sync ? (s.values[sync.on] ?? 0) >= 0.5 : false));
  return sync && on ? sync.div : index;
}
