// A vertical fader bound to one parameter: dragging moves the thumb with the pointer (one fifth with
// a modifier), the wheel steps, Ctrl/Meta-click resets, a double click opens the value entry. A rate
// with tempo sync shows its SYNC button and, while synced, snaps to the sync divisions.

import { memo, type ReactNode } from 'react';
import { ReadoutView } from '../components/ParamReadout';
import { kSyncOfRate } from '../params/paramDisplay';
import { ControlLabel } from './ControlLabel';
import { useParamControl } from './useParamControl';
import { SyncButton } from './SyncButton';

export interface FaderProps {
  index: number;
  label: string;
  hint?: number | string;
  controlId?: string;
  /** The control identity of the SYNC button, for a rate with tempo sync. */
  syncControlId?: string;
  disabled?: boolean;
  /** Scale marks beside the track: text and position from the top (0..1). */
  marks?: readonly (readonly [string, number])[];
  children?: ReactNode;
}

/** Thumb height at scale 1; the travel is the track length without it. */
const kThumbPx = 8;

export const Fader = memo(function Fader(props: FaderProps) {
  const { index, label, hint, controlId, syncControlId, marks } = props;
  const { value, readout, readoutChars, disabled, bipolar, sliderProps } = useParamControl({
    index,
    label,
    travelPx: (el) => el.clientHeight - kThumbPx,
    controlId,
    disabled: props.disabled,
  });
  const pct = value * 100;
  const fill = bipolar
    ? { bottom: `${Math.min(pct, 50)}%`, height: `${Math.abs(pct - 50)}%` }
    : { bottom: 0, height: `${pct}%` };
  return (
    <div className="control fader" style={{ opacity: disabled ? 0.4 : 1 }}>
      <ControlLabel text={label} hint={hint ?? index} />
      <div className="fader-body">
        {marks && (
          <div className="fader-marks" aria-hidden="true">
            {marks.map(([text, at]) => (
              <span key={text} style={{ top: `${at * 100}%` }}>
                {text}
              </span>
            ))}
          </div>
        )}
        <div {...sliderProps} aria-orientation="vertical" className="fader-track">
          <div className="fader-slot">
            <div className="fader-fill" style={fill} />
          </div>
          <div className="fader-thumb" style={{ bottom: `calc(${value} * (100% - ${kThumbPx}px))` }} />
        </div>
      </div>
      {kSyncOfRate[index] && <SyncButton index={index} controlId={syncControlId} disabled={disabled} />}
      <ReadoutView index={index} readout={readout} stacked className="control-readout" minChars={readoutChars} />
      {props.children}
    </div>
  );
});
