// What a knob and a fader share: the edited parameter (a synced rate's division), its value,
// readout, disabled state and the drag handling with the value entry on a double click.

import { readoutText, useReadout } from '../components/ParamReadout';
import { kSyncDivisions } from '../params/paramDisplay';
import { displayOf } from '../params/valueDisplay';
import { useParamStore } from '../stores/paramStore';
import { useDragControl } from './useDragControl';
import { useSyncedIndex } from './useSyncedIndex';
import { openValueEntry, paramEntrySpec } from './valueEntry';

interface Options {
  index: number;
  label: string;
  travelPx: (element: HTMLElement) => number;
  controlId?: string;
  inverted?: boolean;
  disabled?: boolean;
  decimals?: number;
}

export function useParamControl({ index, label, travelPx, controlId, inverted = false, disabled, decimals }: Options) {
  const edited = useSyncedIndex(index);
  const synced = edited !== index;
  const registered = useParamStore((s) => s.metas[index] !== undefined);
  const value = useParamStore((s) => s.values[edited] ?? 0);
  const off = disabled || !registered;
  const readout = useReadout(index, decimals);
  const drag = useDragControl({
    index: edited,
    travelPx,
    inverted,
    disabled: off,
    steps: synced ? kSyncDivisions.length : undefined,
    controlId,
    // A synced rate shows a division, like a choice: no typed entry.
    openEntry: synced
      ? undefined
      : () => {
          const spec = paramEntrySpec(index, label.replace(' / ', ' '), inverted);
          if (spec) void openValueEntry(spec);
        },
  });
  // The element that takes the pointer carries the control identity and the slider semantics.
  const sliderProps = {
    ref: drag.ref,
    'data-control-id': controlId,
    role: 'slider',
    'aria-label': label,
    'aria-valuemin': 0,
    'aria-valuemax': 1,
    'aria-valuenow': value,
    'aria-valuetext': readoutText(readout),
    'aria-disabled': off ? ('true' as const) : undefined,
    onPointerDown: drag.onPointerDown,
    onPointerMove: drag.onPointerMove,
    onPointerUp: drag.onPointerUp,
    onPointerCancel: drag.onPointerCancel,
  };
  return { value, readout, disabled: off, bipolar: !synced && displayOf(index)?.bipolar === true, sliderProps };
}
