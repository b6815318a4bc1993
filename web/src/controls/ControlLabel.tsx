// A control's legend: " / " in a label starts a new line; with a hint it opens the hint popover.

import { memo } from 'react';
import { HintLabel } from '../components/HintLabel';

interface Props {
  text: string;
  hint?: number | string;
  /** Keeps two lines even for a one-line label, so that controls in a row line up. */
  lines?: number;
}

// Memoised: a drag re-renders its control on every frame, and the legend never changes with the value.
export const ControlLabel = memo(function ControlLabel({ text, hint, lines = 2 }: Props) {
  const parts = text.split(' / ');
  const body = (
    <>
      {parts.map((p, i) => (
        <span key={i} style={{ display: 'block' }}>
          {p}
        </span>
      ))}
    </>
  );
  return (
    <div className="control-label" style={{ minHeight: `calc(${lines} * 1.15 * var(--label-px))` }}>
      {hint === undefined ? body : <HintLabel hint={hint}>{body}</HintLabel>}
    </div>
  );
});
