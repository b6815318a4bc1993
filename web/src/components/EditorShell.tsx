// The frame of both editions' editors: header with name, patch, language, and the resize grip.

import { type ReactNode } from 'react';
import Button from '@mui/material/Button';
import Tooltip from '@mui/material/Tooltip';
import logoUrl from '../assets/logo.svg';
import { useT } from '../i18n/translate';
import { ParamId } from '../params/ParamId';
import { kProductName } from '../site';
import { isModified, screenAllowsExpand, useBankStore } from '../stores/bankStore';
import { useParamStore } from '../stores/paramStore';
import { HintLabel } from './HintLabel';
import { LanguageSwitch } from './LanguageSwitch';
import { ParamReadout } from './ParamReadout';
import { ResizeGrip } from './ResizeGrip';

function Header({ product, children }: { product: string; children?: ReactNode }) {
  return (
    <header
      style={{
        display: 'flex',
        alignItems: 'center',
        gap: 16,
        padding: '8px 12px',
        background: '#252525',
        color: '#e0e0e0',
      }}
    >
      <img src={logoUrl} alt="" width={28} height={28} />
      <strong style={{ fontSize: 18, letterSpacing: 1 }}>{product}</strong>
      {children}
      <span style={{ flex: 1 }} />
      <LanguageSwitch />
    </header>
  );
}

function PatchName() {
  const patch = useBankStore((s) => s.patch);
  useParamStore((s) => s.values);
  const bank = useBankStore();
  return (
    <HintLabel hint="patch">
      <span data-testid="patch-name">
        {patch.name}
        {isModified(bank) ? ' *' : ''}
      </span>
    </HintLabel>
  );
}

function ExpandToggle() {
  const t = useT();
  const expanded = useBankStore((s) => s.expandedTones);
  const setExpanded = useBankStore((s) => s.setExpandedTones);
  const allowed = expanded || screenAllowsExpand();
  const tip = expanded ? t('collapseTones') : allowed ? t('expandTones') : t('expandTonesUnavailable');
  return (
    <Tooltip title={tip}>
      <span>
        <Button
          size="small"
          variant="outlined"
          disabled={!allowed}
          onClick={() => setExpanded(!expanded)}
          data-testid="expand-toggle"
        >
          {expanded ? 'Collapse tones' : 'Expand tones'}
        </Button>
      </span>
    </Tooltip>
  );
}

export function InstrumentEditor() {
  return (
    <div data-testid="instrument-editor" style={{ position: 'fixed', inset: 0, background: '#606F77' }}>
      <Header product={kProductName.synth}>
        <PatchName />
        <ExpandToggle />
        <span>
          <HintLabel hint={ParamId.MasterVolume}>VOLUME</HintLabel> <ParamReadout index={ParamId.MasterVolume} />
        </span>
      </Header>
      <ResizeGrip />
    </div>
  );
}

export function FxEditor() {
  return (
    <div data-testid="fx-editor" style={{ position: 'fixed', inset: 0, background: '#606F77' }}>
      <Header product={kProductName.fx} />
    </div>
  );
}
