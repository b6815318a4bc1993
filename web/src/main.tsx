// Page start-up: receivers and listeners first, then the application once the fonts are ready.

import './styles/fonts.css';
import './styles/app.css';
import './styles/editor.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { Buffer } from 'buffer';
import { startEditionTimer, startInitHandshake } from './bridge/handshake';
import { HostBridge } from './bridge/HostBridge';
import { installKeyForwarding } from './bridge/keyForwarding';
import { installReceivers } from './bridge/receivers';
import { installTestHooks } from './bridge/testHooks';
import { App } from './components/App';
import { ErrorBoundary } from './components/ErrorBoundary';
import { installMksTransfers } from './mks/mksTransfers';
import { installPresetBrowser } from './presets/browserSync';
import { installBankStateSync } from './stores/bankStore';
import { nextFrame } from './stores/frames';
import { loadDevPrefs } from './stores/uiPrefsStore';
import { installViewportTracking } from './stores/viewportStore';

const kFontWaitMs = 2500;

const globalWindow = window as unknown as { Buffer?: typeof Buffer };
if (!globalWindow.Buffer) globalWindow.Buffer = Buffer;

installReceivers();
installKeyForwarding();
installBankStateSync();
installPresetBrowser();
installMksTransfers();
installViewportTracking();
installTestHooks();
if (!HostBridge.hasHostBridge()) loadDevPrefs();
startInitHandshake();

/**
 * The faces the page uses. Nothing requests a face before the application renders, so waiting on
 * document.fonts.ready alone would resolve at once; loading them explicitly makes the wait real.
 */
const kFontFaces = ['400 1em Jost', '500 1em Jost', '600 1em Jost', '400 1em "Red Hat Mono"', '500 1em "Red Hat Mono"'];

async function start(): Promise<void> {
  await Promise.race([
    Promise.all(kFontFaces.map((face) => document.fonts.load(face))).then(
      () => undefined,
      () => undefined,
    ),
    new Promise((resolve) => setTimeout(resolve, kFontWaitMs)),
  ]);
  const root = document.getElementById('root');
  if (!root) throw new Error('root element not found');
  createRoot(root).render(
    <StrictMode>
      <ErrorBoundary>
        <App />
      </ErrorBoundary>
    </StrictMode>,
  );
  startEditionTimer();
  nextFrame(() => document.getElementById('splash')?.classList.add('hidden'));
}

void start();
