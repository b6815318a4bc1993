// Copy and paste with the failure dialogs both clipboards share.

import { t } from '../i18n/translate';
import { showDialog } from '../stores/dialogStore';
import { readClipboardText, writeClipboardText } from './clipboardIo';

/** Writes the text; a failure is shown to the user and reported as false. */
export async function copyText(text: string): Promise<boolean> {
  try {
    await writeClipboardText(text);
    return true;
  } catch {
    void showDialog({ title: t('clipboardCopyFailedTitle'), content: t('clipboardCopyFailedBody') });
    return false;
  }
}

/** Reads the text; a failure is shown to the user and reported as null. */
export async function pasteText(): Promise<string | null> {
  try {
    return await readClipboardText();
  } catch {
    void showDialog({ title: t('clipboardPasteFailedTitle'), content: t('clipboardReadFailedBody') });
    return null;
  }
}
