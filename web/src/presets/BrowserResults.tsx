// The browser's results: rows in columns filled top to bottom and scrolled sideways, grouped under a
// heading per source (one "Recent" group for the recent source).

import { memo } from 'react';
import { useT } from '../i18n/translate';
import type { BrowserEntry } from './browserEntries';
import type { LoadTarget } from './presetBrowserStore';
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
  selected: boolean;
  current: boolean;
  favorite: boolean;
  tagEdit: boolean;
  loadTarget: LoadTarget;
  actions: RowActions;
}

const Row = memo(function Row({ entry, selected, current, favorite, tagEdit, loadTarget, actions }: RowProps) {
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
  recentGroup: boolean;
  selectedPath: string | null;
  currentPath: string | null;
  favorites: readonly string[];
  tagEdit: boolean;
  loadTarget: LoadTarget;
  actions: RowActions;
}

export function groupsOf(results: readonly BrowserEntry[], recentGroup: boolean, recentLabel: string) {
  if (recentGroup) return results.length > 0 ? [{ key: 'recent', label: recentLabel, entries: results }] : [];
  const groups: { key: string; label: string; entries: BrowserEntry[] }[] = [];
  for (const e of results) {
    const last = groups.at(-1);
    if (last && last.key === e.source.key) last.entries.push(e);
    else groups.push({ key: e.source.key, label: e.source.label, entries: [e] });
  }
  return groups;
}

export const BrowserResults = memo(function BrowserResults(props: Props) {
  const t = useT();
  const groups = groupsOf(props.results, props.recentGroup, t('browserRecent'));
  return (
    <>
      {groups.map((g) => (
        <div key={g.key} className="preset-group">
          <div className="preset-group-heading">
            {g.label} <span className="count">{g.entries.length}</span>
          </div>
          {g.entries.map((e) => (
            <Row
              key={e.path}
              entry={e}
              selected={e.path === props.selectedPath}
              current={e.path === props.currentPath}
              favorite={props.favorites.includes(e.path)}
              tagEdit={props.tagEdit}
              loadTarget={props.loadTarget}
              actions={props.actions}
            />
          ))}
        </div>
      ))}
    </>
  );
});
