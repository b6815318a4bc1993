// The page's menus and popovers: MUI's, registered in the overlay store while open, so that keys
// stay on the page and Escape closes the topmost one.

import Menu, { type MenuProps } from '@mui/material/Menu';
import Popover, { type PopoverProps } from '@mui/material/Popover';
import { useOverlay, type OverlayKind } from '../stores/overlayStore';

type CloseFn = () => void;

export function PageMenu({ open, onClose, ...props }: Omit<MenuProps, 'onClose'> & { onClose: CloseFn }) {
  useOverlay(open, onClose, 'menu');
  return <Menu open={open} onClose={() => onClose()} {...props} />;
}

export function PagePopover({
  open,
  onClose,
  kind = 'popover',
  ...props
}: Omit<PopoverProps, 'onClose'> & { onClose: CloseFn; kind?: OverlayKind }) {
  useOverlay(open, onClose, kind);
  return <Popover open={open} onClose={() => onClose()} {...props} />;
}
