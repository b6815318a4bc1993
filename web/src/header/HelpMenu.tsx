// The header's "?" menu: the online manual, the PDF manual in the current language, and the repair
// of missing factory presets when the plug-in reports some missing.

import { useState } from 'react';
import Divider from '@mui/material/Divider';
import MenuItem from '@mui/material/MenuItem';
import { HostBridge } from '../bridge/HostBridge';
import { PageButton } from '../components/PageButton';
import { PageMenu } from '../components/Overlays';
import { useT } from '../i18n/translate';
import { kOnlineManualUrl } from '../site';
import { usePresetLibraryStore } from '../stores/presetLibraryStore';
import { useUiPrefsStore } from '../stores/uiPrefsStore';

export function HelpMenu() {
  const t = useT();
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const missing = usePresetLibraryStore((s) => s.factoryPresetsMissing);
  const inHost = HostBridge.hasHostBridge();
  const close = () => setAnchor(null);
  const run = (action: () => void) => () => {
    close();
    action();
  };
  return (
    <>
      <PageButton
        className="help-button"
        data-testid="help-button"
        aria-haspopup="menu"
        title={t('manualTooltip')}
        onClick={(e) => {
          if (inHost) HostBridge.requestPresetAction({ operation: 'checkFactoryPresets' });
          setAnchor(e.currentTarget);
        }}
      >
        ?
      </PageButton>
      {anchor && (
        <PageMenu open anchorEl={anchor} onClose={close}>
          <MenuItem dense onClick={run(() => HostBridge.openUrl(kOnlineManualUrl))}>
            {t('manualOnline')}
          </MenuItem>
          <MenuItem dense onClick={run(() => HostBridge.openManualPdf(useUiPrefsStore.getState().lang))}>
            {t('manualPdf')}
          </MenuItem>
          {inHost && missing && <Divider />}
          {inHost && missing && (
            <MenuItem
              dense
              onClick={run(() => HostBridge.requestPresetAction({ operation: 'addMissingFactoryPresets' }))}
            >
              {t('addMissingFactoryPresets')}
            </MenuItem>
          )}
        </PageMenu>
      )}
    </>
  );
}
