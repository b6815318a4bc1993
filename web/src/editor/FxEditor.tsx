// The effect-only editor: 900 x 200, header with the logo and "FX", the effect chain with the hint
// switch beside it, the master volume and the meter with narrow bars. Its size is fixed, so it has no
// resize grip.

import { kProductName } from '../site';
import { LanguageSwitch } from '../components/LanguageSwitch';
import { OutputMeter } from '../meter/OutputMeter';
import { EffectChain } from '../fx/EffectChain';
import { MasterVolume } from './Footer';
import { Header } from './Header';

export function FxEditor() {
  return (
    <div
      data-testid="fx-editor"
      className="editor fx"
      style={{ ['--f' as string]: 0.9, ['--label-px' as string]: '8px' }}
    >
      <Header product={kProductName.fx}>
        <span className="fx-badge">FX</span>
      </Header>
      <div className="fx-body">
        <div className="fx-chain">
          <EffectChain />
        </div>
        <div className="fx-side">
          <LanguageSwitch vertical />
        </div>
        <MasterVolume />
        <OutputMeter barWidth={8} />
      </div>
    </div>
  );
}
