// The instrument editor: header, patch bar, the tone area (tabs and one tone, or both tones
// expanded) and the footer; sizes follow the interface scale.

import { HelpMenu } from '../header/HelpMenu';
import { useT } from '../i18n/translate';
import { PresetBrowser } from '../presets/PresetBrowser';
import { usePresetBrowserStore } from '../presets/presetBrowserStore';
import { PresetMenu } from '../presets/PresetMenu';
import { LearnOverlay } from '../learn/LearnOverlay';
import { BankBuilderDialog } from '../mks/BankBuilderDialog';
import { kProductName } from '../site';
import { useBankStore } from '../stores/bankStore';
import { useParamStore } from '../stores/paramStore';
import { useUiPrefsStore } from '../stores/uiPrefsStore';
import { ResizeGrip } from '../components/ResizeGrip';
import { FlowOverlay } from './FlowOverlay';
import { Footer } from './Footer';
import { Header } from './Header';
import { PatchBar } from './PatchBar';
import { TonePanel } from './TonePanel';
import { ToneName } from './ToneName';
import { ExpandToggle, ToneTabs } from './ToneTabs';
import { useScaleStyle } from './useScaleStyle';
import type { ToneSide } from '../params/moduleId';

function ExpandedTones() {
  const order = useUiPrefsStore((s) => s.toneTabOrder);
  const upperHidden = useBankStore((s) => s.upperHidden);
  return (
    <>
      {order.map((side: ToneSide, i) => (
        <div key={side} className="expanded-tone">
          <div className={`expanded-tone-header ${side}`}>
            <span className="tone-tab-legend">{side === 'upper' ? 'UPPER TONE' : 'LOWER TONE'}</span>
            <ToneName side={side} />
            {i === 0 && <span style={{ flex: 1 }} />}
            {i === 0 && <ExpandToggle />}
          </div>
          <TonePanel side={side} withPatchBlock={side === 'upper'} hidden={side === 'upper' && upperHidden} />
        </div>
      ))}
    </>
  );
}

function ToneArea() {
  const t = useT();
  const ready = useParamStore((s) => s.isInitialized);
  const renderedLower = useBankStore((s) => s.renderedLower);
  const editTarget = useBankStore((s) => s.editTarget);
  const upperHidden = useBankStore((s) => s.upperHidden);
  if (!ready) return <div className="tone-area waiting">{t('waitingForSchema')}</div>;
  if (renderedLower) {
    return (
      <div className="tone-area expanded">
        <ExpandedTones />
      </div>
    );
  }
  const side: ToneSide = editTarget === 'lowerTone' ? 'lower' : 'upper';
  return (
    <div className="tone-area">
      <ToneTabs />
      <TonePanel key={side} side={side} withPatchBlock hidden={upperHidden} />
    </div>
  );
}

function BrowserPanel() {
  const open = usePresetBrowserStore((s) => s.open);
  return open ? <PresetBrowser /> : null;
}

export function InstrumentEditor() {
  const scale = useScaleStyle();
  return (
    <div data-testid="instrument-editor" className="editor" style={scale}>
      <Header product={kProductName.synth} tools={<HelpMenu />} />
      <PatchBar />
      <div className="tone-area-wrap">
        <ToneArea />
        <BrowserPanel />
      </div>
      <Footer />
      <FlowOverlay />
      <PresetMenu />
      <LearnOverlay />
      <BankBuilderDialog />
      <ResizeGrip />
    </div>
  );
}
