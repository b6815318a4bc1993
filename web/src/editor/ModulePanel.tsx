// A titled module panel: the tone's colour strip, the title, the module clipboard buttons and the
// controls; its flow id names it for the signal-flow overlay.

import { memo, type ReactNode } from 'react';
import { useFlowDimmed } from './flowStore';

export const kToneColors = { upper: '#4fc3f7', lower: '#ff9e40', patch: '#9e9e9e' } as const;

interface Props {
  /** "<tone>:<module>" for the modules of a tone, "patch:<module>" for the patch block. */
  flowId?: string;
  title: string;
  color: string;
  disabled?: boolean;
  tools?: ReactNode;
  children: ReactNode;
}

export const ModulePanel = memo(function ModulePanel({ flowId, title, color, disabled, tools, children }: Props) {
  const dimmed = useFlowDimmed(flowId);
  return (
    <section className="module" data-flow-id={flowId} style={{ opacity: dimmed ? 0.35 : disabled ? 0.45 : 1 }}>
      <header className="module-title" style={{ borderTopColor: color }}>
        <span>{title}</span>
        {tools}
      </header>
      <div className="module-body">{children}</div>
    </section>
  );
});
