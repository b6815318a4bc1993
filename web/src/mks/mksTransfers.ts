// The MKS-80 transfers of the SYSEX panel: the actions its menus send and every reply with its
// dialog. Waiting and choice dialogs are kept when another dialog replaces them for a moment. An
// operation the user cancelled answers later (the unit's time-out, or its data after all): that reply
// shows nothing, only a line on the console.

import { createElement } from 'react';
import CircularProgress from '@mui/material/CircularProgress';
import { base64ToBytes, bytesToBase64 } from '../bridge/base64';
import { HostBridge } from '../bridge/HostBridge';
import { registerReplyHandler, type OperationReply } from '../bridge/replyDispatcher';
import type { TextKey } from '../i18n/dictionary';
import { t } from '../i18n/translate';
import { useBankStore } from '../stores/bankStore';
import { showDialog, withdrawDialog, type DialogRequest } from '../stores/dialogStore';
import { useMidiPortStore } from '../stores/midiStores';
import { useParamStore } from '../stores/paramStore';
import { onReadPatchDocuments } from './bankBuild';
import { decodeDump, noPatchesMessage } from './dumpDecoder';
import { currentPatchSmf, reframeDump } from './dumpWriters';

const action = (operation: string, fields: Record<string, unknown> = {}) =>
  HostBridge.requestPresetAction({ operation, ...fields });

const text = (v: unknown) => (typeof v === 'string' ? v : '');
/** The plug-in's words when a message toward the unit did not leave, followed by why (the port). */
const kNotSent = 'Could not send to the MKS-80: ';
const notSent = (m: string) =>
  m.startsWith(kNotSent) ? t('mksSendFailedMessage', { reason: m.slice(kNotSent.length) }) : '';
const messageOr = (reply: OperationReply, fallback: TextKey) =>
  notSent(text(reply.message)) || text(reply.message) || t(fallback);
const info = (title: TextKey, content: string) =>
  void showDialog({ title: t(title), content, primaryButton: { text: t('dialogOk'), variant: 'contained' } });

/** A waiting dialog with a spinner; Cancel closes it and calls `onCancel`. */
function waiting(title: TextKey, content: string, onCancel: () => void): DialogRequest {
  const request: DialogRequest = {
    title: t(title),
    content: createElement(
      'div',
      { style: { display: 'flex', gap: 16, alignItems: 'center', whiteSpace: 'pre-line' } },
      createElement(CircularProgress, { size: 24 }),
      content,
    ),
    primaryButton: { text: t('dialogCancel'), variant: 'outlined' },
    keepWhenReplaced: true,
  };
  void showDialog(request).then((r) => {
    if (r === t('dialogCancel')) onCancel();
  });
  return request;
}

type Waiting = 'unit' | 'send';
let waitingForUnit: DialogRequest | null = null;
let waitingForSend: DialogRequest | null = null;
const closeWaiting = (which: Waiting) => {
  const r = which === 'unit' ? waitingForUnit : waitingForSend;
  if (r) withdrawDialog(r);
  if (which === 'unit') waitingForUnit = null;
  else waitingForSend = null;
};

/** The waits the user cancelled, until the plug-in's last word on them or a new request. */
const cancelled = new Set<Waiting>();
function cancel(which: Waiting): void {
  cancelled.add(which);
  if (which === 'unit') waitingForUnit = null;
  else waitingForSend = null;
}
/** True (and logged) for the reply that ends a wait the user cancelled. */
function endsCancelled(which: Waiting, reply: OperationReply): boolean {
  if (!cancelled.delete(which)) return false;
  console.info(`[mks] ${reply.operation} after Cancel, not shown:`, reply.status, text(reply.message));
  return true;
}

// ---- menu actions ----

export const importFromFile = () => action('importMksDump');

export function importFromHardware(): void {
  cancelled.delete('unit');
  action('requestMksBulkDump');
  closeWaiting('unit');
  // Without an input port nothing can arrive: say so at once, not only when the unit stays silent.
  const noPort = useMidiPortStore.getState().selectedIn === '';
  const content = t('mksBulkDumpWaitingContent') + (noPort ? `\n\n${t('mksChoosePortsFirst')}` : '');
  waitingForUnit = waiting('mksBulkDumpWaitingTitle', content, () => cancel('unit'));
}

