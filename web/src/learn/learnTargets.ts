// The learn target of a control identity: its parameter index, 10000 + action for the patch buttons,
// and for an effect knob its position among the knobs its slot shows now.

import { fxKnobLearnTarget } from '../params/fxKnobLayout';
import { parseModuleId } from '../params/moduleId';
import { effectTypeFromValue, slotTypeIndex, slotValueIndex } from '../params/ParamId';

const kEffectKnob = /^effect:slot([0-4]):p([0-7])$/;

export function learnTargetOf(controlId: string, values: Record<number, number>): number | null {
  const knob = kEffectKnob.exec(controlId);
  if (knob) {
    const slot = Number(knob[1]);
    const type = effectTypeFromValue(values[slotTypeIndex(slot)] ?? 0);
    const slotValues = Array.from({ length: 8 }, (_, k) => values[slotValueIndex(slot, k)] ?? 0);
    return fxKnobLearnTarget(slot, type, Number(knob[2]), slotValues);
  }
  return parseModuleId(controlId);
}
