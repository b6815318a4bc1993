// Looks up the hint of a parameter index or a hint key in a language (Japanese falls back to English).

import type { Lang } from '../stores/uiPrefsStore';
import type { Hint } from './hintTypes';
import { kKeyHints } from './keyHints';
import { kParamHints } from './paramHints';
import { canonicalIndex } from '../params/ParamId';

export function hintFor(target: number | string, lang: Lang): Hint | undefined {
  const entry =
    typeof target === 'number'
      ? kParamHints[canonicalIndex(target)]
      : Object.hasOwn(kKeyHints, target)
        ? kKeyHints[target]
        : undefined;
  if (!entry) return undefined;
  return (lang === 'ja' ? entry.ja : undefined) ?? entry.en;
}
