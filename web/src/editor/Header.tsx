// The editor's header: logo, product name, the credit link to the licences, the update chip and the
// editor's own tools (the instrument's help menu).

import { type ReactNode } from 'react';
import logoUrl from '../assets/logo.svg';
import { CreditLink, LicenseDialog } from '../header/LicenseDialog';
import { UpdateChip } from '../header/UpdateChip';

interface Props {
  product: string;
  /** Extra items after the product name (the effect-only editor's "FX"). */
  children?: ReactNode;
  tools?: ReactNode;
}

export function Header({ product, children, tools }: Props) {
  return (
    <header className="editor-header">
      <img src={logoUrl} alt="" className="editor-logo" />
      <strong className="editor-product">{product}</strong>
      {children}
      <CreditLink />
      <span style={{ flex: 1 }} />
      <UpdateChip />
      {tools}
      <LicenseDialog />
    </header>
  );
}
