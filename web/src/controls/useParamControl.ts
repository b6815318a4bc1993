// What a knob and a fader share: the edited parameter (a synced rate's division), its value,
// readout, disabled state and the drag handling with the value entry on a double click. Effect
// knobs and the patch volume bring their own readout, steps, reset value and typed entry.

import { useMemo } from 'react';
import { readoutText, useReadout } from '../components/ParamReadout';
import { kSyncDivisions } from '../params/paramDisplay';
import { widestReadout, widestRuleReadout } from '../params/readoutWidth';
import { displayOf, type Readout } from '../params/valueDisplay';
import { useParamStore } from '../stores/paramStore';
import { useControlName } from './controlName';
import { useDragControl } from './useDragControl';
import { useSyncedIndex } from './useSyncedIndex';
import { openValueEntry, paramEntrySpec, type EntrySpec } from './valueEntry';

/** How a control that is not shown by the parameter display rules reads and edits. */
export interface CustomDisplay {
  readout(normalized: number): Readout;
  bipolar: boolean;
  /** Snaps to this many steps (a choice). */
  steps?: number;
  wheelStepOf?: (fine: boolean) => number;
  resetValue?: () => number;
  /** The typed entry; null where there is none (a choice). */
  entry: (() => EntrySpec) | null;
}

export interface ParamControlOptions {
  index: number;
  label: string;
  travelPx: (element: HTMLElement) => number;
  controlId?: string;
  inverted?: boolean;
  disabled?: boolean;
  decimals?: number;
  custom?: CustomDisplay;
}

export function useParamControl(o: ParamControlOptions) {
  const { index, label, inverted = false, custom } = o;
  const edited = useSyncedIndex(index);
  const synced = edited !== index;
  const registered = useParamStore((s) => s.metas[index] !== undefined);
  const name = useControlName(label);
  const value = useParamStore((s) => s.values[edited] ?? 0);
  const off = o.disabled || !registered;
  const shownByRules = useReadout(custom ? -1 : index, o.decimals);
  const readout = custom ? custom.readout(value) : shownByRules;
  // A control's custom display stays the same while it is mounted (effect knobs remount with their type).
  const readoutChars = useMemo(
    () =>
      !registered
        ? 0
        : custom
          ? widestReadout(index, (v) => custom.readout(v).text)
          : widestRuleReadout(index, useParamStore.getState().metas, o.decimals),
    [index, registered, o.decimals],
  );
  const openEntry = () => {
    const spec = custom ? custom.entry?.() : paramEntrySpec(index, label.replace(' / ', ' '), inverted);
    if (spec) void openValueEntry(spec);
  };
  const drag = useDragControl({
    index: edited,
    travelPx: o.travelPx,
    inverted,
    disabled: off,
    steps: custom ? custom.steps : synced ? kSyncDivisions.length : undefined,
    wheelStepOf: custom?.wheelStepOf,
    resetValue: custom?.resetValue,
    controlId: o.controlId,
    // A synced rate shows a division and a custom choice an option: neither takes typed values.
    openEntry: synced || custom?.entry === null ? undefined : openEntry,
  });
  // The element that takes the pointer carries the control identity and the slider semantics.
  const sliderProps = {
    ref: drag.ref,
    'data-control-id': o.controlId,
    role: 'slider',
    'aria-label': name,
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
  const bipolar = custom ? custom.bipolar : !synced && displayOf(index)?.bipolar === true;
  return { value, readout, readoutChars, disabled: off, bipolar, sliderProps };
}
