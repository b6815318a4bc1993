// The results' columns for the scrolling panel: its size followed as it changes, the layout of the
// groups, and the columns in view followed as the panel scrolls.

import { useCallback, useEffect, useLayoutEffect, useMemo, useState, type RefObject } from 'react';
import type { BrowserEntry } from './browserEntries';
import {
  columnGeometry,
  kBottomPadding,
  kColumnGap,
  kSidePadding,
  layoutColumns,
  scrollToShow,
  visibleItems,
  type ColumnGeometry,
  type ColumnItem,
  type ColumnLayout,
} from './resultColumns';

export interface ResultGroup {
  key: string;
  label: string;
  entries: BrowserEntry[];
}

export function groupsOf(results: readonly BrowserEntry[], recentGroup: boolean, recentLabel: string): ResultGroup[] {
  if (recentGroup) return results.length > 0 ? [{ key: 'recent', label: recentLabel, entries: [...results] }] : [];
  const groups: ResultGroup[] = [];
  for (const e of results) {
    const last = groups.at(-1);
    if (last && last.key === e.source.key) last.entries.push(e);
    else groups.push({ key: e.source.key, label: e.source.label, entries: [e] });
  }
  return groups;
}

export interface ResultColumns {
  groups: ResultGroup[];
  layout: ColumnLayout;
  geometry: ColumnGeometry;
  /** The headings and rows to draw. */
  shown: ColumnItem[];
  /** Width of everything the panel scrolls over. */
  contentWidth: number;
  /** Scrolls the panel so the result at `index` is in view. */
  reveal(index: number): void;
}

export function useResultColumns(
  listRef: RefObject<HTMLDivElement | null>,
  results: readonly BrowserEntry[],
  recentGroup: boolean,
  recentLabel: string,
): ResultColumns {
  const [size, setSize] = useState({ width: 0, height: 0 });
  const [first, setFirst] = useState(0);

  // Measured before the first paint, then whenever the panel changes size.
  useLayoutEffect(() => {
    const el = listRef.current;
    if (!el) return;
    const measure = () =>
      setSize((s) =>
        s.width === el.clientWidth && s.height === el.clientHeight
          ? s
          : { width: el.clientWidth, height: el.clientHeight },
      );
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [listRef]);

  const innerWidth = Math.max(0, size.width - 2 * kSidePadding);
  const columnHeight = size.height - kBottomPadding;
  const geometry = useMemo(() => columnGeometry(innerWidth), [innerWidth]);
  const groups = useMemo(() => groupsOf(results, recentGroup, recentLabel), [results, recentGroup, recentLabel]);
  // Nothing is laid out before the panel has been measured.
  const layout = useMemo(
    () => layoutColumns(size.height > 0 ? groups.map((g) => g.entries.length) : [], columnHeight),
    [groups, columnHeight, size.height],
  );

  const follow = useCallback(() => {
    const el = listRef.current;
    if (el) setFirst(Math.floor(el.scrollLeft / geometry.step));
  }, [listRef, geometry.step]);
  useEffect(() => {
    const el = listRef.current;
    el?.addEventListener('scroll', follow, { passive: true });
    return () => el?.removeEventListener('scroll', follow);
  }, [listRef, follow]);

  const reveal = useCallback(
    (index: number) => {
      const el = listRef.current;
      const at = layout.positions[index];
      if (!el || !at) return;
      el.scrollLeft = scrollToShow(at.x, el.scrollLeft, innerWidth, geometry);
      follow();
    },
    [listRef, layout, innerWidth, geometry, follow],
  );

  const contentWidth = layout.columns > 0 ? layout.columns * geometry.step - kColumnGap : 0;
  // A shorter list pulls the scroll position back before the scroll event tells: draw where it lands.
  const lastFirst = Math.floor(Math.max(0, contentWidth + 2 * kSidePadding - size.width) / geometry.step);
  const shownFirst = Math.min(first, lastFirst);
  const shown = useMemo(
    () => visibleItems(layout, shownFirst, geometry.perView),
    [layout, shownFirst, geometry.perView],
  );
  return { groups, layout, geometry, shown, contentWidth, reveal };
}
