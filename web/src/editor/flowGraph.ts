// The signal-flow overlay's graph: the edges between the module flow ids of each tone, their types,
// labels and the conditions on the tone's values under which they carry signal, and the geometry of
// an edge drawn between two module panels.

import type { FlowTextKey } from '../i18n/flowTexts';
import type { ToneSide } from '../params/moduleId';
import { indexOnSide, ParamId as P } from '../params/ParamId';
import { kChoiceLabels } from '../params/paramDisplay';
import { choiceIndex } from '../params/valueDisplay';

export type FlowEdgeType = 'audio' | 'mod' | 'sync';

/** The flow id of the first effect slot's tile, where both tones' audio leaves the tone. */
export const kFirstSlotFlowId = 'fx:slot0';

/** A condition on a choice parameter of the tone (upper-side index), by the choice's label. */
interface Condition {
  param: number;
  is?: string;
  not?: string;
}

interface EdgeDef {
  from: string;
  to: string;
  type: FlowEdgeType;
  label?: FlowTextKey;
  when?: Condition;
  /** Sideways shift of the drawn line in px, for edges that share their two modules. */
  offset?: number;
}

export interface FlowEdge extends EdgeDef {
  /** "<from>-><to>" in full flow ids, e.g. "upper:hpf->upper:vcf". */
  id: string;
  side: ToneSide;
}

const audio = (from: string, to: string): EdgeDef => ({ from, to, type: 'audio' });
const mod = (from: string, to: string, label?: FlowTextKey, when?: Condition): EdgeDef => ({
  from,
  to,
  type: 'mod',
  label,
  when,
});

// Module names are a tone's flow ids without the tone; a name with a colon is a flow id of its own.
const kEdgeDefs: readonly EdgeDef[] = [
  audio('vco-1', 'mixer'),
  audio('vco-2', 'mixer'),
  audio('mixer', 'hpf'),
  audio('hpf', 'vcf'),
  audio('vcf', 'vca'),
  audio('vca', kFirstSlotFlowId),

  mod('lfo-1', 'vco-mod', 'flowLfo1Amount'),
  mod('lfo-1', 'pwm', 'flowPwmSourceLfo', { param: P.PWMSource, is: 'LFO-1' }),
  mod('lfo-1', 'vcf', 'flowVcfLfo1Amount'),
  mod('lfo-1', 'vca', 'flowVcaLfo1Amount'),
  mod('env-1', 'vco-mod', 'flowEnv1Amount'),
  mod('env-1', 'pwm', 'flowPwmSourceEnv', { param: P.PWMSource, is: 'ENV-1' }),
  mod('env-1', 'vcf', 'flowVcfEnvSelect1', { param: P.VCFEnvSelect, is: 'ENV-1' }),
  mod('env-1', 'vco-1', 'flowXmodEnvDepth'),
  mod('env-2', 'vcf', 'flowVcfEnvSelect2', { param: P.VCFEnvSelect, is: 'ENV-2' }),
  mod('env-2', 'vca', 'flowVcaEnvelope'),
  mod('vco-mod', 'vco-1', undefined, { param: P.VCO1ModMode, not: 'OFF' }),
  mod('vco-mod', 'vco-2', undefined, { param: P.VCO2ModMode, not: 'OFF' }),
  mod('pwm', 'vco-1', 'flowPulseWidth'),
  mod('pwm', 'vco-2', 'flowPulseWidth'),
  mod('key-follow', 'vco-1', 'flowKeyFollow', { param: P.VCOKeyFollowSel, not: 'VCO-2' }),
  mod('key-follow', 'vco-2', 'flowKeyFollow', { param: P.VCOKeyFollowSel, not: 'VCO-1' }),
  mod('key-follow', 'pwm', 'flowPwmSourceKbd', { param: P.PWMSource, is: 'KBD' }),
  mod('vco-2', 'vco-1', 'flowCrossMod'),
  mod('dynamics', 'env-1', undefined, { param: P.Env1DynamicsOn, is: 'On' }),
  mod('dynamics', 'env-2', undefined, { param: P.Env2DynamicsOn, is: 'On' }),

  { ...mod('vco-1', 'vco-2', 'flowHardSync12', { param: P.VCOSync, is: '1→2' }), type: 'sync', offset: 10 },
  { ...mod('vco-2', 'vco-1', 'flowHardSync21', { param: P.VCOSync, is: '2→1' }), type: 'sync', offset: -10 },

  mod('glide', 'vco-1', 'flowPortamento'),
  mod('glide', 'vco-2', 'flowPortamento'),
  mod('glide', 'vcf', 'flowPortamentoKeyFollow'),
  mod('pitch-bend', 'vco-1'),
  mod('pitch-bend', 'vco-2'),
  mod('after-touch', 'vco-1', 'flowLfo2Vibrato', { param: P.LFO2Mode, is: 'VCO' }),
  mod('after-touch', 'vco-2', 'flowLfo2Vibrato', { param: P.LFO2Mode, is: 'VCO' }),
  mod('after-touch', 'vcf', 'flowLfo2Cutoff', { param: P.LFO2Mode, is: 'VCF' }),
];

