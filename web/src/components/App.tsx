// The root component: the effect-only editor, the instrument editor, or a blank frame until the edition is known.

import CssBaseline from '@mui/material/CssBaseline';
import { ThemeProvider } from '@mui/material/styles';
import { HostBridge } from '../bridge/HostBridge';
import { useVariantStore } from '../stores/variantStore';
import { FxEditor } from '../editor/FxEditor';
import { InstrumentEditor } from '../editor/InstrumentEditor';
import { GlobalDialog } from './GlobalDialog';
import { kPageColor, theme } from './theme';

function Editor() {
  const variant = useVariantStore((s) => s.variant);
  const resolved = useVariantStore((s) => s.resolved);
  if (variant === 'fx') return <FxEditor />;
  // Inside a host, an effect-only plug-in must not flash the instrument before it has said what it is.
  if (!resolved && HostBridge.hasHostBridge()) {
    return <div data-testid="blank-frame" style={{ position: 'fixed', inset: 0, background: kPageColor }} />;
  }
  return <InstrumentEditor />;
}

export function App() {
  return (
    <ThemeProvider theme={theme}>
      <CssBaseline enableColorScheme={false} />
      <Editor />
      <GlobalDialog />
    </ThemeProvider>
  );
}
