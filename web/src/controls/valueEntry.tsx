// Typing a value: the global dialog with an input, titled by the control's label, with the unit hint
// and (where the parameter allows both) the switch between panel and raw entry. A commit is one gesture.

import ToggleButton from '@mui/material/ToggleButton';
import ToggleButtonGroup from '@mui/material/ToggleButtonGroup';
import { t, useT } from '../i18n/translate';
import { entryModeFor, formatReadout, parseValueEntry, unitHint, type ValueEntryMode } from '../params/valueDisplay';
import { setDialogInputText, showDialog } from '../stores/dialogStore';
import { useMeterStore } from '../stores/meterStore';
import { useParamStore } from '../stores/paramStore';
import { useUiPrefsStore } from '../stores/uiPrefsStore';
import { CtrlTag } from '../bridge/msgTags';
import { commitValue } from './paramEdit';

export type EntryResult = number | 'empty' | 'invalid';

export interface EntrySpec {
  title: string;
  /** Both modes, or raw only. */
  rawOnly: boolean;
  /** The unit hint of raw entry. */
  rawHint: string;
  defaultText(mode: ValueEntryMode): string;
  parse(text: string, mode: ValueEntryMode): EntryResult;
  commit(normalized: number): void;
}

const currentMode = (spec: EntrySpec): ValueEntryMode =>
  spec.rawOnly ? 'raw' : useUiPrefsStore.getState().valueEntryMode;

/** A new mode shows the current value in it, and the field takes the keys again. */
function switchMode(spec: EntrySpec, mode: ValueEntryMode, from: HTMLElement, onShown: (text: string) => void): void {
  useUiPrefsStore.getState().setValueEntryMode(mode);
  const text = spec.defaultText(mode);
  onShown(text);
  setDialogInputText(text);
  const field = from.closest('[role="dialog"]')?.querySelector('input');
  field?.focus();
  field?.select();
}

function EntryModeLine({ spec, onShown }: { spec: EntrySpec; onShown: (text: string) => void }) {
  const tr = useT();
  const preferred = useUiPrefsStore((s) => s.valueEntryMode);
  const mode = spec.rawOnly ? 'raw' : preferred;
  const hint = mode === 'panel' ? '0-100' : spec.rawHint;
  return (
    <div style={{ display: 'flex', alignItems: 'center', gap: 8, marginTop: 4, fontSize: 12, color: '#a0a0a0' }}>
      {!spec.rawOnly && (
        <ToggleButtonGroup
          size="small"
          exclusive
          value={mode}
          onChange={(e, v: ValueEntryMode | null) => v && switchMode(spec, v, e.currentTarget, onShown)}
        >
          <ToggleButton value="panel" data-testid="entry-mode-panel" sx={{ py: 0.25 }}>
            {tr('valueEntryPanel')}
          </ToggleButton>
          <ToggleButton value="raw" data-testid="entry-mode-raw" sx={{ py: 0.25 }}>
            {tr('valueEntryRaw')}
          </ToggleButton>
        </ToggleButtonGroup>
      )}
      <span data-testid="entry-unit-hint">{hint}</span>
    </div>
  );
}

export async function openValueEntry(spec: EntrySpec): Promise<void> {
  // The text the field offers in the current mode: confirmed as it is, it changes nothing (a rounded
  // number read back would move the value).
  let shown = spec.defaultText(currentMode(spec));
  const untouched = (s: string) => s.trim() === shown.trim();
  const text = await showDialog({
    title: spec.title,
    content: '',
    input: {
      defaultValue: shown,
      validate: (s) =>
        !untouched(s) && spec.parse(s, currentMode(spec)) === 'invalid' ? t('valueEntryInvalid') : null,
    },
    extra: <EntryModeLine spec={spec} onShown={(s) => (shown = s)} />,
    primaryButton: { text: t('dialogOk'), variant: 'contained' },
    secondaryButton: { text: t('dialogCancel') },
  });
  if (text === null || text === t('dialogCancel') || untouched(text)) return;
  const value = spec.parse(text, currentMode(spec));
  if (typeof value === 'number') spec.commit(value);
}

/** The entry of a tone, patch or master parameter (Part of the value display rules). */
export function paramEntrySpec(index: number, title: string, inverted: boolean): EntrySpec | null {
  const s = useParamStore.getState();
  const meta = s.metas[index];
  if (!meta) return null;
  return {
    title,
    rawOnly: entryModeFor(index, 'panel') === 'raw',
    rawHint: unitHint(index, meta),
    defaultText(mode) {
      const v = useParamStore.getState().values[index] ?? 0;
      if (mode === 'panel') return String(Math.round((inverted ? 1 - v : v) * 100));
      const hostTempo = useMeterStore.getState().levels[CtrlTag.HostTempo];
      const st = useParamStore.getState();
      const r = formatReadout(index, { values: st.values, realValues: st.realValues, metas: st.metas, hostTempo });
      if (!inverted) return r.text;
      // A control drawn inverted takes its typed number mirrored; offer the number it will read back.
      const shown = Number(r.text.replace(/k$/, '')) * (r.text.endsWith('k') ? 1000 : 1);
      return Number.isFinite(shown) ? String(meta.min + meta.max - shown) : r.text;
    },
    parse: (text, mode) => parseValueEntry(text, mode, index, meta, inverted),
    commit: (v) => commitValue(index, v),
  };
}
