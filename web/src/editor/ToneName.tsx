// A tone's name with its previous / next arrows and its badge (shown 5 s after a tone load, then fading).

import { memo } from 'react';
import { Icon } from '../components/icons';
import { useT } from '../i18n/translate';
import type { ToneSide } from '../params/moduleId';
import { useBankStore } from '../stores/bankStore';

export const ToneName = memo(function ToneName({ side }: { side: ToneSide }) {
  const t = useT();
  const name = useBankStore((s) => (side === 'upper' ? s.upperTone.name : s.lowerTone.name));
  const badge = useBankStore((s) => (side === 'upper' ? s.toneBadgeUpper : s.toneBadgeLower));
  const stop = (e: React.SyntheticEvent) => e.stopPropagation();
  return (
    <div className="tone-name" onPointerDown={stop} onClick={stop}>
      <button type="button" tabIndex={-1} className="icon-button" title={t('toneNavPrev')} disabled>
        <Icon name="prev" size={12} />
      </button>
      <button type="button" tabIndex={-1} className="tone-name-button" data-testid={`tone-name-${side}`}>
        {name}
      </button>
      <button type="button" tabIndex={-1} className="icon-button" title={t('toneNavNext')} disabled>
        <Icon name="next" size={12} />
      </button>
      {badge && (
        <span key={badge.seq} className="tone-badge">
          {badge.name}
        </span>
      )}
    </div>
  );
});
