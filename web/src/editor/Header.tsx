// The editor's header: logo, product name, the credit link to the licences, the update chip, the
// signal-flow switch and the help menu.

import { type ReactNode } from 'react';
import logoUrl from '../assets/logo.svg';

interface Props {
  product: string;
  /** Extra items before the right-hand tools (the effect-only editor's "FX"). */
  children?: ReactNode;
  tools?: ReactNode;
}

export function Header({ product, children, tools }: Props) {
  return (
    <header className="editor-header">
      <img src={logoUrl} alt="" className="editor-logo" />
      <strong className="editor-product">{product}</strong>
      {children}
      <span style={{ flex: 1 }} />
      {tools}
    </header>
  );
}
