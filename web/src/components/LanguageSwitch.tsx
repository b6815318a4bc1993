// The "HINT" switch: the language of the editor texts and hints.

import ToggleButton from '@mui/material/ToggleButton';
import ToggleButtonGroup from '@mui/material/ToggleButtonGroup';
import { useUiPrefsStore, type Lang } from '../stores/uiPrefsStore';
import { HintLabel } from './HintLabel';

export function LanguageSwitch({ vertical = false }: { vertical?: boolean }) {
  const lang = useUiPrefsStore((s) => s.lang);
  const setLang = useUiPrefsStore((s) => s.setLang);
  return (
    <span
      className="language-switch"
      style={{
        display: 'inline-flex',
        flexDirection: vertical ? 'column' : 'row',
        alignItems: 'center',
        gap: vertical ? 2 : 6,
      }}
    >
      <HintLabel hint="hintLanguage">HINT</HintLabel>
      <ToggleButtonGroup
        size="small"
        orientation={vertical ? 'vertical' : 'horizontal'}
        exclusive
        value={lang}
        onChange={(_, v: Lang | null) => v && setLang(v)}
      >
        <ToggleButton value="en" data-testid="lang-en">
          en
        </ToggleButton>
        <ToggleButton value="ja" data-testid="lang-ja">
          ja
        </ToggleButton>
      </ToggleButtonGroup>
    </span>
  );
}
