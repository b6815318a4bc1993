// t(): a dictionary text in the current language with its {name} placeholders filled in.

import { useUiPrefsStore, type Lang } from '../stores/uiPrefsStore';
import { kDictionary, type TextKey } from './dictionary';

export type TextValues = Record<string, string | number>;

/** Fills {name} placeholders; a placeholder without a value stays as written. */
export function fillPlaceholders(text: string, values: TextValues = {}): string {
  return text.replace(/\{(\w+)\}/g, (whole, name: string) =>
    Object.hasOwn(values, name) ? String(values[name]) : whole,
  );
}

export function translate(lang: Lang, key: TextKey, values?: TextValues): string {
  return fillPlaceholders(kDictionary[key][lang], values);
}

/** For code outside components: reads the language at the time of the call. */
export function t(key: TextKey, values?: TextValues): string {
  return translate(useUiPrefsStore.getState().lang, key, values);
}

/** For components: re-renders when the language changes. */
export function useT(): (key: TextKey, values?: TextValues) => string {
  const lang = useUiPrefsStore((s) => s.lang);
  return (key, values) => translate(lang, key, values);
}
