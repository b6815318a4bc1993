// Loading patches and tones from the patch bar, the menus and the tone arrows.

import { HostBridge } from '../bridge/HostBridge';
import { copyTone, useBankStore } from '../stores/bankStore';
import { usePresetLibraryStore } from '../stores/presetLibraryStore';
import { useUiPrefsStore } from '../stores/uiPrefsStore';
import type { ToneSide } from '../params/moduleId';
import { patchStep, toneList, toneStep, type ToneSource } from './navigation';
import { currentPatchPath, usePresetBrowserStore } from './presetBrowserStore';
import { usePresetMenuStore, type MenuAt } from './presetMenuStore';
import { chooseRow } from '../mks/bankBuild';

/** Previous (-1) or next (+1) patch: through the browser's scope, else through the patch's folder. */
export function currentPatchStep(step: number) {
  const scope = usePresetBrowserStore.getState().navScope;
  return patchStep(scope?.paths ?? null, usePresetLibraryStore.getState().patches, currentPatchPath(), step);
}

export function stepPatch(step: number): void {
  const { target } = currentPatchStep(step);
  if (!target) return;
  useBankStore.getState().setLoadingPreset(true);
  usePresetBrowserStore.getState().select(target);
  HostBridge.requestPresetAction({ operation: 'loadPatch', path: target });
  if (!useUiPrefsStore.getState().presetMenuPinned) usePresetMenuStore.getState().close();
}

/** A patch chosen in the preset menu: loaded, and the browser's scope no longer applies. */
export function loadPatchFromMenu(path: string): void {
  usePresetBrowserStore.getState().clearNavScope();
  useBankStore.getState().setLoadingPreset(true);
  HostBridge.requestPresetAction({ operation: 'loadPatch', path });
  if (!useUiPrefsStore.getState().presetMenuPinned) usePresetMenuStore.getState().close();
}

export function loadToneFromMenu(slot: ToneSide, path: string, source: ToneSource): void {
  usePresetBrowserStore.getState().loadTone(path, slot, source);
  usePresetMenuStore.getState().close();
}

export function copyToneFromMenu(slot: ToneSide): void {
  copyTone(slot === 'upper' ? 'lower' : 'upper');
  usePresetMenuStore.getState().close();
}

/** Previous / next tone of one slot through every tone of the library. */
export function stepTone(slot: ToneSide, step: number): void {
  const list = toneList(usePresetLibraryStore.getState().patches);
  const bank = useBankStore.getState();
  const cursor = slot === 'upper' ? bank.toneNavCursorUpper : bank.toneNavCursorLower;
  const current = slot === 'upper' ? bank.upperTone.path : bank.lowerTone.path;
  const next = toneStep(list, cursor, current, step);
  if (next === null) return;
  const tone = list[next];
  usePresetBrowserStore.getState().loadTone(tone.path, slot, tone.source);
  bank.setToneNavCursor(slot, next);
}

/** The Bank Builder's picker: the chosen patch goes into the row. */
export function pickForBank(row: number, entry: { path: string; name: string }): void {
  chooseRow(row, entry.path, entry.name);
  usePresetMenuStore.getState().close();
}

export function openPresetMenu(anchor: HTMLElement, at: MenuAt): void {
  HostBridge.requestPresetAction({ operation: 'refreshLibrary' });
  usePresetMenuStore.getState().show(anchor, at);
}
