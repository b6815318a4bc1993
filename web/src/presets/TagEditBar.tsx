// The tag edit bar ("TAGS"): the selected patch's name, its nine numbered category toggles, "Clear"
// and the key hints, or why its tags cannot change.

import { useT } from '../i18n/translate';
import { usePresetLibraryStore } from '../stores/presetLibraryStore';
import { kPresetTags } from './browserEntries';
import { canEditTags } from './libraryEntries';
import { usePresetBrowserStore } from './presetBrowserStore';
import { PageButton } from '../components/PageButton';

export function TagEditBar() {
  const t = useT();
  const path = usePresetBrowserStore((s) => s.selectedPath);
  const toggleTag = usePresetBrowserStore((s) => s.toggleTag);
  const setTags = usePresetBrowserStore((s) => s.setTags);
  const entry = usePresetLibraryStore((l) => l.entries.find((e) => e.path === path));
  const editable = canEditTags(entry?.entry);
  return (
    <div className="tag-edit-bar" data-testid="tag-edit-bar">
      <span className="browser-legend">TAGS</span>
      <span className="tag-edit-name">{entry?.name ?? '—'}</span>
      {entry && editable ? (
        <>
          {kPresetTags.map((tag, i) => (
            <PageButton
              key={tag}
              className={entry.tags.includes(tag) ? 'chip-button on' : 'chip-button'}
              onClick={() => toggleTag(entry.path, tag)}
            >
              <span className="chip-key">{i + 1}</span>
              {tag}
            </PageButton>
          ))}
          <PageButton className="chip-button" onClick={() => setTags(entry.path, [])}>
            {t('browserClearTags')}
          </PageButton>
          <span className="key-hints">1–9 ⌫ ↑↓</span>
        </>
      ) : (
        entry && <span className="tag-edit-locked">{t('browserTagsLocked')}</span>
      )}
    </div>
  );
}
