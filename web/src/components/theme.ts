// The page's colours, shape and fonts.

import { createTheme } from '@mui/material/styles';

export const kPageColor = '#606F77';

export const theme = createTheme({
  palette: {
    mode: 'dark',
    primary: { main: '#4fc3f7' },
    secondary: { main: '#ff5a00' },
    background: { default: '#252525', paper: '#252525' },
    text: { primary: '#e0e0e0', secondary: '#a0a0a0' },
  },
  shape: { borderRadius: 8 },
  // Labels show exactly as written ("Expand tones", "en"); the library would capitalise them.
  typography: { fontFamily: '"Jost", system-ui, sans-serif', button: { textTransform: 'none' } },
});

export const kMonoFont = '"Red Hat Mono", ui-monospace, monospace';
