// Where the browser's results go: group headings and rows of fixed height fill columns top to bottom
// (a heading never ends a column alone), the columns are as wide as fits the panel, and only the
// columns in view (plus a margin) are drawn, so a listing of thousands of patches stays quick.

export const kRowHeight = 20;
export const kHeadingHeight = 20;
export const kColumnMinWidth = 220;
export const kColumnGap = 6;
/** The results' padding: left and right, and below the columns (the CSS of .browser-results). */
export const kSidePadding = 8;
export const kBottomPadding = 6;
/** Columns drawn beyond each side of the view. */
export const kOverscanColumns = 1;

export interface ColumnItem {
  kind: 'heading' | 'row';
  group: number;
  /** The result's index for a row, -1 for a heading. */
  index: number;
  column: number;
  top: number;
}

export interface ColumnLayout {
  items: ColumnItem[];
  /** Column and top of each result, by result index. */
  positions: { x: number; y: number }[];
  columns: number;
  /** The first item of each column. */
  columnStarts: number[];
}

/** Lays out groups of `groupSizes` rows, each under its heading, in columns `height` px tall. */
export function layoutColumns(groupSizes: readonly number[], height: number): ColumnLayout {
  const items: ColumnItem[] = [];
  const positions: { x: number; y: number }[] = [];
  const columnStarts: number[] = [];
  let column = -1;
  let top = 0;
  // Every column takes at least one item, however short the panel.
  const makeRoom = (need: number) => {
    if (column >= 0 && (top === 0 || top + need <= height)) return;
    column++;
    top = 0;
    columnStarts.push(items.length);
  };
  groupSizes.forEach((size, group) => {
    if (size <= 0) return;
    makeRoom(kHeadingHeight + kRowHeight);
    items.push({ kind: 'heading', group, index: -1, column, top });
    top += kHeadingHeight;
    for (let i = 0; i < size; i++) {
      makeRoom(kRowHeight);
      const index = positions.length;
      items.push({ kind: 'row', group, index, column, top });
      positions.push({ x: column, y: top });
      top += kRowHeight;
    }
  });
  return { items, positions, columns: column + 1, columnStarts };
}

export interface ColumnGeometry {
  /** Width of a column. */
  width: number;
  /** From one column's left edge to the next one's. */
  step: number;
  /** Columns that fit side by side in the view. */
  perView: number;
}

/** As many columns of at least the minimum width as fit `innerWidth`, stretched to fill it. */
export function columnGeometry(innerWidth: number): ColumnGeometry {
  const perView = Math.max(1, Math.floor((innerWidth + kColumnGap) / (kColumnMinWidth + kColumnGap)));
  const width = innerWidth > 0 ? (innerWidth - kColumnGap * (perView - 1)) / perView : kColumnMinWidth;
  return { width, step: width + kColumnGap, perView };
}

/** The items to draw when the view starts at column `first`: a slice of `layout.items`. */
export function visibleItems(layout: ColumnLayout, first: number, perView: number): ColumnItem[] {
  if (layout.columns === 0) return [];
  const from = Math.min(layout.columns - 1, Math.max(0, first - kOverscanColumns));
  const to = Math.min(layout.columns, first + perView + 1 + kOverscanColumns);
  return layout.items.slice(layout.columnStarts[from], layout.columnStarts[to] ?? layout.items.length);
}

/** The scroll position that brings `column` fully into a view `innerWidth` wide, moving as little as possible. */
export function scrollToShow(column: number, scrollLeft: number, innerWidth: number, g: ColumnGeometry): number {
  const left = column * g.step;
  if (left < scrollLeft) return left;
  if (left + g.width > scrollLeft + innerWidth) return left + g.width - innerWidth;
  return scrollLeft;
}
