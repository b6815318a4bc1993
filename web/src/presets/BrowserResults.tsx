// The browser's results: rows in columns filled top to bottom and scrolled sideways, grouped under a
// heading per source (one "Recent" group for the recent source). Only the columns near the view are
// drawn, each heading and row placed where the layout puts it.

import { memo } from 'react';
import { useT } from '../i18n/translate';
import type { BrowserEntry } from './browserEntries';
import type { LoadTarget } from './presetBrowserStore';
import { kSidePadding, type ColumnItem } from './resultColumns';
import type { ResultColumns } from './useResultColumns';
import { ToneLoadButtons } from './ToneLoadButtons';
import { PageButton } from '../components/PageButton';

export interface RowActions {
  open(path: string): void;
  toggleFavorite(path: string): void;
  loadTone(path: string, source: 'upper' | 'lower'): void;
  contextMenu(path: string, x: number, y: number): void;
}

interface RowProps {
  entry: BrowserEntry;
  left: number;
  top: number;
  width: number;
  selected: boolean;
  current: boolean;
  favorite: boolean;
  tagEdit: boolean;
  loadTarget: LoadTarget;
  actions: RowActions;
}

const Row = memo(function Row(props: RowProps) {
  const { entry, selected, current, favorite, tagEdit, loadTarget, actions } = props;
  const t = useT();
  const cls = `preset-row${selected ? ' selected' : ''}${current ? ' current' : ''}`;
  const badge = entry.keyModeGroup === 'dual' ? 'D' : entry.keyModeGroup === 'split' ? 'S' : '';
  const stop = (e: React.SyntheticEvent) => e.stopPropagation();
  return (
    <div
      className={cls}
      data-testid="preset-row"
      data-path={entry.path}
      aria-selected={selected}
      style={{ left: props.left, top: props.top, width: props.width }}
      onClick={() => actions.open(entry.path)}
      onContextMenu={(e) => {
        e.preventDefault();
        actions.contextMenu(entry.path, e.clientX, e.clientY);
      }}
    >
      <span className="preset-row-name">
        {entry.prefix && <span className="preset-prefix">{entry.prefix}</span>}
        {entry.rest}
      </span>
      {tagEdit && <span className="preset-row-tags">{entry.tags.length > 0 ? entry.tags.join(' · ') : '—'}</span>}
      {badge && <span className="preset-row-badge">{badge}</span>}
      {loadTarget === 'patch' ? (
        <PageButton
          className={favorite ? 'row-star on' : 'row-star'}
          aria-pressed={favorite}
          title={favorite ? t('browserRemoveFavorite') : t('browserAddFavorite')}
          onClick={(e) => {
            stop(e);
            actions.toggleFavorite(entry.path);
          }}
        >
          ★
        </PageButton>
      ) : (
        <ToneLoadButtons whole={entry.entry.isWhole} onLoad={(source) => actions.loadTone(entry.path, source)} />
      )}
    </div>
  );
});

interface Props {
  results: readonly BrowserEntry[];
  columns: ResultColumns;
  selectedPath: string | null;
  currentPath: string | null;
  favorites: readonly string[];
  tagEdit: boolean;
  loadTarget: LoadTarget;
  actions: RowActions;
}

export const BrowserResults = memo(function BrowserResults({ columns, ...props }: Props) {
  const { groups, geometry, shown, contentWidth } = columns;
  const place = (item: ColumnItem) => ({ left: item.column * geometry.step, top: item.top, width: geometry.width });
  return (
    <div className="preset-columns" style={{ width: contentWidth + kSidePadding }}>
      {shown.map((item) => {
        const g = groups[item.group];
        if (item.kind === 'heading') {
          return (
            <div key={`${item.group}:${g.key}`} className="preset-group-heading" style={place(item)}>
              {g.label} <span className="count">{g.entries.length}</span>
            </div>
          );
        }
        const e = props.results[item.index];
        return (
          <Row
            key={e.path}
            entry={e}
            {...place(item)}
            selected={e.path === props.selectedPath}
            current={e.path === props.currentPath}
            favorite={props.favorites.includes(e.path)}
            tagEdit={props.tagEdit}
            loadTarget={props.loadTarget}
            actions={props.actions}
          />
        );
      })}
    </div>
  );
});
