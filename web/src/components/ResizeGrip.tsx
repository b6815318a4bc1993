// The corner grip that asks the plug-in for a new editor size while it is dragged.

import { useMemo, useRef } from 'react';
import { clampEditorSize, ResizeThrottle } from '../bridge/EditorResize';
import { HostBridge } from '../bridge/HostBridge';
import { useT } from '../i18n/translate';
import { useBankStore } from '../stores/bankStore';
import { useVariantStore } from '../stores/variantStore';
import { useViewportStore } from '../stores/viewportStore';

export function ResizeGrip() {
  const t = useT();
  const throttle = useMemo(() => new ResizeThrottle((s) => HostBridge.requestEditorResize(s.width, s.height)), []);
  const start = useRef<{ x: number; y: number; width: number; height: number } | null>(null);

  const end = () => {
    if (!start.current) return;
    start.current = null;
    throttle.release();
    useViewportStore.getState().setResizing(false);
  };

  return (
    <div
      data-testid="resize-grip"
      title={t('resize')}
      style={{
        position: 'fixed',
        right: 0,
        bottom: 0,
        width: 24,
        height: 24,
        cursor: 'nwse-resize',
        zIndex: 10000,
        touchAction: 'none',
      }}
      onPointerDown={(e) => {
        e.currentTarget.setPointerCapture(e.pointerId);
        start.current = { x: e.clientX, y: e.clientY, width: window.innerWidth, height: window.innerHeight };
        useViewportStore.getState().setResizing(true);
      }}
      onPointerMove={(e) => {
        const s = start.current;
        if (!s) return;
        const size = clampEditorSize(
          { width: s.width + (e.clientX - s.x), height: s.height + (e.clientY - s.y) },
          { expanded: useBankStore.getState().expandedTones, fx: useVariantStore.getState().variant === 'fx' },
        );
        throttle.move(size);
      }}
      onPointerUp={end}
      onPointerCancel={end}
    >
      <svg width="24" height="24" viewBox="0 0 24 24" aria-hidden="true">
        <path d="M22 10 L10 22 M22 16 L16 22" stroke="#a0a0a0" strokeWidth="1.5" />
      </svg>
    </div>
  );
}
