// One dictionary text in both languages; "{name}" marks a placeholder.

export interface Text {
  en: string;
  ja: string;
}
