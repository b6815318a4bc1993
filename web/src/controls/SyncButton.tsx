// The SYNC button of a rate with tempo sync: toggles its switch between 0 and 1 as one gesture.

import { kSyncOfRate } from '../params/paramDisplay';
import { ParamToggle } from './ParamToggle';

export function SyncButton({ index, controlId, disabled }: { index: number; controlId?: string; disabled: boolean }) {
  return (
    <ParamToggle index={kSyncOfRate[index].on} controlId={controlId} className="sync-button" disabled={disabled}>
      {() => 'SYNC'}
    </ParamToggle>
  );
}
