// The cascading preset menu under the patch name (or a folder of its path) and the tone menus under
// the tone names: columns of folders (first, by name) and patches (in listing order), the artists'
// folders in a block of their own; in a tone menu each patch offers its tones.

import { useMemo, useState } from 'react';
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

function FolderItem({
  folder,
  open,
  onOpen,
  label,
}: {
  folder: MenuFolder;
  open: boolean;
  onOpen: () => void;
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
      onMouseEnter={onOpen}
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
  const openAt = (depth: number, folder: MenuFolder) => setOpened([...opened.slice(0, depth), folder]);
  const onlyInit = patches.length <= 1;

  return (
    <PagePopover
      kind="menu"
      open
      onClose={close}
      anchorEl={anchor}
      anchorOrigin={{ vertical: 'bottom', horizontal: 'left' }}
      slotProps={{ paper: { className: 'preset-menu' } as object }}
    >
      <div className="preset-menu-columns">
        {columns.map((col, depth) => (
          <div key={depth} role="menu" className="preset-menu-column" data-testid="preset-menu-column">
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
            {col.folders.map((f) => (
              <FolderItem key={f.path} folder={f} open={opened[depth] === f} onOpen={() => openAt(depth, f)} />
            ))}
            {col.artists.length > 0 && <div className="menu-divider" role="separator" />}
            {col.artists.map((f) => (
              <FolderItem
                key={f.path}
                folder={f}
                label={withoutArtistMark(f.name)}
                open={opened[depth] === f}
                onOpen={() => openAt(depth, f)}
              />
            ))}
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
