// A parameter's current readout (number and unit) as the value display rules format it. It follows
// only its own parameter (and the sync switch, division and host tempo of a synced rate), so a drag
// re-renders one readout, not all of them.

import { CtrlTag } from '../bridge/msgTags';
import { kSyncOfRate } from '../params/paramDisplay';
import { formatReadout } from '../params/valueDisplay';
import { useMeterStore } from '../stores/meterStore';
import { useParamStore, type ParamState } from '../stores/paramStore';
import { kMonoFont } from './theme';

const kSeparator = '\u0000';

/** The readout of one parameter as "number<NUL>unit" (a string, so the store compares it by value). */
function readoutKey(s: ParamState, index: number, hostTempo: number | undefined, decimals?: number): string {
  if (!s.metas[index]) return '';
  const r = formatReadout(index, { values: s.values, realValues: s.realValues, metas: s.metas, hostTempo }, decimals);
  return r.text + kSeparator + r.unit;
}

export function useReadout(index: number, decimals?: number): { text: string; unit: string } | null {
  const synced = kSyncOfRate[index] !== undefined;
  const hostTempo = useMeterStore((m) => (synced ? m.levels[CtrlTag.HostTempo] : undefined));
  const key = useParamStore((s) => readoutKey(s, index, hostTempo, decimals));
  if (key === '') return null;
  const [text, unit] = key.split(kSeparator);
  return { text, unit };
}

/** The readout as one text, as `aria-valuetext` says it ("549 Hz"). */
export const readoutText = (r: { text: string; unit: string } | null) =>
  r ? (r.unit ? `${r.text} ${r.unit}` : r.text) : '';

interface ViewProps {
  index: number;
  readout: { text: string; unit: string } | null;
  /** Number and unit on two lines, for narrow columns. */
  stacked?: boolean;
  className?: string;
  /** Keeps the readout this many characters wide, so its control does not change width. */
  minChars?: number;
}

/** A readout already computed by its control (which also needs it for `aria-valuetext`). */
export function ReadoutView({ index, readout, stacked, className, minChars }: ViewProps) {
  const cls = className ? `readout ${className}` : 'readout';
  if (!readout)
    return (
      <span className={cls} style={{ opacity: 0.4, fontFamily: kMonoFont }}>
        --
      </span>
    );
  return (
    <span
      data-testid={`readout-${index}`}
      className={cls}
      style={{ fontFamily: kMonoFont, minWidth: minChars ? `${minChars}ch` : undefined }}
    >
      {readout.text}
      {readout.unit && <span style={stacked ? { display: 'block' } : undefined}> {readout.unit}</span>}
    </span>
  );
}

export function ParamReadout({
  index,
  decimals,
  stacked,
  className,
}: {
  index: number;
  decimals?: number;
  stacked?: boolean;
  className?: string;
}) {
  return <ReadoutView index={index} readout={useReadout(index, decimals)} stacked={stacked} className={className} />;
}
