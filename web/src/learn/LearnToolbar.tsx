// The effect area's MIDI learn entry: the "CC Learn" button while learn is off, and while it is on
// the heading "MIDI CC Learn" with SAVE, LOAD, CLEAR, CLOSE, SET DEFAULT and the knob-mode menu.

import { useState } from 'react';
import MenuItem from '@mui/material/MenuItem';
import { PageMenu } from '../components/Overlays';
import { useT } from '../i18n/translate';
import type { TextKey } from '../i18n/dictionary';
import { useMidiLearnStore } from '../stores/midiStores';
import { useUiPrefsStore, type KnobMode } from '../stores/uiPrefsStore';
import { PageButton } from '../components/PageButton';

const kKnobModes: [KnobMode, TextKey, TextKey][] = [
  ['jump', 'knobModeJump', 'knobModeJumpDesc'],
  ['pickup', 'knobModePickup', 'knobModePickupDesc'],
  ['scaling', 'knobModeScaling', 'knobModeScalingDesc'],
];

function KnobModeMenu() {
  const t = useT();
  const mode = useUiPrefsStore((s) => s.knobMode);
  const setMode = useUiPrefsStore((s) => s.setKnobMode);
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const shown = kKnobModes.find(([m]) => m === mode) ?? kKnobModes[2];
  return (
    <>
      <PageButton
        className="chip-button"
        title={t('midiLearnKnobModeTooltip')}
        data-testid="knob-mode-button"
        onClick={(e) => setAnchor(e.currentTarget)}
      >
        <span className="knob-mode-prefix">{t('knobMode')}: </span>
        {t(shown[1])}
      </PageButton>
      {anchor && (
        <PageMenu open anchorEl={anchor} onClose={() => setAnchor(null)}>
          {kKnobModes.map(([m, label, desc]) => (
            <MenuItem
              key={m}
              dense
              selected={m === shown[0]}
              onClick={() => {
                setMode(m);
                setAnchor(null);
              }}
            >
              <span className="menu-two-lines">
                <span>{t(label)}</span>
                <span className="menu-desc">{t(desc)}</span>
              </span>
            </MenuItem>
          ))}
        </PageMenu>
      )}
    </>
  );
}

export function LearnEntry() {
  const t = useT();
  const open = useMidiLearnStore((s) => s.open);
  return (
    <PageButton className="chip-button" title={t('midiLearnEntryTooltip')} onClick={open} data-testid="cc-learn-button">
      {t('ccLearn')}
    </PageButton>
  );
}

export function LearnToolbar() {
  const t = useT();
  const s = useMidiLearnStore.getState();
  const button = (label: string, onClick: () => void, title?: string) => (
    <PageButton className="chip-button" title={title} onClick={onClick}>
      {label}
    </PageButton>
  );
  return (
    <div className="learn-toolbar" data-testid="midi-learn-toolbar">
      <strong className="learn-heading">MIDI CC Learn</strong>
      {button('SAVE', s.save)}
      {button('LOAD', s.load)}
      {button('CLEAR', s.clearAll)}
      {button('CLOSE', s.close)}
      {button('SET DEFAULT', s.setAsDefault, t('midiLearnSetDefaultTooltip'))}
      <KnobModeMenu />
    </div>
  );
}
