// The one dialog of the page; it shows the current request of the dialog store.

import { useEffect, useState } from 'react';
import Button from '@mui/material/Button';
import Dialog from '@mui/material/Dialog';
import DialogActions from '@mui/material/DialogActions';
import DialogContent from '@mui/material/DialogContent';
import DialogTitle from '@mui/material/DialogTitle';
import TextField from '@mui/material/TextField';
import { checkDialogInput, closeDialog, useDialogStore, type DialogButton } from '../stores/dialogStore';

const kDefaultPrimary: DialogButton = { text: 'OK', variant: 'contained' };

export function GlobalDialog() {
  const entry = useDialogStore((s) => s.current);
  const request = entry?.request;
  const [text, setText] = useState('');
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    setText(request?.input?.defaultValue ?? '');
    setError(null);
  }, [request]);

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
    <Button color={b.color ?? 'primary'} variant={b.variant ?? 'text'} onClick={onClick}>
      {b.text}
    </Button>
  );

  return (
    <Dialog
      open
      onClose={() => closeDialog(null)}
      onKeyDown={(e) => {
        if (e.key === 'Enter' && !e.defaultPrevented) {
          e.preventDefault();
          submit();
        }
      }}
    >
      <DialogTitle>{request.title}</DialogTitle>
      <DialogContent>
        <div style={{ whiteSpace: 'pre-line' }}>{request.content}</div>
        {request.input && (
          <TextField
            autoFocus
            fullWidth
            margin="dense"
            value={text}
            onChange={(e) => setText(e.target.value)}
            label={request.input.label}
            placeholder={request.input.placeholder}
            type={request.input.type}
            error={error !== null}
            helperText={error ?? request.input.helperText}
          />
        )}
      </DialogContent>
      <DialogActions>
        {request.tertiaryButton && button(request.tertiaryButton, () => closeDialog(request.tertiaryButton!.text))}
        {request.secondaryButton && button(request.secondaryButton, () => closeDialog(request.secondaryButton!.text))}
        {button(primary, submit)}
      </DialogActions>
    </Dialog>
  );
}
