// The patch bar: previous / next (through the browser's scope, else the patch's folder), the patch
// name with its folder (each opening the preset menu), the modified mark, the save button, the
// scope label, the signal-flow switch, the menu pin and the preset browser button.

import { memo } from 'react';
import { HostBridge } from '../bridge/HostBridge';
import { HintLabel } from '../components/HintLabel';
import { Icon } from '../components/icons';
import { useRegisteredRef } from '../controls/elementRegistry';
import { useT } from '../i18n/translate';
import { kActionModuleIds } from '../params/moduleId';
import { parentFolderOf } from '../presets/libraryEntries';
import { currentPatchStep, openPresetMenu, stepPatch } from '../presets/presetActions';
import { usePresetBrowserStore } from '../presets/presetBrowserStore';
import { useIsModified, useBankStore } from '../stores/bankStore';
import { usePresetLibraryStore } from '../stores/presetLibraryStore';
import { useUiPrefsStore } from '../stores/uiPrefsStore';
import { PageButton } from '../components/PageButton';

function StepButton({ step }: { step: -1 | 1 }) {
  const t = useT();
  // Follows the listing, the scope and the current patch.
  usePresetLibraryStore((s) => s.patches);
  usePresetBrowserStore((s) => s.navScope);
  useBankStore((s) => s.patch.path);
  const { mode, target } = currentPatchStep(step);
  const id = step < 0 ? kActionModuleIds.patchPrev : kActionModuleIds.patchNext;
  const ref = useRegisteredRef(id);
  const tip =
    mode === 'scope'
      ? t(step < 0 ? 'presetPrevInScope' : 'presetNextInScope')
      : t(step < 0 ? 'presetPrevInFolder' : 'presetNextInFolder');
  return (
    <PageButton
      ref={ref}
      className="icon-button"
      data-control-id={id}
      title={tip}
      disabled={target === null}
      onClick={() => stepPatch(step)}
    >
      <Icon name={step < 0 ? 'prev' : 'next'} size={14} />
    </PageButton>
  );
}

const PatchName = memo(function PatchName() {
  const name = useBankStore((s) => s.patch.name);
  const path = useBankStore((s) => s.patch.path);
  const modified = useIsModified();
  const folder = path && !path.startsWith('builtin:') ? parentFolderOf(path) : '';
  return (
    <span className="patch-name-line">
      {folder && (
        <PageButton
          className="patch-folder"
          data-testid="patch-folder"
          onClick={(e) => openPresetMenu(e.currentTarget, { kind: 'patch', folder })}
        >
          {folder.split('/').join(' / ')} /
        </PageButton>
      )}
      <PageButton className="patch-name-button" onClick={(e) => openPresetMenu(e.currentTarget, { kind: 'patch' })}>
        <span data-testid="patch-name" className="patch-name">
          {name}
          {modified ? ' *' : ''}
        </span>
      </PageButton>
      <HintLabel hint="patch">
        <span className="patch-hint">?</span>
      </HintLabel>
    </span>
  );
});

function ScopeLabel() {
  const t = useT();
  const scope = usePresetBrowserStore((s) => s.navScope);
  const openBrowser = usePresetBrowserStore((s) => s.openBrowser);
  if (!scope) return null;
  return (
    <PageButton
      className="scope-label"
      data-testid="scope-label"
      title={t('presetBrowserScope', { name: scope.label })}
      onClick={openBrowser}
    >
      {scope.label}
    </PageButton>
  );
}

function FlowToggle() {
  const t = useT();
  const on = useUiPrefsStore((s) => s.flowOverlayEnabled);
  const setOn = useUiPrefsStore((s) => s.setFlowOverlayEnabled);
  return (
    <PageButton
      className={on ? 'icon-button on' : 'icon-button'}
      aria-pressed={on}
      aria-label={t('flowOverlay')}
      title={on ? t('flowOverlayToggleOff') : t('flowOverlayToggleOn')}
      data-testid="flow-toggle"
      onClick={() => setOn(!on)}
    >
      <Icon name="flow" size={14} />
    </PageButton>
  );
}

export function PatchBar() {
  const t = useT();
  const pinned = useUiPrefsStore((s) => s.presetMenuPinned);
  const setPinned = useUiPrefsStore((s) => s.setPresetMenuPinned);
  const browserOpen = usePresetBrowserStore((s) => s.open);
  const toggleBrowser = usePresetBrowserStore((s) => s.toggleBrowser);
  const save = () =>
    HostBridge.requestPresetAction({ operation: 'savePatch', defaultName: useBankStore.getState().patch.name });
  return (
    <div className="patch-bar">
      <StepButton step={-1} />
      <StepButton step={1} />
      <PatchName />
      <PageButton className="text-button" onClick={save} data-testid="save-patch">
        <Icon name="save" size={12} />
        {t('savePatch')}
      </PageButton>
      <span style={{ flex: 1 }} />
      <ScopeLabel />
      <FlowToggle />
      <PageButton
        className={pinned ? 'icon-button on' : 'icon-button'}
        aria-pressed={pinned}
        title={pinned ? t('presetMenuPinOn') : t('presetMenuPinOff')}
        data-testid="preset-menu-pin"
        onClick={() => setPinned(!pinned)}
      >
        <Icon name="pin" size={14} />
      </PageButton>
      <PageButton
        className={browserOpen ? 'icon-button on' : 'icon-button'}
        aria-pressed={browserOpen}
        title={t('presetBrowserOpen')}
        data-testid="preset-browser-button"
        onClick={toggleBrowser}
      >
        <Icon name="browser" size={16} />
      </PageButton>
    </div>
  );
}
