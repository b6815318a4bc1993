// The control identity of each control the editor draws (what MIDI learn and the tests address).

import { globalParamModuleId, toneParamModuleId, type ToneSide } from '../params/moduleId';
import { kSyncOfRate } from '../params/paramDisplay';
import { indexOnSide } from '../params/ParamId';

export type Block = 'tone' | 'performance' | 'patch';

/**
 * A tone parameter is "param:<side>:<name>"; the performance block's are global ids on the upper
 * side and have none on the lower side; the patch block's are global.
 */
export function controlIdOf(upper: number, block: Block, side: ToneSide): string | undefined {
  if (block === 'tone') return toneParamModuleId(side, indexOnSide(upper, side));
  if (block === 'performance' && side === 'lower') return undefined;
  return globalParamModuleId(upper);
}

/** The SYNC button of a synced rate. */
export function syncControlIdOf(upperRate: number, block: Block, side: ToneSide): string | undefined {
  return controlIdOf(kSyncOfRate[upperRate].on, block, side);
}
