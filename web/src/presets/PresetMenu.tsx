// The cascading preset menu under the patch name (or a folder of its path) and the tone menus under
// the tone names: columns of folders (first, by name) and patches (in listing order), the artists'
// folders in a block of their own; in a tone menu each patch offers its tones.
//
// The menu never moves under a still pointer: its place and size are fixed from the space at its
// anchor when it opens, so a taller or wider folder scrolls inside the menu instead of shifting it.
// A folder opens on a click, or when the pointer rests on it, so a pointer on its way to an open
// column does not switch to the folders it crosses.

import { useEffect, useMemo, useRef, useState } from 'react';
import { PagePopover } from '../components/Overlays';
import { Icon } from '../components/icons';
import { useT } from '../i18n/translate';
import { usePresetLibraryStore } from '../stores/presetLibraryStore';
import { withoutArtistMark } from './browserEntries';
import type { PresetLibraryEntry } from './libraryEntries';
import { ToneLoadButtons } from './ToneLoadButtons';
import { menuTree, type MenuFolder, type MenuTree } from './navigation';
import { copyToneFromMenu, loadPatchFromMenu, loadToneFromMenu, pickForBank } from './presetActions';
import { usePresetMenuStore, type MenuAt } from './presetMenuStore';
import { PageButton } from '../components/PageButton';

/** The folders along a path, from the top. */
function foldersAlong(tree: MenuTree, path: string | undefined): MenuFolder[] {
  if (!path) return [];
  const out: MenuFolder[] = [];
  let level: MenuFolder[] = [...tree.folders, ...tree.artists];
  for (const name of path.split('/')) {
    const f = level.find((x) => x.name === name);
    if (!f) break;
    out.push(f);
    level = f.folders;
  }
  return out;
}

function PresetRow({ entry, at }: { entry: PresetLibraryEntry; at: MenuAt }) {
  if (at.kind !== 'tone') {
    const choose = () => (at.kind === 'patch' ? loadPatchFromMenu(entry.path) : pickForBank(at.row, entry));
    return (
      <PageButton tabIndex={0} role="menuitem" className="menu-item" onClick={choose}>
        {entry.name}
      </PageButton>
    );
  }
  const load = (source: 'upper' | 'lower') => loadToneFromMenu(at.slot, entry.path, source);
  return (
    <div className="menu-item tone-row" role="menuitem" tabIndex={-1} onClick={() => load('upper')}>
      <span className="menu-item-text">{entry.name}</span>
      <ToneLoadButtons whole={entry.isWhole} onLoad={load} />
    </div>
  );
}

/** How long the pointer rests on a folder before it opens (about what desktop menus wait). */
const kFolderOpenDelayMs = 250;
/** Space kept between the menu and the window's edges. */
const kEdge = 8;
/** Below the anchor at least this much height (or half the window); else the menu moves up to get it. */
const kMinHeight = 320;
/** Room for about three columns; a menu anchored closer to the right edge moves left to get it. */
const kMinWidth = 540;
/** Kept free under the columns for the scroll bar the menu shows when its columns are wider than it. */
const kScrollbarRoom = 16;

interface MenuPlace {
  top: number;
  left: number;
  maxHeight: number;
  maxWidth: number;
}

/** Where the menu opens under an anchor, and the most it may take there. */
function menuPlace(anchor: DOMRect, viewWidth: number, viewHeight: number): MenuPlace {
  const wantHeight = Math.min(kMinHeight, viewHeight / 2);
  const top =
    viewHeight - kEdge - anchor.bottom >= wantHeight ? anchor.bottom : Math.max(kEdge, viewHeight - kEdge - wantHeight);
  const wantWidth = Math.min(kMinWidth, viewWidth - 2 * kEdge);
  const left = Math.max(kEdge, Math.min(anchor.left, viewWidth - kEdge - wantWidth));
  return { top, left, maxHeight: viewHeight - kEdge - top, maxWidth: viewWidth - kEdge - left };
}

