// The name a control gives assistive technology: its legend after the tone and module it sits in
// ("Upper VCF FREQ"), so that controls with the same legend in different modules stay apart.

import { createContext, useContext } from 'react';

/** The tone and module of the controls inside, in the page's language; empty outside a module. */
export const ControlNameContext = createContext('');

export function useControlName(label: string): string {
  const where = useContext(ControlNameContext);
  const legend = label.replace(' / ', ' ');
  return where ? `${where} ${legend}` : legend;
}
