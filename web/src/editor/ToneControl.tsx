// One control of a module on a given tone side: the right component, its parameter on that side,
// its control identity and its disabled rule.

import { memo } from 'react';
import { EnvelopeGraph } from '../controls/EnvelopeGraph';
import { Fader } from '../controls/Fader';
import { Knob } from '../controls/Knob';
import { Selector } from '../controls/Selector';
import type { ToneSide } from '../params/moduleId';
import { indexOnSide, ParamId as P } from '../params/ParamId';
import { kSyncOfRate } from '../params/paramDisplay';
import { useParamStore } from '../stores/paramStore';
import { useViewportStore } from '../stores/viewportStore';
import { controlIdOf, syncControlIdOf, type Block } from './controlIds';
import { isDisabledBySetting } from './disabledRules';
import type { ControlDef } from './toneLayout';

interface Props {
  def: ControlDef;
  side: ToneSide;
  block: Block;
  /** The balance knob's label and direction follow the tab order. */
  balance?: { label: string; inverted: boolean };
}

const kEnvIndexes = {
  1: { attack: P.Env1Attack, decay: P.Env1Decay, sustain: P.Env1Sustain, release: P.Env1Release },
  2: { attack: P.Env2Attack, decay: P.Env2Decay, sustain: P.Env2Sustain, release: P.Env2Release },
} as const;

export const ToneControl = memo(function ToneControl({ def, side, block, balance }: Props) {
  const upper = def.kind === 'envelope' ? -1 : def.param;
  const disabled = useParamStore((s) => upper >= 0 && isDisabledBySetting(upper, side, s.values));
  const narrow = useViewportStore((s) => s.isNarrowBreakpoint);
  if (def.kind === 'envelope') {
    const e = kEnvIndexes[def.env];
    const on = (i: number) => indexOnSide(i, side);
    return (
      <EnvelopeGraph
        indexes={{ attack: on(e.attack), decay: on(e.decay), sustain: on(e.sustain), release: on(e.release) }}
      />
    );
  }
  const index = block === 'patch' ? def.param : indexOnSide(def.param, side);
  const controlId = controlIdOf(def.param, block, side);
  switch (def.kind) {
    case 'fader':
      return (
        <Fader
          index={index}
          label={def.label}
          controlId={controlId}
          syncControlId={kSyncOfRate[def.param] ? syncControlIdOf(def.param, block, side) : undefined}
          disabled={disabled}
        />
      );
    case 'knob':
      return (
        <Knob
          index={index}
          label={balance?.label ?? def.label}
          controlId={controlId}
          size={def.size}
          inverted={balance?.inverted}
          disabled={disabled}
          narrow={narrow}
          narrowDecimals={def.param === P.MasterTune ? 0 : undefined}
          syncControlId={kSyncOfRate[def.param] ? syncControlIdOf(def.param, block, side) : undefined}
        />
      );
    case 'selector':
      return (
        <Selector
          index={index}
          label={def.label}
          controlId={controlId}
          disabled={disabled}
          order={def.order}
          icons={def.icons}
          row={def.row}
        />
      );
  }
});
