// The one dialog of the page; it shows the current request of the dialog store.

import { useEffect, useState } from 'react';
import Button from '@mui/material/Button';
import Dialog from '@mui/material/Dialog';
import DialogActions from '@mui/material/DialogActions';
import DialogContent from '@mui/material/DialogContent';
import DialogTitle from '@mui/material/DialogTitle';
import TextField from '@mui/material/TextField';
import {
  checkDialogInput,
  closeDialog,
  setDialogInputText,
  useDialogStore,
  type DialogButton,
} from '../stores/dialogStore';
import { useViewportStore } from '../stores/viewportStore';

const kDefaultPrimary: DialogButton = { text: 'OK', variant: 'contained' };
/** Below this window height (the effect-only editor is 200 px tall) the dialog uses compact paddings. */
const kCompactBelowHeight = 300;
/** A text that does not fit scrolls inside a box at least this tall (three lines). */
const kMinContentHeight = 60;

/**
 * Enter on a focused button of the dialog's actions is that button's own; anywhere else in the dialog
 * (the field, the dialog itself, a switch beside the field) it acts as the primary button.
 */
export function enterActsAsPrimary(target: EventTarget | null): boolean {
  return !(target instanceof Element && target.closest('[data-dialog-action]') !== null);
}

export function GlobalDialog() {
  const entry = useDialogStore((s) => s.current);
  const compact = useViewportStore((s) => s.viewportHeight < kCompactBelowHeight);
  const request = entry?.request;
  const text = useDialogStore((s) => s.inputText);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => setError(null), [request]);

  if (!request) return null;
  const primary = request.primaryButton ?? kDefaultPrimary;

  const submit = () => {
    if (!request.input) {
      closeDialog(primary.text);
      return;
    }
    const check = checkDialogInput(request.input, text);
    if (check.ok) closeDialog(check.text);
    else setError(check.message);
  };

  const button = (b: DialogButton, onClick: () => void) => (
    <Button
      color={b.color ?? 'primary'}
      variant={b.variant ?? 'text'}
      size={compact ? 'small' : 'medium'}
      onClick={onClick}
      data-dialog-action
    >
      {b.text}
    </Button>
  );

  return (
    <Dialog
      open
      onClose={() => closeDialog(null)}
      onKeyDown={(e) => {
        if (e.key === 'Enter' && !e.defaultPrevented && enterActsAsPrimary(e.target)) {
          e.preventDefault();
          submit();
        }
      }}
      slotProps={{
        paper: {
          sx: compact ? { m: 1, maxHeight: 'calc(100% - 16px)', maxWidth: 'calc(100% - 16px)' } : undefined,
        },
      }}
    >
      <DialogTitle sx={compact ? { py: 0.75, px: 1.5, fontSize: 15 } : undefined}>{request.title}</DialogTitle>
      <DialogContent
        sx={{ minHeight: kMinContentHeight, flexShrink: 1, ...(compact ? { py: 0.5, px: 1.5, fontSize: 13 } : {}) }}
      >
        <div style={{ whiteSpace: 'pre-line' }}>{request.content}</div>
        {request.input && (
          <TextField
            autoFocus
            fullWidth
            margin="dense"
            size={compact ? 'small' : 'medium'}
            value={text}
            onChange={(e) => setDialogInputText(e.target.value)}
            label={request.input.label}
            placeholder={request.input.placeholder}
            type={request.input.type}
            error={error !== null}
            helperText={error ?? request.input.helperText}
          />
        )}
        {request.extra}
      </DialogContent>
      <DialogActions sx={compact ? { py: 0.5, px: 1 } : undefined}>
        {request.tertiaryButton && button(request.tertiaryButton, () => closeDialog(request.tertiaryButton!.text))}
        {request.secondaryButton && button(request.secondaryButton, () => closeDialog(request.secondaryButton!.text))}
        {button(primary, submit)}
      </DialogActions>
    </Dialog>
  );
}
