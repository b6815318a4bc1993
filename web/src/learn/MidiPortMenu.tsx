// The hardware MIDI ports of the MKS-80: opening the menu asks the plug-in to refresh its port lists;
// input and output each open a list of "None" and the ports (or "no devices"); a choice selects and closes.

import { useState } from 'react';
import MenuItem from '@mui/material/MenuItem';
import { Icon } from '../components/icons';
import { PageMenu } from '../components/Overlays';
import { useT } from '../i18n/translate';
import { useMidiPortStore } from '../stores/midiStores';
import { PageButton } from '../components/PageButton';

type Direction = 'in' | 'out';

export function MidiPortMenu() {
  const t = useT();
  const ports = useMidiPortStore();
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const [sub, setSub] = useState<{ direction: Direction; anchor: HTMLElement } | null>(null);
  const close = () => {
    setSub(null);
    setAnchor(null);
  };
  const names = sub ? (sub.direction === 'in' ? ports.inputs : ports.outputs) : [];
  const chosen = sub ? (sub.direction === 'in' ? ports.selectedIn : ports.selectedOut) : '';
  const choose = (name: string) => {
    if (sub?.direction === 'in') ports.selectIn(name);
    else ports.selectOut(name);
    close();
  };
  const row = (direction: Direction, label: string, selected: string) => (
    <MenuItem dense onClick={(e) => setSub({ direction, anchor: e.currentTarget })} aria-haspopup="menu">
      <span className="port-row">
        <span className="port-label">{label}</span>
        <span className="port-name">{selected || t('midiPortNone')}</span>
      </span>
      <Icon name="next" size={10} />
    </MenuItem>
  );
  return (
    <>
      <PageButton
        className="icon-button"
        title={t('midiPortMenuTooltip')}
        data-testid="midi-port-button"
        onClick={(e) => {
          ports.refresh();
          setAnchor(e.currentTarget);
        }}
      >
        <Icon name="chevron" size={12} />
      </PageButton>
      {anchor && (
        <PageMenu open anchorEl={anchor} onClose={close}>
          {row('in', t('midiPortInLabel'), ports.selectedIn)}
          {row('out', t('midiPortOutLabel'), ports.selectedOut)}
        </PageMenu>
      )}
      {sub && (
        <PageMenu
          open
          anchorEl={sub.anchor}
          onClose={() => setSub(null)}
          anchorOrigin={{ vertical: 'top', horizontal: 'right' }}
        >
          <MenuItem dense selected={chosen === ''} onClick={() => choose('')}>
            {t('midiPortNone')}
          </MenuItem>
          {names.length === 0 && (
            <MenuItem dense disabled>
              {t('midiPortNoDevices')}
            </MenuItem>
          )}
          {names.map((n) => (
            <MenuItem key={n} dense selected={n === chosen} onClick={() => choose(n)}>
              {n}
            </MenuItem>
          ))}
        </PageMenu>
      )}
    </>
  );
}