const onSide = (name: string, side: ToneSide) => (name.includes(':') ? name : `${side}:${name}`);

/** Every edge of both tones, with full flow ids. */
export const kFlowEdges: readonly FlowEdge[] = (['upper', 'lower'] as const).flatMap((side) =>
  kEdgeDefs.map((d) => {
    const from = onSide(d.from, side);
    const to = onSide(d.to, side);
    return { ...d, from, to, side, id: `${from}->${to}` };
  }),
);

function holds(edge: FlowEdge, values: Record<number, number>): boolean {
  const c = edge.when;
  if (!c) return true;
  const labels = kChoiceLabels[c.param];
  const index = indexOnSide(c.param, edge.side);
  const label = labels[choiceIndex(values[index] ?? 0, labels.length)];
  return c.is !== undefined ? label === c.is : label !== c.not;
}

/** The edges that touch the module and whose condition holds for the current values. */
export function activeFlowEdges(flowId: string, values: Record<number, number>): FlowEdge[] {
  return kFlowEdges.filter((e) => (e.from === flowId || e.to === flowId) && holds(e, values));
}

/** The module and its neighbours along its active edges. */
export function flowNeighbours(flowId: string, values: Record<number, number>): string[] {
  const near = new Set([flowId]);
  for (const e of activeFlowEdges(flowId, values)) near.add(e.from === flowId ? e.to : e.from);
  return [...near];
}

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface Segment {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}

/** How far from a panel's centre a line ends, as a share of its half size: arrows meet inside the panel. */
const kEndInset = 0.45;

/** Where a ray from a point inside the box's centre region leaves that region. */
function leaveInset(b: Box, x: number, y: number, dx: number, dy: number): [number, number] {
  const hw = (b.width / 2) * kEndInset;
  const hh = (b.height / 2) * kEndInset;
  const cx = b.left + b.width / 2;
  const cy = b.top + b.height / 2;
  let t = Infinity;
  if (dx !== 0) t = Math.min(t, ((dx > 0 ? cx + hw : cx - hw) - x) / dx);
  if (dy !== 0) t = Math.min(t, ((dy > 0 ? cy + hh : cy - hh) - y) / dy);
  if (!Number.isFinite(t) || t < 0) t = 0;
  return [x + dx * t, y + dy * t];
}

/**
 * The line drawn for an edge: between the two panels' centres, shifted sideways by `offset` (the
 * side is fixed by the pair of ids, so opposite directions shift apart), from where it leaves the
 * source's centre region to where it enters the target's.
 */
export function edgeSegment(from: Box, to: Box, offset: number, fromId: string, toId: string): Segment {
  const ax = from.left + from.width / 2;
  const ay = from.top + from.height / 2;
  const bx = to.left + to.width / 2;
  const by = to.top + to.height / 2;
  const length = Math.hypot(bx - ax, by - ay) || 1;
  const ux = (bx - ax) / length;
  const uy = (by - ay) / length;
  const sign = fromId < toId ? 1 : -1;
  const nx = -uy * offset * sign;
  const ny = ux * offset * sign;
  const [x1, y1] = leaveInset(from, ax + nx, ay + ny, ux, uy);
  const [x2, y2] = leaveInset(to, bx + nx, by + ny, -ux, -uy);
  return { x1, y1, x2, y2 };
}
