// The signal-flow overlay's edge labels in English and Japanese; part of the one dictionary.

import type { Text } from './textTypes';

export const kFlowTexts = {
  flowLfo1Amount: { en: 'LFO-1 amount', ja: 'LFO-1 の量' },
  flowPwmSourceLfo: { en: 'PWM source = LFO', ja: 'PWM ソース = LFO' },
  flowVcfLfo1Amount: { en: 'VCF LFO-1 amount', ja: 'VCF の LFO-1 量' },
  flowVcaLfo1Amount: { en: 'VCA LFO-1 amount (tremolo)', ja: 'VCA の LFO-1 量（トレモロ）' },
  flowEnv1Amount: { en: 'ENV-1 amount', ja: 'ENV-1 の量' },
  flowPwmSourceEnv: { en: 'PWM source = ENV', ja: 'PWM ソース = ENV' },
  flowVcfEnvSelect1: { en: 'VCF env select = ENV-1', ja: 'VCF エンベロープ選択 = ENV-1' },
  flowXmodEnvDepth: { en: 'XMOD ENV depth', ja: 'XMOD の ENV 深さ' },
  flowVcfEnvSelect2: { en: 'VCF env select = ENV-2', ja: 'VCF エンベロープ選択 = ENV-2' },
  flowVcaEnvelope: { en: 'VCA envelope (fixed)', ja: 'VCA エンベロープ（固定）' },
  flowPulseWidth: { en: 'pulse width', ja: 'パルス幅' },
  flowKeyFollow: { en: '1V/oct', ja: '1V/oct（音程）' },
  flowPwmSourceKbd: { en: 'PWM source = KBD', ja: 'PWM ソース = KBD' },
  flowCrossMod: { en: 'cross modulation', ja: 'クロスモジュレーション' },
  flowHardSync12: { en: 'hard sync (1 → 2)', ja: 'ハードシンク（1 → 2）' },
  flowHardSync21: { en: 'hard sync (2 → 1)', ja: 'ハードシンク（2 → 1）' },
  flowPortamento: { en: 'portamento', ja: 'ポルタメント' },
  flowPortamentoKeyFollow: { en: 'portamento (key follow)', ja: 'ポルタメント（キーフォロー）' },
  flowLfo2Vibrato: { en: 'LFO-2 vibrato', ja: 'LFO-2 ビブラート' },
  flowLfo2Cutoff: { en: 'LFO-2 cutoff', ja: 'LFO-2 カットオフ' },
} satisfies Record<string, Text>;

export type FlowTextKey = keyof typeof kFlowTexts;