export function exportCurrentPatch(): void {
  try {
    const data = currentPatchSmf(useParamStore.getState().values);
    const defaultName = useBankStore.getState().patch.name || 'patch';
    action('exportCurrentAsMid', { defaultName, data: bytesToBase64(data) });
  } catch (e) {
    info('sysexExportErrorTitle', t('sysexExportEncodeFailed', { err: e instanceof Error ? e.message : String(e) }));
  }
}

export const dumpCurrentPatch = () => action('dumpCurrentToMidi');

export async function dumpFromFile(): Promise<void> {
  const choice = await showDialog({
    title: t('dumpMidFilePrepareTitle'),
    content: t('dumpMidFilePrepareContent'),
    primaryButton: { text: t('dialogContinue'), variant: 'contained' },
    secondaryButton: { text: t('dialogCancel') },
  });
  if (choice === t('dialogContinue')) action('loadMksMidForDump');
}

// ---- replies ----

/** The patches of a dump sent to the plug-in to be written, or the dialog that says why not. */
function importDump(reply: OperationReply): void {
  const data = text(reply.data);
  const folder = text(reply.patchFolderPath);
  if (data === '' || folder === '') {
    info('sysexImportErrorTitle', t('sysexImportPayloadEmpty'));
    return;
  }
  let result;
  try {
    result = decodeDump(base64ToBytes(data));
  } catch (e) {
    info('sysexImportErrorTitle', t('sysexImportDecodeFailed', { err: e instanceof Error ? e.message : String(e) }));
    return;
  }
  if (result.patches.length === 0) {
    const why = noPatchesMessage(result.stats);
    info('sysexImportErrorTitle', t(why.key, why.ids !== undefined ? { ids: why.ids } : undefined));
    return;
  }
  action('bulkImportComplete', {
    patchFolderPath: folder,
    sourceName: text(reply.sourceName) || 'MKS80',
    patches: result.patches,
  });
}

/** A file's dump framed again and sent to the unit; a dump with wrong checksums is sent only when confirmed. */
async function sendFileDump(reply: OperationReply): Promise<void> {
  const data = text(reply.data);
  if (data === '') {
    info('dumpMidFileErrorTitle', t('sysexImportPayloadEmpty'));
    return;
  }
  let framed;
  try {
    const bytes = base64ToBytes(data);
    framed = reframeDump(bytes);
    if (!framed) {
      info('dumpMidFileErrorTitle', t(noPatchesMessage(decodeDump(bytes).stats).key));
      return;
    }
  } catch (e) {
    info('dumpMidFileErrorTitle', t('sysexImportDecodeFailed', { err: e instanceof Error ? e.message : String(e) }));
    return;
  }
  if (framed.checksumMismatches > 0) {
    const choice = await showDialog({
      title: t('dumpChecksumWarningTitle'),
      content: t('dumpChecksumWarningContent', { bad: framed.checksumMismatches, total: framed.acceptedFrames }),
      primaryButton: { text: t('dialogSend'), variant: 'contained' },
      secondaryButton: { text: t('dialogCancel') },
    });
    if (choice !== t('dialogSend')) return;
  }
  action('dumpMidFileStart', {
    data: bytesToBase64(framed.bytes),
    datCount: framed.datCount,
    sourceName: text(reply.sourceName) || 'MKS-80 dump',
  });
  closeWaiting('send');
  cancelled.delete('send');
  waitingForSend = waiting('dumpMidFileWaitingTitle', t('dumpMidFileWaitingContent'), () => {
    cancel('send');
    action('dumpMidFileCancel');
  });
}

async function askFormat(reply: OperationReply): Promise<void> {
  closeWaiting('unit');
  const n = typeof reply.datMessages === 'number' ? reply.datMessages : 0;
  const labels = { patchTone: t('mksBulkDumpChoicePatchTone'), mid: t('mksBulkDumpChoiceMid') };
  const choice = await showDialog({
    title: t('mksBulkDumpReceivedTitle'),
    content: t('mksBulkDumpReceivedContent', { n }),
    primaryButton: { text: labels.patchTone, variant: 'contained' },
    secondaryButton: { text: labels.mid, variant: 'outlined' },
    tertiaryButton: { text: t('dialogCancel') },
    keepWhenReplaced: true,
  });
  action('mksBulkDumpFormatChoice', {
    choice: choice === labels.patchTone ? 'patchTone' : choice === labels.mid ? 'mid' : 'cancel',
  });
}

