// The signal-flow overlay: while it is on, hovering a module panel draws the edges that touch it and
// carry signal (with arrow heads and labels), and resting on one of its controls for a moment dims
// every module that is neither it nor a neighbour. Lines pass behind the module titles, control
// labels, choice names, readouts and fader caps, and labels sit clear of them (or are left out where
// there is no room), so what a user reads and adjusts stays readable.

import { useEffect, useLayoutEffect, useState } from 'react';
import { useRegistryRevision } from '../controls/elementRegistry';
import { useT } from '../i18n/translate';
import { useParamStore } from '../stores/paramStore';
import { useUiPrefsStore } from '../stores/uiPrefsStore';
import { useViewportStore } from '../stores/viewportStore';
import { clearParts, placeArrow, placeLabel, type Part } from './flowClearance';
import { activeFlowEdges, edgeSegment, flowNeighbours, type Box, type FlowEdge, type Segment } from './flowGraph';
import { useFlowStore } from './flowStore';

/** How long a control must be under the pointer before the modules around it dim. */
const kFlowDimDelayMs = 90;

const kEdgeColor = { audio: '#64a8ff', mod: '#ff6b6b', sync: '#ff6b6b' } as const;

/** Controls are the elements whose cursor says they can be pressed or dragged. */
function isControlCursor(cursor: string): boolean {
  return cursor === 'pointer' || cursor === 'grab' || cursor === 'grabbing' || cursor.endsWith('resize');
}

const flowIdAt = (target: EventTarget | null) =>
  target instanceof Element ? (target.closest('[data-flow-id]')?.getAttribute('data-flow-id') ?? null) : null;

/** Follows the pointer over the page while the overlay is on. */
function useFlowHover(enabled: boolean): void {
  useEffect(() => {
    const set = useFlowStore.setState;
    if (!enabled) {
      set({ hovered: null, dimming: false });
      return;
    }
    let timer: ReturnType<typeof setTimeout> | undefined;
    const onOver = (e: PointerEvent) => {
      const hovered = flowIdAt(e.target);
      const state = useFlowStore.getState();
      if (hovered !== state.hovered) set({ hovered, dimming: false });
      clearTimeout(timer);
      const onControl = hovered !== null && isControlCursor(getComputedStyle(e.target as Element).cursor);
      if (onControl) timer = setTimeout(() => set({ dimming: true }), kFlowDimDelayMs);
      else if (state.dimming) set({ dimming: false });
    };
    const onLeave = (e: PointerEvent) => {
      if (e.relatedTarget !== null) return;
      clearTimeout(timer);
      set({ hovered: null, dimming: false });
    };
    document.addEventListener('pointerover', onOver);
    document.addEventListener('pointerout', onLeave);
    return () => {
      clearTimeout(timer);
      document.removeEventListener('pointerover', onOver);
      document.removeEventListener('pointerout', onLeave);
      set({ hovered: null, dimming: false });
    };
  }, [enabled]);
}

interface Drawn {
  edge: FlowEdge;
  line: Segment;
  parts: Part[];
  /** The arrow head at the end of the drawn parts, unless there is no room for it. */
  arrow: boolean;
  label: { x: number; y: number } | null;
}

/** What the overlay never covers: module titles, control labels, choice names and readouts. */
const kReadSelector = '.module-title > span, .control-label, .choice, .readout';

/** Room kept around a text the overlay leaves clear. */
const kTextPad = 2;
const kLabelFont = { px: 10, weight: 500 };

let measureContext: CanvasRenderingContext2D | null = null;
function labelSize(text: string, family: string): { width: number; height: number } {
  measureContext ??= document.createElement('canvas').getContext('2d');
  if (!measureContext) return { width: text.length * kLabelFont.px * 0.6, height: kLabelFont.px + 4 };
  measureContext.font = `${kLabelFont.weight} ${kLabelFont.px}px ${family}`;
  // The halo (a 3 px stroke) widens the drawn text by its half on each side.
  return { width: measureContext.measureText(text).width + 4, height: kLabelFont.px + 4 };
}

/** The elements matching `selector` on the page, padded, relative to the overlay. */
function textBoxes(origin: DOMRect, selector: string): Box[] {
  return [...document.querySelectorAll(selector)].flatMap((el) => {
    const r = el.getBoundingClientRect();
    return r.width > 0 && r.height > 0
      ? [
          {
            left: r.left - origin.left - kTextPad,
            top: r.top - origin.top - kTextPad,
            width: r.width + 2 * kTextPad,
            height: r.height + 2 * kTextPad,
          },
        ]
      : [];
  });
}

