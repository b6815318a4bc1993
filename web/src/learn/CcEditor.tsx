// The CC editor of the selected learn target: a number field (Base UI) with steppers, 0..119, and
// "SET"; SET or Enter assigns the rounded, clamped number, Escape deselects the target.

import { useState } from 'react';
import { NumberField } from '@base-ui/react/number-field';
import { PagePopover } from '../components/Overlays';
import { kMaxAssignableCc, useMidiLearnStore } from '../stores/midiStores';
import { PageButton } from '../components/PageButton';

/** The controller a typed number assigns. */
export const assignableCc = (v: number) => Math.min(kMaxAssignableCc, Math.max(0, Math.round(v)));

export function CcEditor({ target, anchor }: { target: number; anchor: HTMLElement }) {
  const current = useMidiLearnStore((s) => s.assignments[target]);
  const [value, setValue] = useState<number | null>(current ?? null);
  const { assignTarget, selectTarget } = useMidiLearnStore.getState();
  const commit = () => {
    if (value !== null && Number.isFinite(value)) assignTarget(target, assignableCc(value));
  };
  return (
    <PagePopover
      open
      onClose={() => selectTarget(null)}
      anchorEl={anchor}
      anchorOrigin={{ vertical: 'bottom', horizontal: 'center' }}
      transformOrigin={{ vertical: 'top', horizontal: 'center' }}
      disableAutoFocus
      disableRestoreFocus
      slotProps={{ paper: { className: 'cc-editor', 'data-testid': 'cc-editor' } as object }}
    >
      <NumberField.Root
        className="cc-field"
        value={value}
        onValueChange={(v) => setValue(v)}
        min={0}
        max={kMaxAssignableCc}
        step={1}
        allowOutOfRange
      >
        <NumberField.Group className="cc-group">
          <NumberField.Decrement className="cc-step">−</NumberField.Decrement>
          <NumberField.Input
            className="cc-input"
            placeholder="--"
            autoFocus
            onKeyDown={(e) => {
              if (e.key === 'Enter') {
                e.preventDefault();
                commit();
              } else if (e.key === 'Escape') {
                e.preventDefault();
                e.stopPropagation();
                selectTarget(null);
              }
            }}
          />
          <NumberField.Increment className="cc-step">+</NumberField.Increment>
        </NumberField.Group>
      </NumberField.Root>
      <PageButton tabIndex={0} className="text-button cc-set" onClick={commit}>
        SET
      </PageButton>
    </PagePopover>
  );
}
