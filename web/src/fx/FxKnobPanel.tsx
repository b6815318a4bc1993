// The selected slot's visible knobs in a grid of eight columns, labelled and scaled by the effect
// layout table; a bypassed slot's panel is drawn at 45 %.

import { memo } from 'react';
import { Knob } from '../controls/Knob';
import { commitValue, currentValue } from '../controls/paramEdit';
import type { CustomDisplay } from '../controls/useParamControl';
import { effectKnobModuleId } from '../params/moduleId';
import { fxHintKey, layoutOf, shownKnobs, type FxKnob } from '../params/fxKnobLayout';
import { fxReadout, fxUnitHint, parseFxEntry } from '../params/fxMapping';
import { slotValueIndex } from '../params/ParamId';
import { useParamStore } from '../stores/paramStore';
import { readSlot } from './chainModel';
import { useFxChainStore } from './fxChainStore';

export function fxKnobDisplay(index: number, knob: FxKnob): CustomDisplay {
  const n = knob.options?.length;
  return {
    readout: (x) => fxReadout(knob, x),
    bipolar: knob.range?.centre !== undefined,
    steps: n,
    wheelStepOf: n ? () => 1 / (n - 1) : undefined,
    resetValue: () => knob.default,
    entry: knob.options
      ? null
      : () => ({
          title: knob.label.replace(' / ', ' '),
          rawOnly: true,
          rawHint: fxUnitHint(knob),
          defaultText: () => fxReadout(knob, currentValue(index)).text,
          parse: (text) => parseFxEntry(knob, text),
          commit: (v) => commitValue(index, v),
        }),
  };
}

const FxKnobView = memo(function FxKnobView({ slot, effect, knob }: { slot: number; effect: string; knob: FxKnob }) {
  const index = slotValueIndex(slot, knob.offset);
  return (
    <Knob
      index={index}
      label={knob.label}
      hint={fxHintKey(effect, knob.name)}
      controlId={effectKnobModuleId(slot, knob.offset)}
      custom={fxKnobDisplay(index, knob)}
    />
  );
});

export const FxKnobPanel = memo(function FxKnobPanel() {
  const slot = useFxChainStore((s) => s.selected);
  // The shown knobs depend on the type and on the choice a visibility rule names.
  const key = useParamStore((s) => {
    const d = readSlot(slot, s.values);
    return `${d.type}|${d.bypass}|${shownKnobs(d.type, d.params)
      .map((k) => k.offset)
      .join(',')}`;
  });
  const [type, bypass, offsets] = key.split('|');
  const row = layoutOf(Number(type));
  const shown = offsets === '' ? [] : offsets.split(',').map(Number);
  return (
    <div className="fx-knobs" data-testid="fx-knobs" style={{ opacity: bypass === 'true' ? 0.45 : 1 }}>
      {row.knobs
        .filter((k) => shown.includes(k.offset))
        .map((k) => (
          <FxKnobView key={`${row.type}:${k.offset}`} slot={slot} effect={row.effect} knob={k} />
        ))}
    </div>
  );
});
