// A segmented switch (oversampling, polyphony): one button per choice; a change is one gesture.

import { useControlName } from './controlName';
import { memo } from 'react';
import { choiceIndex, choiceLabelsOf } from '../params/valueDisplay';
import { useParamStore } from '../stores/paramStore';
import { useRegisteredRef } from './elementRegistry';
import { commitValue } from './paramEdit';
import { PageButton } from '../components/PageButton';

interface Props {
  index: number;
  label: string;
  controlId?: string;
}

export const Segmented = memo(function Segmented({ index, label, controlId }: Props) {
  const name = useControlName(label);
  const labels = choiceLabelsOf(index) ?? [];
  const n = labels.length;
  const registered = useParamStore((s) => s.metas[index] !== undefined);
  const selected = useParamStore((s) => choiceIndex(s.values[index] ?? 0, n));
  const ref = useRegisteredRef(controlId);
  return (
    <div
      ref={ref}
      role="radiogroup"
      aria-label={name}
      aria-disabled={registered ? undefined : 'true'}
      data-control-id={controlId}
      className="segmented"
    >
      {labels.map((text, i) => (
        <PageButton
          key={text}
          role="radio"
          aria-checked={i === selected}
          disabled={!registered}
          className={i === selected ? 'segment on' : 'segment'}
          onClick={() => i !== selected && commitValue(index, n > 1 ? i / (n - 1) : 0)}
        >
          {text}
        </PageButton>
      ))}
    </div>
  );
});
