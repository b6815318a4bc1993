// The page's one way to send to the plug-in: every outgoing message goes through HostBridge.

import { bytesToBase64, encodeEditorSize, utf8Encode } from './base64';
import { MsgTag } from './msgTags';
import { onlineManualUrl } from '../site';

interface PostTarget {
  postMessage(message: unknown): void;
}

interface HostWindow {
  webkit?: { messageHandlers?: { callback?: PostTarget } };
  chrome?: { webview?: PostTarget };
}

function findHost(): PostTarget | null {
  if (typeof window === 'undefined') return null;
  const w = window as unknown as HostWindow;
  const webkit = w.webkit?.messageHandlers?.callback;
  if (webkit && typeof webkit.postMessage === 'function') return webkit;
  const webview = w.chrome?.webview;
  if (webview && typeof webview.postMessage === 'function') return webview;
  return null;
}

function post(message: Record<string, unknown>): void {
  findHost()?.postMessage(message);
}

export interface ForwardedKeyEvent {
  type: string;
  key: string;
  code: string;
  keyCode: number;
  repeat: boolean;
  altKey: boolean;
  ctrlKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

// One pending clipboard read at a time; a newer read settles the older one with "".
let pendingClipboard: { resolve: (text: string) => void; timer: ReturnType<typeof setTimeout> } | null = null;

/** Called by the receive path with the plug-in's answer (or "" when it could not be decoded). */
export function resolveClipboardRead(text: string): void {
  const pending = pendingClipboard;
  if (!pending) return;
  pendingClipboard = null;
  clearTimeout(pending.timer);
  pending.resolve(text);
}

function sendBytes(msgTag: number, ctrlTag: number, bytes: Uint8Array | null): void {
  post({ msg: 'SAMFUI', msgTag, ctrlTag, data: bytes && bytes.length > 0 ? bytesToBase64(bytes) : '' });
}

function sendText(msgTag: number, text: string): void {
  sendBytes(msgTag, -1, utf8Encode(text));
}

export const HostBridge = {
  beginParamChange(paramIdx: number): void {
    post({ msg: 'BPCFUI', paramIdx });
  },
  setParamValue(paramIdx: number, value: number): void {
    post({ msg: 'SPVFUI', paramIdx, value });
  },
  endParamChange(paramIdx: number): void {
    post({ msg: 'EPCFUI', paramIdx });
  },
  sendMidi(statusByte: number, dataByte1: number, dataByte2: number): void {
    post({ msg: 'SMMFUI', statusByte, dataByte1, dataByte2 });
  },
  sendArbitraryMsg(msgTag: number, ctrlTag: number, bytes: Uint8Array | null): void {
    sendBytes(msgTag, ctrlTag, bytes);
  },
  requestInit(): void {
    sendBytes(MsgTag.RequestInit, -1, null);
  },
  sendBankState(text: string): void {
    sendText(MsgTag.BankState, text);
  },
  requestPresetAction(action: object): void {
    sendText(MsgTag.PresetAction, JSON.stringify(action));
  },
  sendMidiLearnRequest(request: object): void {
    sendText(MsgTag.MidiLearnRequest, JSON.stringify(request));
  },
  sendUIPrefs(text: string): void {
    sendText(MsgTag.UIPrefs, text);
  },
  openUrl(url: string): void {
    if (findHost()) sendText(MsgTag.OpenUrl, url);
    else window.open(url, '_blank', 'noopener,noreferrer');
  },
  openManualPdf(lang: string): void {
    const code = lang === 'ja' ? 'ja' : 'en';
    if (findHost()) sendText(MsgTag.OpenManualPdf, code);
    else window.open(onlineManualUrl(code), '_blank', 'noopener,noreferrer');
  },
  hasHostBridge(): boolean {
    return findHost() !== null;
  },
  requestEditorResize(width: number, height: number): void {
    sendBytes(MsgTag.ResizeEditor, -1, encodeEditorSize(width, height));
  },
  selectMidiPort(direction: 'in' | 'out', name: string): void {
    sendText(MsgTag.MidiPortSelect, JSON.stringify({ direction, name }));
  },
  writeClipboard(text: string): void {
    sendText(MsgTag.ClipboardWrite, text);
  },
  readClipboardViaHost(timeoutMs = 1500): Promise<string> {
    resolveClipboardRead('');
    return new Promise<string>((resolve, reject) => {
      const timer = setTimeout(() => {
        pendingClipboard = null;
        reject(new Error('clipboard read timeout'));
      }, timeoutMs);
      pendingClipboard = { resolve, timer };
      sendBytes(MsgTag.ClipboardReadRequest, -1, null);
    });
  },
  refreshMidiPorts(): void {
    sendBytes(MsgTag.MidiPortRefresh, -1, null);
  },
  forwardHostKeyEvent(event: ForwardedKeyEvent): void {
    sendText(MsgTag.ForwardKeyEvent, JSON.stringify(event));
  },
};
