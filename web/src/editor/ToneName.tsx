// A tone's name (opening its tone menu) with its previous / next arrows and its badge (shown 5 s
// after a tone load, then fading).

import { memo } from 'react';
import { Icon } from '../components/icons';
import { useT } from '../i18n/translate';
import type { ToneSide } from '../params/moduleId';
import { openPresetMenu, stepTone } from '../presets/presetActions';
import { useBankStore } from '../stores/bankStore';
import { usePresetLibraryStore } from '../stores/presetLibraryStore';
import { PageButton } from '../components/PageButton';

export const ToneName = memo(function ToneName({ side }: { side: ToneSide }) {
  const t = useT();
  const name = useBankStore((s) => (side === 'upper' ? s.upperTone.name : s.lowerTone.name));
  const badge = useBankStore((s) => (side === 'upper' ? s.toneBadgeUpper : s.toneBadgeLower));
  // The built-in Init alone gives no tones to step through.
  const noTones = usePresetLibraryStore((s) => s.patches.length <= 1);
  const stop = (e: React.SyntheticEvent) => e.stopPropagation();
  return (
    <div className="tone-name" onPointerDown={stop} onClick={stop}>
      <PageButton
        className="icon-button"
        title={t('toneNavPrev')}
        disabled={noTones}
        onClick={() => stepTone(side, -1)}
      >
        <Icon name="prev" size={12} />
      </PageButton>
      <PageButton
        className="tone-name-button"
        data-testid={`tone-name-${side}`}
        onClick={(e) => openPresetMenu(e.currentTarget, { kind: 'tone', slot: side })}
      >
        {name}
      </PageButton>
      <PageButton className="icon-button" title={t('toneNavNext')} disabled={noTones} onClick={() => stepTone(side, 1)}>
        <Icon name="next" size={12} />
      </PageButton>
      {badge && (
        <span key={badge.seq} className="tone-badge" data-testid={`tone-badge-${side}`}>
          {badge.name}
        </span>
      )}
    </div>
  );
});
