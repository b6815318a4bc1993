// A label that opens its hint (a parameter's or a key's) in a popover when clicked.

import { useState, type ReactNode } from 'react';
import { hintFor } from '../i18n/hints';
import { useUiPrefsStore } from '../stores/uiPrefsStore';
import { useViewportStore } from '../stores/viewportStore';
import { PagePopover } from './Overlays';
import { WaveIcon } from './WaveIcon';

interface Props {
  hint: number | string;
  children: ReactNode;
}

/** Below this window height (the effect-only editor is 200 px tall) a hint spreads sideways to fit. */
const kWideBelowHeight = 300;

export function HintLabel({ hint, children }: Props) {
  const lang = useUiPrefsStore((s) => s.lang);
  const wide = useViewportStore((s) => s.viewportHeight < kWideBelowHeight);
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const entry = hintFor(hint, lang);
  if (!entry) return <span>{children}</span>;

  const close = () => setAnchor(null);

  return (
    <>
      <span className="hint-label" style={{ cursor: 'help' }} onClick={(e) => setAnchor(e.currentTarget)}>
        {children}
      </span>
      {anchor && (
        <PagePopover
          kind="hint"
          open
          anchorEl={anchor}
          onClose={close}
          anchorOrigin={{ vertical: 'bottom', horizontal: 'left' }}
          slotProps={{
            paper: {
              onClick: close,
              style: wide ? { maxWidth: 'calc(100vw - 32px)', padding: '6px 10px' } : { maxWidth: 380, padding: 12 },
              'data-testid': 'hint-popover',
            } as object,
          }}
        >
          <div style={{ fontWeight: 600, marginBottom: 4 }}>{entry.fullName}</div>
          {entry.description.map((p, i) => (
            <p key={i} style={{ margin: '4px 0' }}>
              {p}
            </p>
          ))}
          {entry.modes && (
            <ul style={{ margin: '4px 0', paddingLeft: 16, ...(wide ? { columns: '3 220px', columnGap: 24 } : {}) }}>
              {entry.modes.map((m) => (
                <li key={m.label} style={{ breakInside: 'avoid' }}>
                  {m.icon && <WaveIcon name={m.icon} />}
                  <strong>{m.label}</strong>: {m.desc}
                </li>
              ))}
            </ul>
          )}
        </PagePopover>
      )}
    </>
  );
}