const kOperations = new Set([
  'importMksDump',
  'bulkImportComplete',
  'exportCurrentAsMid',
  'dumpCurrentToMidi',
  'requestMksBulkDump',
  'mksBulkDumpAvailable',
  'mksBulkDumpFormatChoice',
  'loadMksMidForDump',
  'dumpMidFileStart',
  'readPatchDocuments',
]);

export function onMksReply(reply: OperationReply): boolean {
  if (!kOperations.has(reply.operation)) return false;
  const { status } = reply;
  if (reply.operation === 'mksBulkDumpAvailable') {
    // The plug-in holds the received dump until it hears a choice: a cancelled import drops it.
    if (endsCancelled('unit', reply)) action('mksBulkDumpFormatChoice', { choice: 'cancel' });
    else void askFormat(reply);
    return true;
  }
  if (reply.operation === 'requestMksBulkDump') {
    if (status === 'error' && !endsCancelled('unit', reply)) {
      closeWaiting('unit');
      const m = text(reply.message);
      const known = /timed out/i.test(m)
        ? t('mksBulkDumpTimeoutMessage')
        : /discontinued/i.test(m)
          ? t('mksBulkDumpDiscontinuedMessage')
          : /refused/i.test(m)
            ? t('mksBulkDumpRefusedMessage')
            : notSent(m);
      info('mksBulkDumpErrorTitle', known || m || t('mksBulkDumpFailedFallback'));
    }
    return true;
  }
  if (reply.operation === 'readPatchDocuments') {
    onReadPatchDocuments(reply);
    return true;
  }
  if (reply.operation === 'dumpMidFileStart') {
    closeWaiting('send');
    if (endsCancelled('send', reply)) return true;
  }
  if (status === 'cancelled') return true;
  switch (reply.operation) {
    case 'importMksDump':
      if (status === 'error') info('sysexImportErrorTitle', messageOr(reply, 'sysexImportFailedFallback'));
      else importDump(reply);
      break;
    case 'bulkImportComplete':
      if (status !== 'ok') info('sysexImportErrorTitle', messageOr(reply, 'sysexImportWriteFailed'));
      else {
        action('refreshLibrary');
        const written = { p: Number(reply.patchesWritten) || 0, patchDir: text(reply.patchDir) };
        const failed = Number(reply.patchesFailed) || 0;
        if (failed > 0)
          info(
            'sysexImportPartialTitle',
            t('sysexImportPartialContent', { ...written, f: failed, err: text(reply.firstError) }),
          );
        else info('sysexImportCompleteTitle', t('sysexImportCompleteContent', written));
      }
      break;
    case 'exportCurrentAsMid':
      if (status === 'error') info('sysexExportErrorTitle', messageOr(reply, 'sysexExportFailedFallback'));
      else info('sysexExportCompleteTitle', t('sysexExportCompleteContent', { path: text(reply.filePath) }));
      break;
    case 'dumpCurrentToMidi':
      if (status === 'error') info('sysexDumpErrorTitle', messageOr(reply, 'sysexDumpErrorContent'));
      break;
    case 'mksBulkDumpFormatChoice':
      // The "patchTone" road answers as "importMksDump"; this reply is the saved MIDI file.
      if (status === 'error') info('mksBulkDumpErrorTitle', messageOr(reply, 'mksBulkDumpFailedFallback'));
      else
        info(
          'mksBulkDumpMidSaveCompleteTitle',
          t('mksBulkDumpMidSaveCompleteContent', { n: Number(reply.datMessages) || 0, path: text(reply.filePath) }),
        );
      break;
    case 'loadMksMidForDump':
      if (status === 'error') info('dumpMidFileErrorTitle', messageOr(reply, 'dumpMidFileFailedFallback'));
      else void sendFileDump(reply);
      break;
    case 'dumpMidFileStart':
      if (status === 'error') info('dumpMidFileErrorTitle', messageOr(reply, 'dumpMidFileFailedFallback'));
      else info('dumpMidFileCompleteTitle', t('dumpMidFileCompleteContent', { n: Number(reply.datMessages) || 0 }));
      break;
  }
  return true;
}

export function installMksTransfers(): void {
  registerReplyHandler(onMksReply);
}
