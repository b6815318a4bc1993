// A rotary knob bound to one parameter: a 240-degree ring from the lower left, or for a bipolar
// parameter an arc from the top both ways; vertical drag, wheel, Ctrl/Meta-click reset, double-click entry.

import { memo } from 'react';
import { ReadoutView } from '../components/ParamReadout';
import { kSyncOfRate } from '../params/paramDisplay';
import { ControlLabel } from './ControlLabel';
import { useParamControl, type CustomDisplay } from './useParamControl';
import { kKnobTravelPx } from './controlMath';
import { knobArcs } from './knobGeometry';
import { SyncButton } from './SyncButton';

export interface KnobProps {
  /** The parameter, as registered; a synced rate edits its division instead. */
  index: number;
  label: string;
  /** The legend's text when it differs from the name (break points for a narrow column). */
  legend?: string;
  hint?: number | string;
  controlId?: string;
  /** Diameter at scale 1 (before the interface scale). */
  size?: number;
  inverted?: boolean;
  disabled?: boolean;
  /** Fewer decimals on a narrow screen. */
  narrowDecimals?: number;
  narrow?: boolean;
  /** The control identity of the SYNC button, for a rate with tempo sync. */
  syncControlId?: string;
  /** Readout and editing of a knob the parameter display rules do not describe (effect slots). */
  custom?: CustomDisplay;
}

const kDefaultSize = 34;

export const Knob = memo(function Knob(props: KnobProps) {
  const { index, label, hint, controlId, size = kDefaultSize, inverted = false, narrowDecimals, narrow } = props;
  const decimals = narrow ? narrowDecimals : undefined;
  const { value, readout, readoutChars, disabled, bipolar, sliderProps } = useParamControl({
    index,
    label,
    travelPx: () => kKnobTravelPx,
    controlId,
    inverted,
    disabled: props.disabled,
    decimals,
    custom: props.custom,
  });
  const shown = inverted ? 1 - value : value;
  const arcs = knobArcs(shown, bipolar);
  return (
    <div className="control knob" style={{ opacity: disabled ? 0.4 : 1 }}>
      <ControlLabel text={props.legend ?? label} hint={hint ?? index} />
      <div
        {...sliderProps}
        className="knob-dial"
        style={{ width: `calc(var(--f) * ${size}px)`, height: `calc(var(--f) * ${size}px)` }}
      >
        <svg viewBox="0 0 40 40" width="100%" height="100%" aria-hidden="true">
          <circle cx="20" cy="20" r="13" className="knob-body" />
          <path d={arcs.track} className="knob-track" />
          {arcs.value && <path d={arcs.value} className="knob-value" />}
          <line
            x1={arcs.pointer[0]}
            y1={arcs.pointer[1]}
            x2={arcs.pointer[2]}
            y2={arcs.pointer[3]}
            className="knob-pointer"
          />
        </svg>
      </div>
      {kSyncOfRate[index] && <SyncButton index={index} controlId={props.syncControlId} disabled={disabled} />}
      <ReadoutView index={index} readout={readout} stacked className="control-readout" minChars={readoutChars} />
    </div>
  );
});
