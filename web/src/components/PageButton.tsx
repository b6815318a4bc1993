// The page's plain buttons: never a form submit, and out of the tab order (keys belong to the host
// unless a field or list has them).

import type { ButtonHTMLAttributes, Ref } from 'react';

export function PageButton({
  ref,
  ...props
}: ButtonHTMLAttributes<HTMLButtonElement> & { ref?: Ref<HTMLButtonElement> }) {
  return <button ref={ref} type="button" tabIndex={-1} {...props} />;
}
