// The SYSEX panel: its legend with the hint, the MIDI port menu, and the Import, Export and Dump menus.

import { useState } from 'react';
import MenuItem from '@mui/material/MenuItem';
import { HintLabel } from '../components/HintLabel';
import { PageButton } from '../components/PageButton';
import { PageMenu } from '../components/Overlays';
import { useT } from '../i18n/translate';
import type { TextKey } from '../i18n/dictionary';
import { MidiPortMenu } from '../learn/MidiPortMenu';
import { openBankBuilder } from './bankBuild';
import { dumpCurrentPatch, dumpFromFile, exportCurrentPatch, importFromFile, importFromHardware } from './mksTransfers';

function SysexMenu({ id, label, items }: { id: string; label: TextKey; items: [TextKey, () => void][] }) {
  const t = useT();
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  return (
    <>
      <PageButton
        className="chip-button"
        data-testid={id}
        aria-haspopup="menu"
        onClick={(e) => setAnchor(e.currentTarget)}
      >
        {t(label)}
      </PageButton>
      {anchor && (
        <PageMenu open anchorEl={anchor} onClose={() => setAnchor(null)}>
          {items.map(([text, run]) => (
            <MenuItem
              key={text}
              dense
              onClick={() => {
                setAnchor(null);
                run();
              }}
            >
              {t(text)}
            </MenuItem>
          ))}
        </PageMenu>
      )}
    </>
  );
}

const kMenus: [string, TextKey, [TextKey, () => void][]][] = [
  [
    'sysex-import',
    'sysexImport',
    [
      ['sysexImportFromFile', importFromFile],
      ['sysexImportFromHardware', importFromHardware],
    ],
  ],
  [
    'sysex-export',
    'sysexExport',
    [
      ['sysexExportCurrentPatch', exportCurrentPatch],
      ['sysexExportBankBuilder', openBankBuilder],
    ],
  ],
  [
    'sysex-dump',
    'sysexDump',
    [
      ['sysexDumpFromCurrentPatch', dumpCurrentPatch],
      ['sysexDumpFromMidFile', () => void dumpFromFile()],
    ],
  ],
];

export function SysexPanel() {
  return (
    <div className="sysex-panel" data-testid="sysex-panel">
      <span className="footer-legend">
        <HintLabel hint="sysex">SYSEX</HintLabel>
      </span>
      <MidiPortMenu />
      {kMenus.map(([id, label, items]) => (
        <SysexMenu key={id} id={id} label={label} items={items} />
      ))}
    </div>
  );
}
