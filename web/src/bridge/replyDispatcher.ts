// Routes the plug-in's operation replies (PresetActionResult) to whoever handles that operation.

import { t } from '../i18n/translate';
import { sanitizeFileRef, useBankStore, type FileRef } from '../stores/bankStore';
import { showDialog } from '../stores/dialogStore';
import { useParamStore } from '../stores/paramStore';
import { usePresetLibraryStore } from '../stores/presetLibraryStore';
import { useUiPrefsStore } from '../stores/uiPrefsStore';

export type OperationReply = Record<string, unknown> & { operation: string; status: string; message?: string };

/** A handler claims a reply by returning true; the browser and MKS-80 screens register theirs. */
export type ReplyHandler = (reply: OperationReply) => boolean;

const handlers: ReplyHandler[] = [];

export function registerReplyHandler(handler: ReplyHandler): () => void {
  handlers.push(handler);
  return () => {
    const i = handlers.indexOf(handler);
    if (i >= 0) handlers.splice(i, 1);
  };
}

/** Called when a patch has been loaded (the preset browser's recent-patch rule takes it). */
let onPatchLoaded: (patch: FileRef) => void = (patch) => {
  if (patch.path) useUiPrefsStore.getState().pushRecentPatch(patch.path);
};

export function setPatchLoadedHandler(handler: (patch: FileRef) => void): void {
  onPatchLoaded = handler;
}

function applyValues(values: unknown): void {
  if (typeof values !== 'object' || values === null || Array.isArray(values)) return;
  const changes: Record<number, number> = {};
  for (const [k, v] of Object.entries(values)) {
    if (/^\d+$/.test(k) && typeof v === 'number' && Number.isFinite(v)) changes[Number(k)] = v;
  }
  useParamStore.getState().setManyFromHost(changes);
}

function generic(reply: OperationReply): void {
  const bank = useBankStore.getState();
  if (reply.status === 'cancelled') {
    bank.setLoadingPreset(false);
    return;
  }
  if (reply.status === 'error') {
    bank.setLoadingPreset(false);
    const message =
      typeof reply.message === 'string' && reply.message !== '' ? reply.message : t('presetErrorFallback');
    void showDialog({ title: t('presetErrorTitle'), content: message });
    return;
  }
  applyValues(reply.values);
  const fileRef = sanitizeFileRef(reply.fileRef);
  if (reply.operation === 'savePatch' && fileRef) {
    bank.markPatchSaved(fileRef);
    if (fileRef.path) useUiPrefsStore.getState().pushRecentPatch(fileRef.path);
  } else if (reply.operation === 'loadPatch' && fileRef) {
    const upper = sanitizeFileRef(reply.upperTone);
    const lower = sanitizeFileRef(reply.lowerTone);
    if (upper && lower) {
      bank.markPatchLoaded(fileRef, upper, lower);
      onPatchLoaded(fileRef);
    }
  } else if (reply.operation === 'loadTone' && fileRef && (reply.slot === 'upper' || reply.slot === 'lower')) {
    bank.markToneLoaded(reply.slot, fileRef);
  }
  useBankStore.getState().setLoadingPreset(false);
}

/** Throws when the reply is not an operation reply; the caller logs it and nothing changes. */
export function dispatchReply(value: unknown): void {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) throw new Error('not an object');
  const r = value as Record<string, unknown>;
  if (typeof r.operation !== 'string' || typeof r.status !== 'string') throw new Error('not an operation reply');
  const reply = r as OperationReply;
  if (reply.operation === 'checkFactoryPresets') {
    usePresetLibraryStore.getState().setFactoryPresetsMissing(reply.factoryPresetsMissing === true);
    return;
  }
  if (reply.operation === 'addMissingFactoryPresets') {
    const copied = typeof reply.copied === 'number' ? reply.copied : 0;
    const content =
      reply.status === 'ok'
        ? t('factoryPresetsAdded', { count: copied })
        : t('factoryPresetsFailed', { detail: typeof reply.message === 'string' ? reply.message : '' });
    void showDialog({ title: t('addMissingFactoryPresets'), content });
    return;
  }
  for (const handler of handlers) if (handler(reply)) return;
  generic(reply);
}
