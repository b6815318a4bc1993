// The footer: the performance wheels, the effect chain, oversampling and polyphony, the SYSEX panel,
// the hint language, the master volume and the output meter.

import { memo } from 'react';
import { LanguageSwitch } from '../components/LanguageSwitch';
import { EffectChain } from '../fx/EffectChain';
import { SysexPanel } from '../mks/SysexPanel';
import { Fader } from '../controls/Fader';
import { PerformanceWheel } from '../controls/PerformanceWheel';
import { Segmented } from '../controls/Segmented';
import { HintLabel } from '../components/HintLabel';
import { OutputMeter } from '../meter/OutputMeter';
import { globalParamModuleId } from '../params/moduleId';
import { ParamId as P } from '../params/ParamId';

/** The VOLUME scale: dB marks at their height from the top. */
export const kVolumeMarks = [
  ['0', 0],
  ['-6', 0.2],
  ['-12', 0.4],
  ['-18', 0.6],
  ['-24', 0.8],
] as const;

export const MasterVolume = memo(function MasterVolume() {
  return (
    <div className="footer-volume">
      <Fader
        index={P.MasterVolume}
        label="VOLUME"
        controlId={globalParamModuleId(P.MasterVolume)}
        marks={kVolumeMarks}
      />
    </div>
  );
});

function SwitchGroup({ index, label }: { index: number; label: string }) {
  return (
    <div className="footer-switch">
      <div className="footer-legend">
        <HintLabel hint={index}>{label}</HintLabel>
      </div>
      <Segmented index={index} label={label} controlId={globalParamModuleId(index)} />
    </div>
  );
}

export function Footer() {
  return (
    <footer className="editor-footer">
      <div className="footer-wheels">
        <PerformanceWheel kind="bend" />
        <PerformanceWheel kind="mod" />
        <PerformanceWheel kind="vol" />
      </div>
      <div className="footer-chain">
        <EffectChain learn />
      </div>
      <div className="footer-column">
        <SwitchGroup index={P.GlobalOversampling} label="OVERSAMPLING" />
        <SwitchGroup index={P.GlobalPolyphony} label="POLYPHONY" />
        <SysexPanel />
      </div>
      <div className="footer-side">
        <LanguageSwitch vertical />
      </div>
      <MasterVolume />
      <OutputMeter />
    </footer>
  );
}
