// One tone's modules in three rows; the first row ends with the tone's performance block, the second
// (on the tone that carries it) with the patch block.

import { memo } from 'react';
import { ControlNameContext } from '../controls/controlName';
import { useT } from '../i18n/translate';
import type { ToneSide } from '../params/moduleId';
import { useParamStore } from '../stores/paramStore';
import { useUiPrefsStore } from '../stores/uiPrefsStore';
import type { Block } from './controlIds';
import { isDisabledBySetting } from './disabledRules';
import { ModuleClipboard } from './ModuleClipboard';
import { kToneColors, ModulePanel } from './ModulePanel';
import { ToneControl } from './ToneControl';
import { kPatchModules, kPerformanceModules, kToneRows, type ModuleDef } from './toneLayout';

const ModuleView = memo(function ModuleView({ def, side, block }: { def: ModuleDef; side: ToneSide; block: Block }) {
  const params = def.controls.flatMap((c) => (c.kind === 'envelope' ? [] : [c.param]));
  const allDisabled = useParamStore((s) => params.every((p) => isDisabledBySetting(p, side, s.values)));
  const upperFirst = useUiPrefsStore((s) => s.toneTabOrder[0] === 'upper');
  const t = useT();
  // The patch block belongs to no tone.
  const where =
    block === 'patch' ? def.title : `${t(side === 'upper' ? 'toneNameUpper' : 'toneNameLower')} ${def.title}`;
  const balance =
    def.kind === 'balance'
      ? { label: upperFirst ? 'UPPER / LOWER' : 'LOWER / UPPER', inverted: upperFirst }
      : undefined;
  return (
    <ModulePanel
      flowId={`${block === 'patch' ? 'patch' : side}:${def.flowId}`}
      title={def.title}
      color={block === 'patch' ? kToneColors.patch : kToneColors[side]}
      disabled={allDisabled}
      tools={<ModuleClipboard def={def} side={side} block={block} />}
    >
      <ControlNameContext.Provider value={where}>
        {def.controls.map((c, i) => (
          <ToneControl key={i} def={c} side={side} block={block} balance={balance} />
        ))}
      </ControlNameContext.Provider>
    </ModulePanel>
  );
});

interface Props {
  side: ToneSide;
  withPatchBlock: boolean;
  hidden?: boolean;
}

export const TonePanel = memo(function TonePanel({ side, withPatchBlock, hidden }: Props) {
  return (
    <div className="tone-panel" data-tone={side} style={{ opacity: hidden ? 0 : 1 }}>
      {kToneRows.map((row, r) => (
        <div className="module-row" key={r}>
          {row.map((def) => (
            <ModuleView key={def.flowId} def={def} side={side} block="tone" />
          ))}
          {r === 0 && (
            <div className="module-group">
              {kPerformanceModules.map((def) => (
                <ModuleView key={def.flowId} def={def} side={side} block="performance" />
              ))}
            </div>
          )}
          {r === 1 && withPatchBlock && (
            <div className="module-group">
              {kPatchModules.map((def) => (
                <ModuleView key={def.flowId} def={def} side={side} block="patch" />
              ))}
            </div>
          )}
        </div>
      ))}
    </div>
  );
});
