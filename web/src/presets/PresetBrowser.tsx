// The preset browser panel: search, load target, tag editing, restore, the side list, the tag and
// key-mode filters and the results; its keys stay on the page (data-preset-browser-keys).

import { useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from 'react';
import MenuItem from '@mui/material/MenuItem';
import Divider from '@mui/material/Divider';
import { Icon } from '../components/icons';
import { PageMenu } from '../components/Overlays';
import { useT } from '../i18n/translate';
import { useBankStore } from '../stores/bankStore';
import { usePresetLibraryStore } from '../stores/presetLibraryStore';
import { useUiPrefsStore } from '../stores/uiPrefsStore';
import { kKeyModeGroupLabels, kKeyModeGroups, kPresetTags } from './browserEntries';
import { filterCounts, isFilterActive, results as filterResults } from './browserFilter';
import { ColumnWheel, movedIndex } from './browserKeys';
import { BrowserResults, type RowActions } from './BrowserResults';
import { BrowserSidebar } from './BrowserSidebar';
import { useResultColumns } from './useResultColumns';
import { canEditTags } from './libraryEntries';
import { usePresetBrowserStore, type LoadTarget } from './presetBrowserStore';
import { TagEditBar } from './TagEditBar';
import { PageButton } from '../components/PageButton';

const kLoadTargets: [LoadTarget, string][] = [
  ['patch', 'PATCH'],
  ['upper', 'UPPER'],
  ['lower', 'LOWER'],
];

function RestoreButton() {
  const t = useT();
  const point = usePresetBrowserStore((s) => s.restorePoint);
  const auditioned = usePresetBrowserStore((s) => s.auditioned);
  const restore = usePresetBrowserStore((s) => s.restore);
  const currentPath = useBankStore((s) => s.patch.path);
  const pointPath = (point?.bank.patch as { path?: unknown } | undefined)?.path ?? null;
  const enabled = point !== null && (auditioned || currentPath !== pointPath);
  return (
    <PageButton
      className="text-button"
      title={t('presetBrowserRestoreHint')}
      disabled={!enabled}
      onClick={restore}
      data-testid="browser-restore"
    >
      {t('browserRestore')}
      {point && <span className="restore-name">{`${point.name}${point.dirty ? ' *' : ''}`}</span>}
    </PageButton>
  );
}

export function PresetBrowser() {
  const t = useT();
  const s = usePresetBrowserStore();
  const entries = usePresetLibraryStore((l) => l.entries);
  const patches = usePresetLibraryStore((l) => l.patches);
  const favorites = useUiPrefsStore((p) => p.favoritePatches);
  const recents = useUiPrefsStore((p) => p.recentPatches);
  const toggleFavorite = useUiPrefsStore((p) => p.toggleFavoritePatch);
  const currentPath = useBankStore((b) => b.patch.path);
  const ctx = useMemo(() => ({ favorites, recents }), [favorites, recents]);
  // The field follows every keystroke at once; the results (and the keys that move through them)
  // follow the search as soon as the page has time, so typing stays fluid in a large library.
  const filter = useDeferredValue(s.filter);
  const results = useMemo(
    () => filterResults(entries, filter, ctx, s.stickyPath),
    [entries, filter, ctx, s.stickyPath],
  );
  const counts = useMemo(() => filterCounts(entries, filter, ctx), [entries, filter, ctx]);
  const listRef = useRef<HTMLDivElement>(null);
  const searchRef = useRef<HTMLInputElement>(null);
  const wheel = useRef(new ColumnWheel());
  const [menu, setMenu] = useState<{ path: string; x: number; y: number } | null>(null);
  const columns = useResultColumns(listRef, results, filter.source.kind === 'recent', t('browserRecent'));
  const { reveal } = columns;
  const columnStep = useRef(columns.geometry.step);
  columnStep.current = columns.geometry.step;

  useEffect(() => searchRef.current?.focus(), []);
  // The selected row stays in view (once the panel is laid out).
  const laidOut = columns.layout.columns > 0;
  const selectedIndex = results.findIndex((e) => e.path === s.selectedPath);
  const revealedPath = useRef<string | null>(null);
  useEffect(() => {
    if (!laidOut || revealedPath.current === s.selectedPath) return;
    revealedPath.current = s.selectedPath;
    if (selectedIndex >= 0) reveal(selectedIndex);
  }, [s.selectedPath, selectedIndex, laidOut, reveal]);

  const actions: RowActions = useMemo(
    () => ({
      open: (path) => usePresetBrowserStore.getState().loadPreset(path),
      toggleFavorite,
      loadTone: (path, source) => {
        const st = usePresetBrowserStore.getState();
        const slot = st.loadTarget === 'lower' ? 'lower' : 'upper';
        st.loadTone(path, slot, source);
        usePresetBrowserStore.setState({ selectedPath: path, auditioned: true });
      },
      contextMenu: (path, x, y) => setMenu({ path, x, y }),
    }),
    [toggleFavorite],
  );

  const moveBy = (key: string): boolean => {
    const current = results.findIndex((e) => e.path === s.selectedPath);
    const next = movedIndex(key, current, results.length, columns.layout.positions);
    if (next === null) return false;
    if (next !== current) s.loadPreset(results[next].path);
    return true;
  };

  const onKeyDown = (e: React.KeyboardEvent) => {
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    if (e.target === searchRef.current) return;
    const st = usePresetBrowserStore.getState();
    if (e.key === 'Enter') st.confirmAndClose();
    else if (e.key === 'Escape') st.closeBrowser();
    else if (st.tagEdit && /^[1-9]$/.test(e.key) && st.selectedPath)
      st.toggleTag(st.selectedPath, kPresetTags[Number(e.key) - 1]);
    else if (st.tagEdit && (e.key === 'Backspace' || e.key === 'Delete') && st.selectedPath)
      st.setTags(st.selectedPath, []);
    else if (!moveBy(e.key)) return;
    e.preventDefault();
  };

  const onSearchKey = (e: React.KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter' || e.key === 'ArrowDown') {
      e.preventDefault();
      if (results[0]) s.loadPreset(results[0].path);
      listRef.current?.focus();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      if (s.filter.query !== '') s.setFilter({ query: '' });
      else s.closeBrowser();
    }
  };

  const onWheel = useCallback((e: WheelEvent) => {
    const el = listRef.current;
    if (!el || e.deltaY === 0 || Math.abs(e.deltaX) > Math.abs(e.deltaY)) return;
    e.preventDefault();
    const by = wheel.current.take(e.deltaY, performance.now());
    if (by !== 0) el.scrollLeft += by * columnStep.current;
  }, []);
  useEffect(() => {
    const el = listRef.current;
    el?.addEventListener('wheel', onWheel, { passive: false });
    return () => el?.removeEventListener('wheel', onWheel);
  }, [onWheel]);

  const menuEntry = menu ? patches.find((p) => p.path === menu.path) : undefined;
  const menuTags = menu ? (entries.find((e) => e.path === menu.path)?.tags ?? []) : [];
  const active = isFilterActive(s.filter);

  return (
    <div
      className="preset-browser"
      data-testid="preset-browser"
      data-preset-browser-keys={s.tagEdit ? 'tags' : 'list'}
      onKeyDown={onKeyDown}
    >
      <div className="browser-header">
        <strong className="browser-title">{t('browserTitle')}</strong>
        <span className="browser-search">
          <input
            ref={searchRef}
            data-testid="preset-search"
            value={s.filter.query}
            placeholder={t('browserSearchPlaceholder')}
            maxLength={200}
            onChange={(e) => s.setFilter({ query: e.target.value })}
            onKeyDown={onSearchKey}
          />
          {s.filter.query !== '' && (
            <PageButton
              tabIndex={0}
              className="icon-button"
              title={t('browserClearSearch')}
              aria-label={t('browserClearSearch')}
              onClick={() => s.setFilter({ query: '' })}
            >
              <Icon name="close" size={12} />
            </PageButton>
          )}
        </span>
        <span className="browser-legend">LOAD TO</span>
        <span className="segmented">
          {kLoadTargets.map(([target, label]) => (
            <PageButton
              key={target}
              className={s.loadTarget === target ? 'segment on' : 'segment'}
              onClick={() => s.setLoadTarget(target)}
            >
              {label}
            </PageButton>
          ))}
        </span>
        <PageButton
          className={s.tagEdit ? 'chip-button on' : 'chip-button'}
          aria-pressed={s.tagEdit}
          title={t('presetBrowserTagEditHint')}
          onClick={() => s.setTagEdit(!s.tagEdit)}
          data-testid="tag-edit-toggle"
        >
          {t('browserTagEdit')}
        </PageButton>
        <RestoreButton />
        <span style={{ flex: 1 }} />
        <span className="count" data-testid="browser-count">{`${results.length} / ${entries.length}`}</span>
        <PageButton
          className="icon-button"
          title={t('browserClose')}
          aria-label={t('browserClose')}
          onClick={s.closeBrowser}
          data-testid="browser-close"
        >
          <Icon name="close" size={14} />
        </PageButton>
      </div>
      <div className="browser-body">
        <BrowserSidebar
          entries={entries}
          counts={counts}
          source={s.filter.source}
          onSource={(source) => s.setFilter({ source })}
        />
        <div className="browser-main">
          <div className="browser-filters">
            <span className="browser-legend">TAG:</span>
            {kPresetTags.map((tag, i) => {
              const on = s.filter.tags.includes(tag);
              const n = counts.tags.get(tag) ?? 0;
              return (
                <PageButton
                  key={tag}
                  className={`chip-button${on ? ' on' : ''}${n === 0 && !on ? ' empty' : ''}`}
                  onClick={() =>
                    s.setFilter({
                      tags: on ? s.filter.tags.filter((x) => x !== tag) : [...s.filter.tags, tag],
                      untagged: false,
                    })
                  }
                >
                  {s.tagEdit && <span className="chip-key">{i + 1}</span>}
                  {tag} <span className="count">{n}</span>
                </PageButton>
              );
            })}
            {s.tagEdit && (
              <PageButton
                className={`chip-button${s.filter.untagged ? ' on' : ''}${counts.untagged === 0 && !s.filter.untagged ? ' empty' : ''}`}
                onClick={() => s.setFilter({ untagged: !s.filter.untagged, tags: [] })}
              >
                {t('browserUntagged')} <span className="count">{counts.untagged}</span>
              </PageButton>
            )}
          </div>
          <div className="browser-filters">
            <span className="browser-legend">MODE:</span>
            {kKeyModeGroups.map((g) => {
              const on = s.filter.keyModes.includes(g);
              const n = counts.keyModes.get(g) ?? 0;
              return (
                <PageButton
                  key={g}
                  className={`chip-button${on ? ' on' : ''}${n === 0 && !on ? ' empty' : ''}`}
                  onClick={() =>
                    s.setFilter({ keyModes: on ? s.filter.keyModes.filter((x) => x !== g) : [...s.filter.keyModes, g] })
                  }
                >
                  {kKeyModeGroupLabels[g]} <span className="count">{n}</span>
                </PageButton>
              );
            })}
          </div>
          {s.tagEdit && <TagEditBar />}
          <div ref={listRef} className="browser-results" tabIndex={0} data-testid="browser-results">
            {results.length === 0 ? (
              <div className="browser-empty">
                {t('browserNoResults')}
                {active && (
                  <PageButton tabIndex={0} className="text-button" onClick={s.resetFilter}>
                    {t('browserClearFilters')}
                  </PageButton>
                )}
              </div>
            ) : (
              <BrowserResults
                results={results}
                columns={columns}
                selectedPath={s.selectedPath}
                currentPath={currentPath}
                favorites={favorites}
                tagEdit={s.tagEdit}
                loadTarget={s.loadTarget}
                actions={actions}
              />
            )}
          </div>
        </div>
      </div>
      {menu && (
        <PageMenu
          open
          onClose={() => setMenu(null)}
          anchorReference="anchorPosition"
          anchorPosition={{ top: menu.y, left: menu.x }}
        >
          <MenuItem
            dense
            onClick={() => {
              toggleFavorite(menu.path);
              setMenu(null);
            }}
          >
            {favorites.includes(menu.path) ? t('browserRemoveFavorite') : t('browserAddFavorite')}
          </MenuItem>
          <Divider />
          {!canEditTags(menuEntry) && (
            <MenuItem dense disabled>
              {t('browserTagsLocked')}
            </MenuItem>
          )}
          {kPresetTags.map((tag) => (
            <MenuItem
              key={tag}
              dense
              disabled={!canEditTags(menuEntry)}
              selected={menuTags.includes(tag)}
              onClick={() => s.toggleTag(menu.path, tag)}
            >
              {menuTags.includes(tag) ? '✓ ' : '\u2003'}
              {tag}
            </MenuItem>
          ))}
        </PageMenu>
      )}
    </div>
  );
}
