// The SYSEX panel: its legend with the hint, the MIDI port menu, and the transfer menus.

import { HintLabel } from '../components/HintLabel';
import { MidiPortMenu } from '../learn/MidiPortMenu';

export function SysexPanel() {
  return (
    <div className="sysex-panel" data-testid="sysex-panel">
      <span className="footer-legend">
        <HintLabel hint="sysex">SYSEX</HintLabel>
      </span>
      <MidiPortMenu />
    </div>
  );
}
