// The patch bar: the patch name with its modified mark, the save button, previous / next, the scope
// label, the pin and the preset browser button.

import { memo } from 'react';
import { HintLabel } from '../components/HintLabel';
import { Icon } from '../components/icons';
import { HostBridge } from '../bridge/HostBridge';
import { useT } from '../i18n/translate';
import { useIsModified, useBankStore } from '../stores/bankStore';

const PatchName = memo(function PatchName() {
  const name = useBankStore((s) => s.patch.name);
  const modified = useIsModified();
  return (
    <HintLabel hint="patch">
      <span data-testid="patch-name" className="patch-name">
        {name}
        {modified ? ' *' : ''}
      </span>
    </HintLabel>
  );
});

export function PatchBar() {
  const t = useT();
  const save = () =>
    HostBridge.requestPresetAction({ operation: 'savePatch', defaultName: useBankStore.getState().patch.name });
  return (
    <div className="patch-bar">
      <PatchName />
      <button type="button" tabIndex={-1} className="text-button" onClick={save} data-testid="save-patch">
        <Icon name="save" size={12} />
        {t('savePatch')}
      </button>
    </div>
  );
}
