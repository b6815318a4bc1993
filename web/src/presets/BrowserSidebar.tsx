// The browser's side list: All, Favorites, Recent, then each source with its folders (indented by
// depth), each with its count; a choice with no matches that is not selected is dimmed.

import { memo, useMemo, useState } from 'react';
import { Icon } from '../components/icons';
import { useT } from '../i18n/translate';
import { sourcesOf, withoutArtistMark, type BrowserEntry } from './browserEntries';
import { folderCountKey, type FilterCounts, type FilterSource } from './browserFilter';
import { PageButton } from '../components/PageButton';

interface FolderNode {
  name: string;
  path: string;
  children: FolderNode[];
}

function folderTree(entries: readonly BrowserEntry[], sourceKey: string): FolderNode[] {
  const root: FolderNode = { name: '', path: '', children: [] };
  for (const e of entries) {
    if (e.source.key !== sourceKey || e.folder === '') continue;
    let node = root;
    for (const name of e.folder.split('/')) {
      let next = node.children.find((c) => c.name === name);
      if (!next) {
        next = { name, path: node.path ? `${node.path}/${name}` : name, children: [] };
        node.children.push(next);
      }
      node = next;
    }
  }
  const sort = (n: FolderNode) => {
    n.children.sort((a, b) => a.name.localeCompare(b.name));
    n.children.forEach(sort);
  };
  sort(root);
  return root.children;
}

const kIndentPx = 22;
const kDepthPx = 12;

interface ItemProps {
  label: string;
  count: number;
  selected: boolean;
  depth?: number;
  onClick: () => void;
  expander?: { open: boolean; toggle: () => void };
}

function Item({ label, count, selected, depth, onClick, expander }: ItemProps) {
  const cls = `side-item${selected ? ' selected' : ''}${count === 0 && !selected ? ' empty' : ''}`;
  return (
    <div className={cls} style={depth !== undefined ? { paddingLeft: kIndentPx + kDepthPx * depth } : undefined}>
      {expander && (
        <PageButton className="side-expander" onClick={expander.toggle} aria-expanded={expander.open}>
          <Icon name={expander.open ? 'chevron' : 'next'} size={10} />
        </PageButton>
      )}
      <PageButton className="side-label" onClick={onClick}>
        {label}
      </PageButton>
      <span className="count">{count}</span>
    </div>
  );
}

interface Props {
  entries: readonly BrowserEntry[];
  counts: FilterCounts;
  source: FilterSource;
  onSource: (s: FilterSource) => void;
}

export const BrowserSidebar = memo(function BrowserSidebar({ entries, counts, source, onSource }: Props) {
  const t = useT();
  const [expanded, setExpanded] = useState<Record<string, boolean>>({});
  const sources = useMemo(
    () => sourcesOf(entries).map((src) => ({ ...src, nodes: folderTree(entries, src.key) })),
    [entries],
  );
  const isSel = (s: FilterSource) => JSON.stringify(s) === JSON.stringify(source);
  const folders = (key: string, nodes: FolderNode[], depth: number): React.ReactNode =>
    nodes.map((n) => {
      const s: FilterSource = { kind: 'source', key, folder: n.path };
      const id = `${key}/${n.path}`;
      return (
        <div key={n.path}>
          <Item
            label={withoutArtistMark(n.name)}
            count={counts.folders.get(folderCountKey(key, n.path)) ?? 0}
            selected={isSel(s)}
            depth={depth}
            onClick={() => onSource(s)}
            expander={
              n.children.length > 0
                ? { open: !!expanded[id], toggle: () => setExpanded({ ...expanded, [id]: !expanded[id] }) }
                : undefined
            }
          />
          {expanded[id] && folders(key, n.children, depth + 1)}
        </div>
      );
    });
  return (
    <nav className="browser-side">
      <Item
        label={t('browserAll')}
        count={counts.all}
        selected={source.kind === 'all'}
        onClick={() => onSource({ kind: 'all' })}
      />
      <Item
        label={t('browserFavorites')}
        count={counts.favorites}
        selected={source.kind === 'favorites'}
        onClick={() => onSource({ kind: 'favorites' })}
      />
      <Item
        label={t('browserRecent')}
        count={counts.recent}
        selected={source.kind === 'recent'}
        onClick={() => onSource({ kind: 'recent' })}
      />
      {sources.map(({ nodes, ...src }) => {
        const s: FilterSource = { kind: 'source', key: src.key, folder: null };
        return (
          <div key={src.key} className="side-source">
            <Item
              label={src.label}
              count={counts.sources.get(src.key) ?? 0}
              selected={isSel(s)}
              onClick={() => onSource(s)}
              expander={
                nodes.length > 0
                  ? {
                      open: !!expanded[src.key],
                      toggle: () => setExpanded({ ...expanded, [src.key]: !expanded[src.key] }),
                    }
                  : undefined
              }
            />
            {expanded[src.key] && folders(src.key, nodes, 0)}
          </div>
        );
      })}
    </nav>
  );
});
