// The Bank Builder: 32 chosen patches (or Init) become the 64 tones and 64 patches of an MKS-80 bank,
// written as a 16-DAT MIDI file. The documents are asked for twelve paths at a time; the build
// waits until every path has answered, a newer build replaces it, closing the builder abandons it.

import { create } from 'zustand';
import { bytesToBase64 } from '../bridge/base64';
import { HostBridge } from '../bridge/HostBridge';
import type { OperationReply } from '../bridge/replyDispatcher';
import { t } from '../i18n/translate';
import { kInitPath } from '../presets/libraryEntries';
import { showDialog } from '../stores/dialogStore';
import { bankSmf } from './dumpWriters';
import { readPatchDocument } from './patchDocument';
import { encodePatch } from './patchRecord';
import { encodeTone } from './toneRecord';

export const kBankRows = 32;
export const kPathsPerRequest = 12;

export interface BankBuilderState {
  open: boolean;
  /** The library path chosen for each of the 32 rows, null for Init. */
  selections: (string | null)[];
  names: (string | null)[];
}

export const useBankBuilderStore = create<BankBuilderState>()(() => ({
  open: false,
  selections: Array(kBankRows).fill(null),
  names: Array(kBankRows).fill(null),
}));

export function openBankBuilder(): void {
  HostBridge.requestPresetAction({ operation: 'refreshLibrary' });
  useBankBuilderStore.setState({ open: true });
}

export function closeBankBuilder(): void {
  pending = null;
  useBankBuilderStore.setState({ open: false });
}

export function chooseRow(row: number, path: string | null, name: string | null): void {
  const s = useBankBuilderStore.getState();
  useBankBuilderStore.setState({
    selections: s.selections.map((p, i) => (i === row ? path : p)),
    names: s.names.map((n, i) => (i === row ? name : n)),
  });
}

interface PendingBuild {
  selections: (string | null)[];
  waiting: Set<string>;
  documents: Map<string, unknown>;
}

let pending: PendingBuild | null = null;

/** The 64 sets of a bank from the rows' documents (Init where a row has none). */
export function bankSets(selections: readonly (string | null)[], documents: ReadonlyMap<string, unknown>) {
  const init = readPatchDocument(documents.get(kInitPath));
  const tones: Uint8Array[] = [];
  const patches: Uint8Array[] = [];
  for (let n = 0; n < kBankRows; n++) {
    const path = selections[n];
    const doc = path !== null && documents.get(path) ? readPatchDocument(documents.get(path)) : init;
    tones.push(encodeTone(doc.toneA), encodeTone(doc.toneB));
    patches.push(encodePatch({ values: doc.patch, upperTone: 2 * n, lowerTone: 2 * n + 1 }));
  }
  for (let n = kBankRows; n < 2 * kBankRows; n++)
    patches.push(encodePatch({ values: init.patch, upperTone: 0, lowerTone: 0 }));
  return tones.map((tone, i) => ({ tone, patch: patches[i] }));
}

function finish(build: PendingBuild): void {
  pending = null;
  const init = build.documents.get(kInitPath);
  if (typeof init !== 'object' || init === null) {
    void showDialog({ title: t('sysexExportErrorTitle'), content: t('bankBuilderInitMissing') });
    return;
  }
  const data = bankSmf(bankSets(build.selections, build.documents));
  HostBridge.requestPresetAction({
    operation: 'exportCurrentAsMid',
    defaultName: 'MKS-80 Bank',
    data: bytesToBase64(data),
  });
  useBankBuilderStore.setState({ open: false });
}

export function startBankBuild(): void {
  const selections = [...useBankBuilderStore.getState().selections];
  const paths = [...new Set(selections.filter((p): p is string => p !== null)), kInitPath].filter(
    (p, i, all) => all.indexOf(p) === i,
  );
  pending = { selections, waiting: new Set(paths), documents: new Map() };
  for (let i = 0; i < paths.length; i += kPathsPerRequest) {
    HostBridge.requestPresetAction({ operation: 'readPatchDocuments', paths: paths.slice(i, i + kPathsPerRequest) });
  }
}

/** The answer to one request of twelve: its documents (a missing one counts as none). */
export function onReadPatchDocuments(reply: OperationReply): void {
  const build = pending;
  if (!build) return;
  const documents = Array.isArray(reply.documents) ? reply.documents : [];
  for (const entry of documents) {
    if (typeof entry !== 'object' || entry === null) continue;
    const { path, document } = entry as { path?: unknown; document?: unknown };
    if (typeof path !== 'string' || !build.waiting.has(path)) continue;
    build.waiting.delete(path);
    if (typeof document === 'object' && document !== null) build.documents.set(path, document);
  }
  if (build.waiting.size === 0) finish(build);
}
