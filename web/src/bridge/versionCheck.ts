// Warns once when the plug-in and the page come from different releases.

import { t } from '../i18n/translate';
import { kPageVersion, kProductName } from '../site';
import { showDialog } from '../stores/dialogStore';
import { useVariantStore } from '../stores/variantStore';

let checked = false;

export function checkPluginVersion(hostText: string): void {
  if (checked) return;
  checked = true;
  const host = hostText.trim();
  if (host === kPageVersion) return;
  console.warn('[main.tsx] host version mismatch', { host, ui: kPageVersion });
  const product = kProductName[useVariantStore.getState().variant];
  void showDialog({
    title: t('hostVersionMismatchTitle', { product }),
    content: t('hostVersionMismatchBody', { product, host: host || t('hostVersionOlder'), ui: kPageVersion }),
    primaryButton: { text: t('dialogOk'), variant: 'contained' },
  });
}
