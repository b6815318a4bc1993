// A button that flips a parameter between 0 and 1 as one gesture (SYNC, EFFECT LOCK).

import type { ReactNode } from 'react';
import { useParamStore } from '../stores/paramStore';
import { useRegisteredRef } from './elementRegistry';
import { commitValue } from './paramEdit';
import { PageButton } from '../components/PageButton';

interface Props {
  index: number;
  controlId?: string;
  className: string;
  disabled?: boolean;
  /** The tooltip for each state. */
  title?: (on: boolean) => string;
  children: (on: boolean) => ReactNode;
}

export function ParamToggle({ index, controlId, className, disabled, title, children }: Props) {
  const on = useParamStore((s) => (s.values[index] ?? 0) >= 0.5);
  const ref = useRegisteredRef(controlId);
  return (
    <PageButton
      ref={ref}
      className={on ? `${className} on` : className}
      data-control-id={controlId}
      aria-pressed={on}
      aria-disabled={disabled ? 'true' : undefined}
      disabled={disabled}
      title={title?.(on)}
      onClick={() => commitValue(index, on ? 0 : 1)}
    >
      {children(on)}
    </PageButton>
  );
}
