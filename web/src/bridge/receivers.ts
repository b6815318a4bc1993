// The functions the plug-in calls in the page (SPVFD, SCVFD, SAMFD, ...) and the dispatch by MsgTag.

import { t } from '../i18n/translate';
import { restoreBankState, takeLoadedBaseline } from '../stores/bankStore';
import { showDialog } from '../stores/dialogStore';
import { useMeterStore } from '../stores/meterStore';
import { useMidiLearnStore, useMidiPortStore } from '../stores/midiStores';
import { useParamStore } from '../stores/paramStore';
import { resolveFavorites } from '../presets/navigation';
import { usePresetLibraryStore } from '../stores/presetLibraryStore';
import { useUiPrefsStore } from '../stores/uiPrefsStore';
import { useVariantStore } from '../stores/variantStore';
import { base64ToBytes, base64ToText, decodeRealValues } from './base64';
import { resolveClipboardRead } from './HostBridge';
import { MsgTag } from './msgTags';
import { dispatchReply } from './replyDispatcher';
import { checkPluginVersion } from './versionCheck';
import { isMacAgent } from '../util/agent';

const kBaselineDelayMs = 50;

const kTagNames: Record<number, string> = Object.fromEntries(Object.entries(MsgTag).map(([name, tag]) => [tag, name]));

function parseJsonObject(text: string): Record<string, unknown> {
  const v = JSON.parse(text) as unknown;
  if (typeof v !== 'object' || v === null || Array.isArray(v)) throw new Error('not a JSON object');
  return v as Record<string, unknown>;
}

function onPresetLibrary(listing: Record<string, unknown>): void {
  const store = usePresetLibraryStore.getState();
  const wasInError = store.accessError;
  store.setListing(listing);
  // Favourites follow a file that moved to another folder.
  const prefs = useUiPrefsStore.getState();
  const favorites = resolveFavorites(
    prefs.favoritePatches,
    usePresetLibraryStore.getState().patches.map((p) => p.path),
  );
  if (favorites) prefs.setFavoritePatches(favorites);
  if (typeof listing.factorySyncError === 'string' && listing.factorySyncError !== '') {
    void showDialog({
      title: t('addMissingFactoryPresets'),
      content: t('factoryPresetsFailed', { detail: listing.factorySyncError }),
    });
  }
  if (listing.accessError === true && !wasInError) {
    let content = t('presetLibraryAccessErrorBody', {
      root: typeof listing.presetRoot === 'string' ? listing.presetRoot : '',
    });
    if (isMacAgent()) content += '\n\n' + t('presetLibraryAccessErrorMacSteps');
    if (typeof listing.accessErrorDetail === 'string' && listing.accessErrorDetail !== '')
      content += `\n\n(${listing.accessErrorDetail})`;
    void showDialog({ title: t('presetLibraryAccessErrorTitle'), content });
  }
}

function onMidiPortList(list: Record<string, unknown>): void {
  useMidiPortStore.getState().setPortList(list);
  const failed = list.openFailed as Record<string, unknown> | undefined;
  if (failed && typeof failed === 'object' && typeof failed.name === 'string' && failed.name !== '') {
    void showDialog({ title: t('midiPortBusyTitle'), content: t('midiPortOpenFailed') });
  }
}

function onParamList(doc: Record<string, unknown>): void {
  if (doc.id !== 'params' || !Array.isArray(doc.params)) throw new Error('not a parameter list');
  useParamStore.getState().registerParams(doc.params);
  setTimeout(takeLoadedBaseline, kBaselineDelayMs);
}

/** One received arbitrary message. The size argument is not relied on: the Base64 text says it all. */
export function handleArbitraryMessage(msgTag: number, base64: string): void {
  const name = kTagNames[msgTag];
  if (name === undefined) return;
  try {
    const data = typeof base64 === 'string' ? base64 : '';
    switch (msgTag) {
      case MsgTag.ParamList:
        onParamList(parseJsonObject(base64ToText(data)));
        break;
      case MsgTag.BankStateRestore:
        restoreBankState(base64ToText(data));
        break;
      case MsgTag.PluginVariant: {
        const v = base64ToText(data).trim();
        if (v === 'fx' || v === 'synth') useVariantStore.getState().setVariant(v);
        break;
      }
      case MsgTag.PluginVersion:
        checkPluginVersion(base64ToText(data));
        break;
      case MsgTag.PresetLibrary:
        onPresetLibrary(parseJsonObject(base64ToText(data)));
        break;
      case MsgTag.PresetActionResult:
        dispatchReply(parseJsonObject(base64ToText(data)));
        break;
      case MsgTag.ClipboardReadResult:
        try {
          resolveClipboardRead(base64ToText(data));
        } catch (e) {
          resolveClipboardRead('');
          throw e;
        }
        break;
      case MsgTag.MidiPortList:
        onMidiPortList(parseJsonObject(base64ToText(data)));
        break;
      case MsgTag.UIPrefs:
        useUiPrefsStore.getState().hydrateFromHost(base64ToText(data));
        break;
      case MsgTag.MidiLearnState:
        if (!useMidiLearnStore.getState().applyState(parseJsonObject(base64ToText(data))))
          throw new Error('invalid state');
        break;
      case MsgTag.MidiLearnActionResult:
        if (!useMidiLearnStore.getState().applyResult(parseJsonObject(base64ToText(data))))
          throw new Error('invalid result');
        break;
      case MsgTag.ParamRealValue: {
        const records = decodeRealValues(base64ToBytes(data));
        const store = useParamStore.getState();
        if (records.length === 1) store.setRealValueFromHost(records[0].index, records[0].value);
        else if (records.length > 1) store.setManyRealValuesFromHost(records);
        break;
      }
      default:
        break;
    }
  } catch {
    console.error(`[main.tsx] failed to parse ${name}`);
  }
}

interface ReceiverWindow {
  SPVFD: (paramIdx: number, value: number) => void;
  SCVFD: (ctrlTag: number, value: number) => void;
  SAMFD: (msgTag: number, size: number, base64: string) => void;
  SCMFD: (...args: unknown[]) => void;
  SMMFD: (...args: unknown[]) => void;
}

export function installReceivers(win: Window = window): void {
  const w = win as unknown as ReceiverWindow;
  w.SPVFD = (paramIdx, value) => useParamStore.getState().setFromHost(Number(paramIdx), Number(value));
  w.SCVFD = (ctrlTag, value) => useMeterStore.getState().updateMeter(Number(ctrlTag), Number(value));
  w.SAMFD = (msgTag, _size, base64) => handleArbitraryMessage(Number(msgTag), base64);
  w.SCMFD = () => {};
  w.SMMFD = () => {};
}
