// A module's copy and paste buttons: the icons turn green for 900 ms after a copy or a paste, red
// after a paste that does not fit this module.

import { memo } from 'react';
import { copyText, pasteText } from '../clipboard/clipboardActions';
import { moduleClipText, planModulePaste } from '../clipboard/moduleClipboard';
import { Icon } from '../components/icons';
import { useFlash } from '../components/useFlash';
import { commitValue } from '../controls/paramEdit';
import { useT } from '../i18n/translate';
import type { ToneSide } from '../params/moduleId';
import { useParamStore } from '../stores/paramStore';
import type { Block } from './controlIds';
import type { ModuleDef } from './toneLayout';
import { PageButton } from '../components/PageButton';

const kFlashMs = 900;
const kFlashColor = { ok: '#69f0ae', bad: '#ff5252' } as const;

export const ModuleClipboard = memo(function ModuleClipboard(props: { def: ModuleDef; side: ToneSide; block: Block }) {
  const { def, side, block } = props;
  const t = useT();
  const [flash, setFlash] = useFlash<'ok' | 'bad'>(kFlashMs);
  const color = flash ? kFlashColor[flash] : undefined;

  const copy = async () => {
    if (await copyText(moduleClipText(def, side, block, useParamStore.getState().values))) setFlash('ok');
  };
  const paste = async () => {
    const text = await pasteText();
    if (text === null) return;
    const writes = planModulePaste(text, def, side, block, useParamStore.getState().metas);
    if (!writes) {
      setFlash('bad');
      return;
    }
    for (const [index, value] of writes) commitValue(index, value);
    setFlash('ok');
  };

  return (
    <span className="module-tools" style={{ color }}>
      <PageButton className="icon-button" title={t('moduleParamsCopy')} onClick={() => void copy()}>
        <Icon name="copy" size={11} />
      </PageButton>
      <PageButton className="icon-button" title={t('moduleParamsPaste')} onClick={() => void paste()}>
        <Icon name="paste" size={11} />
      </PageButton>
    </span>
  );
});
