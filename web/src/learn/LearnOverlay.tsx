// MIDI learn's markers: one over every registered, visible control that has a learn target, showing
// "?" for the selected target, else its controller, else "—"; a click selects (or deselects) the
// target, the red "×" clears an assignment, and presses never reach the control beneath. The CC
// editor opens next to the selected marker.

import { useEffect, useLayoutEffect, useState } from 'react';
import { registeredElements, useRegistryRevision } from '../controls/elementRegistry';
import { useT } from '../i18n/translate';
import { useMidiLearnStore } from '../stores/midiStores';
import { useParamStore } from '../stores/paramStore';
import { nextFrame } from '../stores/frames';
import { useViewportStore } from '../stores/viewportStore';
import { CcEditor } from './CcEditor';
import { learnTargetOf } from './learnTargets';
import { markerBox, type Box } from './markerGeometry';
import { PageButton } from '../components/PageButton';

interface Marker {
  id: string;
  target: number;
  box: Box;
}

function measure(values: Record<number, number>): Marker[] {
  const out: Marker[] = [];
  for (const [id, el] of registeredElements()) {
    const target = learnTargetOf(id, values);
    if (target === null) continue;
    const box = markerBox(el);
    if (box) out.push({ id, target, box });
  }
  return out;
}

function LearnMarkers() {
  const t = useT();
  const revision = useRegistryRevision((s) => s.revision);
  const width = useViewportStore((s) => s.viewportWidth);
  const height = useViewportStore((s) => s.viewportHeight);
  // Effect knobs learn by their position among the shown knobs, so slot values move the targets.
  const fxKey = useParamStore((s) => Array.from({ length: 45 }, (_, i) => s.values[117 + i] ?? 0).join());
  const selected = useMidiLearnStore((s) => s.selectedParamIdx);
  const assignments = useMidiLearnStore((s) => s.assignments);
  const { selectTarget, clearTarget } = useMidiLearnStore.getState();
  const [markers, setMarkers] = useState<Marker[]>([]);
  const [selectedEl, setSelectedEl] = useState<HTMLElement | null>(null);

  // Measured after the controls have laid out, and again on the next frame (panels that animate in).
  useLayoutEffect(() => {
    const update = () => setMarkers(measure(useParamStore.getState().values));
    update();
    const frame = nextFrame(update);
    return () => cancelAnimationFrame(frame);
  }, [revision, width, height, fxKey]);
  useEffect(() => {
    const observer = new ResizeObserver(() => setMarkers(measure(useParamStore.getState().values)));
    const root = document.querySelector('.editor');
    if (root) observer.observe(root);
    return () => observer.disconnect();
  }, []);

  return (
    <div className="learn-overlay">
      {markers.map((m) => {
        const isSelected = m.target === selected;
        const cc = assignments[m.target];
        return (
          <div
            key={m.id}
            ref={isSelected ? setSelectedEl : undefined}
            className={isSelected ? 'learn-marker selected' : 'learn-marker'}
            data-testid="learn-marker"
            data-learn-target={m.target}
            data-for={m.id}
            style={{ left: m.box.left, top: m.box.top, width: m.box.width, height: m.box.height }}
            onPointerDown={(e) => {
              e.preventDefault();
              e.stopPropagation();
            }}
            onClick={() => selectTarget(m.target)}
          >
            <span className="learn-marker-text">{isSelected ? '?' : cc !== undefined ? cc : '—'}</span>
            {cc !== undefined && (
              <PageButton
                className="learn-clear"
                title={t('ccClearAssignment')}
                aria-label={t('ccClearAssignment')}
                onPointerDown={(e) => e.stopPropagation()}
                onClick={(e) => {
                  e.stopPropagation();
                  clearTarget(m.target);
                }}
              >
                ×
              </PageButton>
            )}
          </div>
        );
      })}
      {selected !== null && selectedEl && <CcEditor key={selected} target={selected} anchor={selectedEl} />}
    </div>
  );
}

export function LearnOverlay() {
  const active = useMidiLearnStore((s) => s.active);
  return active ? <LearnMarkers /> : null;
}
