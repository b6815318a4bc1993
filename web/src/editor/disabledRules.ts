// Controls that have no effect in the current setting are drawn disabled: the unison detune in Solo
// and Poly-1, the split point unless the key mode is Split-1, the balance in Whole, the LFO-2 rate
// while the LFO-2 selection is VCF.

import { indexOnSide, ParamId as P } from '../params/ParamId';
import type { ToneSide } from '../params/moduleId';

const choice = (values: Record<number, number>, index: number, count: number) =>
  Math.round(Math.min(1, Math.max(0, values[index] ?? 0)) * (count - 1));

const kSolo = 0;
const kPoly1 = 3;
const kWhole = 0;
const kSplit1 = 2;
const kLfo2Vcf = 1;

/** True when the control of this upper-side parameter, on this side, is disabled. */
export function isDisabledBySetting(upper: number, side: ToneSide, values: Record<number, number>): boolean {
  switch (upper) {
    case P.UnisonDetune: {
      const assign = choice(values, indexOnSide(P.AssignMode, side), 5);
      return assign === kSolo || assign === kPoly1;
    }
    case P.SplitPoint:
      return choice(values, P.KeyMode, 4) !== kSplit1;
    case P.Balance:
      return choice(values, P.KeyMode, 4) === kWhole;
    case P.LFO2Rate:
      return choice(values, indexOnSide(P.LFO2Mode, side), 2) === kLfo2Vcf;
    default:
      return false;
  }
}
