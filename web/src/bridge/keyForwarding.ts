// Forwards key presses to the host window (so host shortcuts keep working) and blocks browser zoom.

import { anyOverlayOpen, closeTopmostOverlay } from '../stores/overlayStore';
import { HostBridge } from './HostBridge';
import { isMacAgent } from '../util/agent';

const kDuplicateWindowMs = 200;

const kNonTextInputTypes = new Set([
  'range',
  'checkbox',
  'radio',
  'button',
  'submit',
  'reset',
  'color',
  'file',
  'image',
]);
const kBrowserKeys = new Set([
  'ArrowUp',
  'ArrowDown',
  'ArrowLeft',
  'ArrowRight',
  'Home',
  'End',
  'PageUp',
  'PageDown',
  'Enter',
  'Escape',
]);
const kTagKeys = new Set(['0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'Backspace', 'Delete']);
const kZoomKeys = new Set(['=', '+', '-', '_', '0']);
const kZoomCodes = new Set(['Equal', 'Minus', 'NumpadAdd', 'NumpadSubtract', 'Numpad0', 'Digit0']);

export function isTextEntry(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target.closest('.block-host-shortcuts')) return true;
  if (target instanceof HTMLElement && target.isContentEditable) return true;
  if (target.tagName === 'TEXTAREA') return true;
  if (target.tagName === 'INPUT') {
    const type = (target.getAttribute('type') || 'text').toLowerCase();
    return !kNonTextInputTypes.has(type);
  }
  return false;
}

function presetBrowserKeepsKey(e: KeyboardEvent): boolean {
  if (e.ctrlKey || e.metaKey || e.altKey) return false;
  if (!(e.target instanceof Element)) return false;
  const owner = e.target.closest('[data-preset-browser-keys]');
  if (!owner) return false;
  if (kBrowserKeys.has(e.key)) return true;
  return owner.getAttribute('data-preset-browser-keys') === 'tags' && kTagKeys.has(e.key);
}

export function isZoomShortcut(e: KeyboardEvent): boolean {
  return (e.ctrlKey || e.metaKey) && (kZoomKeys.has(e.key) || kZoomCodes.has(e.code));
}

/** A dialog, or any popover or menu, takes the keys: only the bare space bar still reaches the host. */
function isModalOpen(): boolean {
  return anyOverlayOpen() || document.querySelector('[role="dialog"]') !== null;
}

export function installKeyForwarding(win: Window = window): void {
  const forwarded = new Map<string, ReturnType<typeof setTimeout>>();
  const closedByEscape = new Set<string>();
  const mac = isMacAgent();

  const onKey = (e: KeyboardEvent) => {
    const zoom = isZoomShortcut(e);
    if (zoom) e.preventDefault();
    if (!HostBridge.hasHostBridge()) return;
    if (e.defaultPrevented && !zoom) return;
    if (e.isComposing || e.keyCode === 229) return;
    if (isTextEntry(e.target) || presetBrowserKeepsKey(e)) return;

    // Escape closes the topmost popover or menu itself; neither its press nor its release reaches the host.
    if (e.key === 'Escape' && (anyOverlayOpen() || (e.type === 'keyup' && closedByEscape.has(e.code)))) {
      if (e.type === 'keydown') {
        closeTopmostOverlay();
        closedByEscape.add(e.code);
      } else {
        closedByEscape.delete(e.code);
      }
      e.stopPropagation();
      e.preventDefault();
      return;
    }
    const modal = isModalOpen();
    const bareSpace = e.code === 'Space' && !e.ctrlKey && !e.metaKey && !e.altKey && !e.shiftKey;
    if (modal && !bareSpace) return;

    const repeat = e.type === 'keydown' && e.repeat && !mac;
    const identity = `${e.type}:${e.code}`;
    if (!repeat && forwarded.has(identity)) {
      e.stopPropagation();
      if (!mac) e.preventDefault();
      return;
    }

    const active = document.activeElement;
    if (!modal && active instanceof HTMLElement && active !== document.body && !isTextEntry(active)) active.blur();
    if (!repeat) {
      const old = forwarded.get(identity);
      if (old !== undefined) clearTimeout(old);
      forwarded.set(
        identity,
        setTimeout(() => forwarded.delete(identity), kDuplicateWindowMs),
      );
    }
    HostBridge.forwardHostKeyEvent({
      type: e.type,
      key: e.key,
      code: e.code,
      keyCode: e.keyCode > 0 ? e.keyCode : e.which || 0,
      repeat: e.repeat,
      altKey: e.altKey,
      ctrlKey: e.ctrlKey,
      shiftKey: e.shiftKey,
      metaKey: e.metaKey,
    });
    e.stopPropagation();
  };

  win.addEventListener('keydown', onKey, true);
  win.addEventListener('keyup', onKey, true);
  win.addEventListener(
    'wheel',
    (e) => {
      if (e.ctrlKey || e.metaKey) e.preventDefault();
    },
    { capture: true, passive: false },
  );
  for (const name of ['gesturestart', 'gesturechange', 'gestureend']) {
    win.addEventListener(name, (e) => e.preventDefault(), { capture: true, passive: false });
  }
}
