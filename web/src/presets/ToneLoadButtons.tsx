// The "U" and "L" buttons of a patch row that load its upper or lower tone ("L" only when the patch
// is not whole).

import { useT } from '../i18n/translate';
import type { ToneSource } from './navigation';
import { PageButton } from '../components/PageButton';

export function ToneLoadButtons({ whole, onLoad }: { whole: boolean; onLoad: (source: ToneSource) => void }) {
  const t = useT();
  const button = (source: ToneSource, text: string, title: string) => (
    <PageButton
      className="tone-load"
      title={title}
      aria-label={title}
      onClick={(e) => {
        e.stopPropagation();
        onLoad(source);
      }}
    >
      {text}
    </PageButton>
  );
  return (
    <span className="row-tones">
      {button('upper', 'U', t('loadUpperTone'))}
      {!whole && button('lower', 'L', t('loadLowerTone'))}
    </span>
  );
}
