// Shapes of the hint popover texts, and a compact way to write an entry in both languages.

export interface HintMode {
  label: string;
  /** Names a waveform drawing: Triangle, Sawtooth, Pulse, Square, SawDown, Random, Noise. */
  icon?: string;
  desc: string;
}

export interface Hint {
  fullName: string;
  description: string[];
  modes?: HintMode[];
}

export interface HintEntry {
  en: Hint;
  ja?: Hint;
}

/** One mode row: label, English text, Japanese text, optional waveform drawing. */
export type ModeRow = [label: string, en: string, ja: string, icon?: string];

export function hint(
  enName: string,
  en: string | string[],
  jaName: string,
  ja: string | string[],
  modes?: ModeRow[],
): HintEntry {
  const paras = (x: string | string[]) => (Array.isArray(x) ? x : [x]);
  const out: HintEntry = {
    en: { fullName: enName, description: paras(en) },
    ja: { fullName: jaName, description: paras(ja) },
  };
  if (modes) {
    out.en.modes = modes.map(([label, desc, , icon]) => ({ label, desc, ...(icon ? { icon } : {}) }));
    out.ja!.modes = modes.map(([label, , desc, icon]) => ({ label, desc, ...(icon ? { icon } : {}) }));
  }
  return out;
}