function FolderItem({
  folder,
  open,
  onOpen,
  onRest,
  onLeave,
  label,
}: {
  folder: MenuFolder;
  open: boolean;
  onOpen: () => void;
  onRest: () => void;
  onLeave: () => void;
  label?: string;
}) {
  return (
    <PageButton
      tabIndex={0}
      role="menuitem"
      aria-haspopup="menu"
      aria-expanded={open}
      className={open ? 'menu-item folder open' : 'menu-item folder'}
      onClick={onOpen}
      onMouseEnter={onRest}
      onMouseLeave={onLeave}
    >
      <span className="menu-item-text">{label ?? folder.name}</span>
      <Icon name="next" size={10} />
    </PageButton>
  );
}

function MenuBody({ anchor, at }: { anchor: HTMLElement; at: MenuAt }) {
  const t = useT();
  const close = usePresetMenuStore((s) => s.close);
  const patches = usePresetLibraryStore((s) => s.patches);
  const tree = useMemo(() => menuTree(patches), [patches]);
  // Opening the menu at a folder of the patch path shows the columns down to it.
  const [opened, setOpened] = useState(() => foldersAlong(tree, at.kind === 'patch' ? at.folder : undefined));
  const columns = [
    { folders: tree.folders, artists: tree.artists, presets: tree.presets },
    ...opened.map((f) => ({ folders: f.folders, artists: [] as MenuFolder[], presets: f.presets })),
  ];
  const openAt = (depth: number, folder: MenuFolder) => {
    cancelRest();
    setOpened((was) => [...was.slice(0, depth), folder]);
  };
  const resting = useRef<ReturnType<typeof setTimeout> | null>(null);
  const cancelRest = () => {
    if (resting.current !== null) clearTimeout(resting.current);
    resting.current = null;
  };
  const restOn = (depth: number, folder: MenuFolder) => {
    cancelRest();
    if (opened[depth] !== folder) resting.current = setTimeout(() => openAt(depth, folder), kFolderOpenDelayMs);
  };
  useEffect(() => cancelRest, []);
  const [place] = useState(() => menuPlace(anchor.getBoundingClientRect(), window.innerWidth, window.innerHeight));
  const onlyInit = patches.length <= 1;
  const folderItem = (depth: number, f: MenuFolder, label?: string) => (
    <FolderItem
      key={f.path}
      folder={f}
      label={label}
      open={opened[depth] === f}
      onOpen={() => openAt(depth, f)}
      onRest={() => restOn(depth, f)}
      onLeave={cancelRest}
    />
  );

  return (
    <PagePopover
      kind="menu"
      open
      onClose={close}
      anchorReference="anchorPosition"
      anchorPosition={{ top: place.top, left: place.left }}
      marginThreshold={kEdge}
      slotProps={{
        paper: { className: 'preset-menu', style: { maxHeight: place.maxHeight, maxWidth: place.maxWidth } } as object,
      }}
    >
      <div className="preset-menu-columns">
        {columns.map((col, depth) => (
          <div
            key={depth}
            role="menu"
            className="preset-menu-column"
            data-testid="preset-menu-column"
            style={{ maxHeight: place.maxHeight - kScrollbarRoom }}
          >
            {depth === 0 && at.kind === 'tone' && (
              <>
                <PageButton
                  tabIndex={0}
                  role="menuitem"
                  className="menu-item"
                  onClick={() => copyToneFromMenu(at.slot)}
                >
                  {at.slot === 'upper' ? t('copyFromLower') : t('copyFromUpper')}
                </PageButton>
                <div className="menu-divider" role="separator" />
              </>
            )}
            {col.folders.map((f) => folderItem(depth, f))}
            {col.artists.length > 0 && <div className="menu-divider" role="separator" />}
            {col.artists.map((f) => folderItem(depth, f, withoutArtistMark(f.name)))}
            {col.artists.length > 0 && col.presets.length > 0 && <div className="menu-divider" role="separator" />}
            {col.presets.map((e) => (
              <PresetRow key={e.path} entry={e} at={at} />
            ))}
            {depth === 0 && onlyInit && <div className="menu-empty">{t('presetMenuEmpty')}</div>}
          </div>
        ))}
      </div>
    </PagePopover>
  );
}

export function PresetMenu() {
  const anchor = usePresetMenuStore((s) => s.anchor);
  const at = usePresetMenuStore((s) => s.at);
  const seq = usePresetMenuStore((s) => s.seq);
  if (!anchor || !at) return null;
  return <MenuBody key={seq} anchor={anchor} at={at} />;
}
