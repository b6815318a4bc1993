// A selector of labelled choices (a rotary switch's positions): a click sets index / (n - 1) as one
// gesture, the wheel moves one choice per notch (down = next), Ctrl/Meta-click returns to the default.

import { useControlName } from './controlName';
import { memo, useRef } from 'react';
import { WaveIcon } from '../components/WaveIcon';
import { choiceIndex, choiceLabelsOf } from '../params/valueDisplay';
import { useParamStore } from '../stores/paramStore';
import { ControlLabel } from './ControlLabel';
import { isResetClick, WheelNotches } from './controlMath';
import { useWheelRef } from './useWheelRef';
import { commitValue, currentValue } from './paramEdit';
import { PageButton } from '../components/PageButton';

export interface SelectorProps {
  index: number;
  label: string;
  hint?: number | string;
  controlId?: string;
  disabled?: boolean;
  /** Plain-value indexes in the order to list them (the key mode lists Whole, Dual, Split-1, Split-2). */
  order?: readonly number[];
  /** Waveform drawings by choice index, shown instead of the text. */
  icons?: readonly string[];
  /** Lay the choices out in a row instead of a column. */
  row?: boolean;
}

export const Selector = memo(function Selector(props: SelectorProps) {
  const { index, label, hint, controlId, order, icons, row } = props;
  const name = useControlName(label);
  const labels = choiceLabelsOf(index) ?? [];
  const n = labels.length;
  const registered = useParamStore((s) => s.metas[index] !== undefined);
  const selected = useParamStore((s) => choiceIndex(s.values[index] ?? 0, n));
  const disabled = props.disabled || !registered;
  const listed = order ?? labels.map((_, i) => i);
  const notches = useRef(new WheelNotches());

  const choose = (i: number) => commitValue(index, n > 1 ? i / (n - 1) : 0);
  const ref = useWheelRef((e) => {
    if (disabled) return;
    e.preventDefault();
    const notch = notches.current.take(e.deltaY, e.deltaMode);
    if (notch === 0) return;
    const pos = listed.indexOf(choiceIndex(currentValue(index), n));
    const next = Math.min(listed.length - 1, Math.max(0, pos - notch));
    if (next !== pos) choose(listed[next]);
  }, controlId);

  return (
    <div className="control selector" style={{ opacity: disabled ? 0.4 : 1 }}>
      <ControlLabel text={label} hint={hint ?? index} />
      <div
        ref={ref}
        role="radiogroup"
        aria-label={name}
        aria-disabled={disabled ? 'true' : undefined}
        data-control-id={controlId}
        className={`selector-choices${row ? ' row' : ''}${icons ? ' icons' : ''}`}
      >
        {listed.map((i) => (
          <PageButton
            key={i}
            role="radio"
            aria-checked={i === selected}
            title={icons ? labels[i] : undefined}
            disabled={disabled}
            className={i === selected ? 'choice on' : 'choice'}
            onClick={(e) => {
              if (isResetClick(e)) {
                const meta = useParamStore.getState().metas[index];
                if (meta) choose(Math.min(n - 1, Math.max(0, Math.round(meta.default - meta.min))));
              } else {
                choose(i);
              }
            }}
          >
            <span className="choice-led" aria-hidden="true" />
            {icons ? <WaveIcon name={icons[i]} size={14} /> : labels[i]}
          </PageButton>
        ))}
      </div>
    </div>
  );
});
