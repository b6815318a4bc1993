// A parameter's current readout (number and unit) as the value display rules format it.

import { formatReadout } from '../params/valueDisplay';
import { useMeterStore } from '../stores/meterStore';
import { useParamStore } from '../stores/paramStore';
import { CtrlTag } from '../bridge/msgTags';
import { kMonoFont } from './theme';

export function ParamReadout({ index }: { index: number }) {
  const values = useParamStore((s) => s.values);
  const realValues = useParamStore((s) => s.realValues);
  const metas = useParamStore((s) => s.metas);
  const hostTempo = useMeterStore((s) => s.controls[CtrlTag.HostTempo]);
  const registered = metas[index] !== undefined;
  if (!registered) return <span style={{ opacity: 0.4, fontFamily: kMonoFont }}>--</span>;
  const { text, unit } = formatReadout(index, { values, realValues, metas, hostTempo });
  return (
    <span data-testid={`readout-${index}`} style={{ fontFamily: kMonoFont }}>
      {text}
      {unit && ` ${unit}`}
    </span>
  );
}
