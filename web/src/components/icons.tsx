// The page's small icons, drawn inline (one way for the whole page).

import type { CSSProperties } from 'react';

const kPaths = {
  copy: 'M5 2h7a1 1 0 0 1 1 1v8M3 5h7a1 1 0 0 1 1 1v7a1 1 0 0 1-1 1H3a1 1 0 0 1-1-1V6a1 1 0 0 1 1-1z',
  paste: 'M5 2.5h6M4 3H3a1 1 0 0 0-1 1v9a1 1 0 0 0 1 1h10a1 1 0 0 0 1-1V4a1 1 0 0 0-1-1h-1M5 2h6v2H5zM5 8h6M5 11h4',
  prev: 'M10 3 5 8l5 5',
  next: 'M6 3l5 5-5 5',
  link: 'M6.5 9.5l3-3M7 4.5l1.2-1.2a2.5 2.5 0 0 1 3.5 3.5L10.5 8M9 11.5l-1.2 1.2a2.5 2.5 0 0 1-3.5-3.5L5.5 8',
  unlink: 'M7 4.5l1.2-1.2a2.5 2.5 0 0 1 3.5 3.5L10.5 8M9 11.5l-1.2 1.2a2.5 2.5 0 0 1-3.5-3.5L5.5 8M3 3l10 10',
  save: 'M3 2h8l2 2v9a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1zM5 2v4h5V2M5 14v-4h6v4',
  pin: 'M6 2h4l-.5 4 2.5 2v1H4V8l2.5-2zM8 9v5',
  browser: 'M2 3h12v10H2zM2 6h12M6 6v7',
  flow: 'M2 4h4v3H2zM10 9h4v3h-4zM6 5.5h2a1 1 0 0 1 1 1v3a1 1 0 0 0 1 1',
  lock: 'M4 7h8v7H4zM6 7V5a2 2 0 0 1 4 0v2',
  unlocked: 'M4 7h8v7H4zM6 7V5a2 2 0 0 1 4-.5',
  star: 'M8 1.8l1.9 3.9 4.3.6-3.1 3 .7 4.3L8 11.6l-3.8 2 .7-4.3-3.1-3 4.3-.6z',
  close: 'M4 4l8 8M12 4l-8 8',
  drag: 'M6 4h.01M10 4h.01M6 8h.01M10 8h.01M6 12h.01M10 12h.01',
  chevron: 'M4 6l4 4 4-4',
  expand: 'M3 6l5-4 5 4M3 10l5 4 5-4',
} as const;

export type IconName = keyof typeof kPaths;

export function Icon({
  name,
  size = 14,
  style,
  filled,
}: {
  name: IconName;
  size?: number;
  style?: CSSProperties;
  filled?: boolean;
}) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 16 16"
      aria-hidden="true"
      style={{ flex: 'none', ...style }}
      fill={filled ? 'currentColor' : 'none'}
      stroke="currentColor"
      strokeWidth={name === 'drag' ? 2.4 : 1.4}
      strokeLinecap="round"
      strokeLinejoin="round"
    >
      <path d={kPaths[name]} />
    </svg>
  );
}