/** Labels sit towards the far end from the hovered module, where lines that share it have parted. */
function measure(svg: SVGSVGElement, hovered: string, edges: FlowEdge[], label: (e: FlowEdge) => string): Drawn[] {
  const origin = svg.getBoundingClientRect();
  const box = (id: string) => {
    const r = document.querySelector(`[data-flow-id="${id}"]`)?.getBoundingClientRect();
    return r && r.width > 0
      ? { left: r.left - origin.left, top: r.top - origin.top, width: r.width, height: r.height }
      : null;
  };
  // Lines pass behind, and labels keep off, everything a user reads or grabs in a panel. A fader's
  // cap counts wherever its travel takes it, so that a drag never moves it under a line.
  const texts = [...textBoxes(origin, kReadSelector), ...textBoxes(origin, '.fader-track')];
  const area = { left: 0, top: 0, width: origin.width, height: origin.height };
  const family = getComputedStyle(svg).fontFamily;
  const taken: Box[] = [];
  return edges.flatMap((edge) => {
    const from = box(edge.from);
    const to = box(edge.to);
    if (!from || !to) return [];
    const labelAt = edge.from === hovered ? 0.65 : 0.35;
    const line = edgeSegment(from, to, edge.offset ?? 0, edge.from, edge.to);
    const { parts, arrow } = placeArrow(line, clearParts(line, texts), texts);
    let at: Drawn['label'] = null;
    const text = label(edge);
    if (text) {
      const size = labelSize(text, family);
      at = placeLabel(line, labelAt, size, [...texts, ...taken], area);
      if (at) taken.push({ left: at.x - size.width / 2, top: at.y - size.height / 2, ...size });
    }
    return [{ edge, line, parts, arrow, label: at }];
  });
}

/** The drawn parts of a line as one path, so the arrow head sits at the end of its last part. */
function pathOf(s: Segment, parts: Part[]): string {
  const at = (t: number) => `${s.x1 + (s.x2 - s.x1) * t} ${s.y1 + (s.y2 - s.y1) * t}`;
  return parts.map(([a, b]) => `M${at(a)}L${at(b)}`).join('');
}

function Arrow({ id, color }: { id: string; color: string }) {
  return (
    <marker id={id} viewBox="0 0 10 10" refX="9" refY="5" markerWidth="7" markerHeight="7" orient="auto">
      <path d="M0 0L10 5L0 10z" fill={color} />
    </marker>
  );
}

export function FlowOverlay() {
  const t = useT();
  const enabled = useUiPrefsStore((s) => s.flowOverlayEnabled);
  const lang = useUiPrefsStore((s) => s.lang);
  useFlowHover(enabled);
  const hovered = useFlowStore((s) => s.hovered);
  // The ids of the edges that carry signal now; a string, so the overlay follows only real changes.
  const edgeKey = useParamStore((s) =>
    hovered
      ? activeFlowEdges(hovered, s.values)
          .map((e) => e.id)
          .join(' ')
      : '',
  );
  const revision = useRegistryRevision((s) => s.revision);
  const width = useViewportStore((s) => s.viewportWidth);
  const height = useViewportStore((s) => s.viewportHeight);
  const [svg, setSvg] = useState<SVGSVGElement | null>(null);
  const [drawn, setDrawn] = useState<Drawn[]>([]);

  useLayoutEffect(() => {
    const values = useParamStore.getState().values;
    useFlowStore.setState({ near: hovered ? flowNeighbours(hovered, values) : [] });
    const label = (e: FlowEdge) => (e.label ? t(e.label) : '');
    setDrawn(svg && hovered ? measure(svg, hovered, activeFlowEdges(hovered, values), label) : []);
    // `t` is new on every render; the language it stands for is the dependency.
  }, [svg, hovered, edgeKey, revision, width, height, lang]);

  if (!enabled) return null;
  return (
    <svg ref={setSvg} data-testid="flow-overlay" className="flow-overlay" aria-hidden="true">
      <defs>
        <Arrow id="flow-arrow-audio" color={kEdgeColor.audio} />
        <Arrow id="flow-arrow-mod" color={kEdgeColor.mod} />
      </defs>
      {drawn.map(({ edge, line, parts, arrow, label }) => (
        <g key={`${edge.id} ${edge.type}`} data-edge={edge.id} data-edge-type={edge.type}>
          {parts.length > 0 && (
            <path
              d={pathOf(line, parts)}
              fill="none"
              stroke={kEdgeColor[edge.type]}
              strokeWidth={2}
              strokeDasharray={edge.type === 'sync' ? '5 3' : undefined}
              markerEnd={arrow ? `url(#flow-arrow-${edge.type === 'audio' ? 'audio' : 'mod'})` : undefined}
            />
          )}
          {edge.label && label && (
            <text x={label.x} y={label.y} className="flow-label">
              {t(edge.label)}
            </text>
          )}
        </g>
      ))}
    </svg>
  );
}
