// The signal-flow overlay: while it is on, hovering a module panel draws the edges that touch it and
// carry signal (with arrow heads and labels), and resting on one of its controls for a moment dims
// every module that is neither it nor a neighbour.

import { useEffect, useLayoutEffect, useState } from 'react';
import { useRegistryRevision } from '../controls/elementRegistry';
import { useT } from '../i18n/translate';
import { useParamStore } from '../stores/paramStore';
import { useUiPrefsStore } from '../stores/uiPrefsStore';
import { useViewportStore } from '../stores/viewportStore';
import { activeFlowEdges, edgeSegment, flowNeighbours, type FlowEdge, type Segment } from './flowGraph';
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
}

/** Labels sit towards the far end from the hovered module, where lines that share it have parted. */
function measure(svg: SVGSVGElement, hovered: string, edges: FlowEdge[]): Drawn[] {
  const origin = svg.getBoundingClientRect();
  const box = (id: string) => {
    const r = document.querySelector(`[data-flow-id="${id}"]`)?.getBoundingClientRect();
    return r && r.width > 0
      ? { left: r.left - origin.left, top: r.top - origin.top, width: r.width, height: r.height }
      : null;
  };
  return edges.flatMap((edge) => {
    const from = box(edge.from);
    const to = box(edge.to);
    const labelAt = edge.from === hovered ? 0.65 : 0.35;
    return from && to ? [{ edge, line: edgeSegment(from, to, edge.offset ?? 0, edge.from, edge.to, labelAt) }] : [];
  });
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
    setDrawn(svg && hovered ? measure(svg, hovered, activeFlowEdges(hovered, values)) : []);
  }, [svg, hovered, edgeKey, revision, width, height]);

  if (!enabled) return null;
  return (
    <svg ref={setSvg} data-testid="flow-overlay" className="flow-overlay" aria-hidden="true">
      <defs>
        <Arrow id="flow-arrow-audio" color={kEdgeColor.audio} />
        <Arrow id="flow-arrow-mod" color={kEdgeColor.mod} />
      </defs>
      {drawn.map(({ edge, line }) => (
        <g key={`${edge.id} ${edge.type}`} data-edge={edge.id} data-edge-type={edge.type}>
          <line
            x1={line.x1}
            y1={line.y1}
            x2={line.x2}
            y2={line.y2}
            stroke={kEdgeColor[edge.type]}
            strokeWidth={2}
            strokeDasharray={edge.type === 'sync' ? '5 3' : undefined}
            markerEnd={`url(#flow-arrow-${edge.type === 'audio' ? 'audio' : 'mod'})`}
          />
          {edge.label && (
            <text x={line.labelX} y={line.labelY} className="flow-label">
              {t(edge.label)}
            </text>
          )}
        </g>
      ))}
    </svg>
  );
}
