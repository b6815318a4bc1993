// The SYNC button of a rate with tempo sync: toggles its switch between 0 and 1 as one gesture.

import { kSyncOfRate } from '../params/paramDisplay';
import { useParamStore } from '../stores/paramStore';
import { useRegisteredRef } from './elementRegistry';
import { commitValue } from './paramEdit';

export function SyncButton({ index, controlId, disabled }: { index: number; controlId?: string; disabled: boolean }) {
  const sync = kSyncOfRate[index];
  const on = useParamStore((s) => (s.values[sync.on] ?? 0) >= 0.5);
  const ref = useRegisteredRef(controlId);
  return (
    <button
      ref={ref}
      type="button"
      tabIndex={-1}
      className={on ? 'sync-button on' : 'sync-button'}
      data-control-id={controlId}
      aria-pressed={on}
      aria-disabled={disabled ? 'true' : undefined}
      disabled={disabled}
      onClick={() => commitValue(sync.on, on ? 0 : 1)}
    >
      SYNC
    </button>
  );
}
