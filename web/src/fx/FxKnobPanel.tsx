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

const kColumns = 8;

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

/**
 * Where the legend's long single words may break (a soft hyphen): at the smallest window a column is
 * narrower than these words, and a legend wider than its column runs into its neighbour's. Words with
 * a blank break there by themselves.
 */
const kLegendBreaks: Record<string, string> = {
  Feedback: 'Feed\u00adback',
  Damping: 'Damp\u00ading',
  Diffusion: 'Diffu\u00adsion',
};

export const fxLegend = (label: string) => label.replace(/\w+/g, (w) => kLegendBreaks[w] ?? w);

const FxKnobView = memo(function FxKnobView({
  slot,
  effect,
  knob,
  span,
}: {
  slot: number;
  effect: string;
  knob: FxKnob;
  span: number;
}) {
  const index = slotValueIndex(slot, knob.offset);
  return (
    <div className="fx-knob" style={{ gridColumn: `span ${span}` }}>
      <Knob
        index={index}
        label={knob.label}
        legend={fxLegend(knob.label)}
        hint={fxHintKey(effect, knob.name)}
        controlId={effectKnobModuleId(slot, knob.offset)}
        custom={fxKnobDisplay(index, knob)}
      />
    </div>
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
  // A type with four knobs or fewer spreads them over the eight columns, so that a long choice
  // ("Waveshaper") has the room of two.
  const span = shown.length <= kColumns / 2 ? 2 : 1;
  return (
    <div className="fx-knobs" data-testid="fx-knobs" style={{ opacity: bypass === 'true' ? 0.45 : 1 }}>
      {row.knobs
        .filter((k) => shown.includes(k.offset))
        .map((k) => (
          <FxKnobView key={`${row.type}:${k.offset}`} slot={slot} effect={row.effect} knob={k} span={span} />
        ))}
    </div>
  );
});
