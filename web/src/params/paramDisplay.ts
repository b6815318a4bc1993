// How each parameter is shown: curve, unit, decimals, choice labels and the tempo-sync divisions.

import type { DisplayCurveName } from './displayCurves';
import { ParamId as P } from './ParamId';

/** A curve table by name, or a formula applied between the parameter's min and max. */
export type CurveSpec = DisplayCurveName | 'log' | 'cube' | 'square' | 'lfo2Rate';

export interface ParamDisplay {
  curve?: CurveSpec;
  unit?: string;
  decimals?: number;
  bipolar?: boolean;
  wheel?: [number, number];
  rawOnly?: boolean;
  shownNormalized?: boolean;
  /** Shown through another curve and range than the parameter's own. */
  displayedAs?: { curve: DisplayCurveName; min: number; max: number };
  labels?: readonly string[];
}

const two: ParamDisplay = { decimals: 2 };

export const kParamDisplay: Record<number, ParamDisplay> = {
  [P.MasterVolume]: { unit: 'dB', decimals: 1, wheel: [1, 0.1] },
  [P.PatchVolume]: { unit: 'dB', decimals: 1, bipolar: true, wheel: [1, 0.1], rawOnly: true },
  [P.MasterTune]: { unit: 'cents', decimals: 1, bipolar: true, wheel: [1, 0.1] },
  [P.MasterDynamicsSens]: two,
  [P.UnisonDetune]: two,
  [P.AftertouchSensitivity]: two,
  [P.VCOKeyFollow]: two,
  [P.VCFResonance]: two,
  [P.VCFKeyFollow]: two,
  [P.Env1KeyFollow]: two,
  [P.Env2KeyFollow]: two,
  [P.XModManual]: two,
  [P.XModEnv1Amount]: two,
  [P.DynamicsLevel]: two,
  [P.SplitPoint]: { decimals: 0, rawOnly: true },
  [P.Balance]: { curve: 'balance', decimals: 2, bipolar: true },
  [P.PortamentoTime]: { curve: 'glide', unit: 'ms', decimals: 0 },
  [P.BendRange]: { unit: 'st', decimals: 1 },
  [P.LFO2Rate]: { curve: 'lfo2Rate', unit: 'Hz', decimals: 2 },
  [P.VCO2FineTune]: { curve: 'vco2Fine', unit: 'cents', decimals: 1, bipolar: true, wheel: [1, 0.1] },
  [P.VCOMix]: { decimals: 2, bipolar: true },
  [P.HPFCutoff]: { curve: 'hpfCutoff', unit: 'Hz', decimals: 0 },
  [P.VCFCutoff]: { curve: 'vcfCutoff', unit: 'Hz', decimals: 0 },
  [P.VCFEnvAmount]: { curve: 'vcfEnvAmount', decimals: 2, shownNormalized: true },
  [P.VCFLFOAmount]: { curve: 'vcfLfoAmount', decimals: 2, shownNormalized: true },
  [P.VCALevel]: { curve: 'vcaLevel', decimals: 2 },
  [P.VCALFOAmount]: { curve: 'vcaLfoAmount', decimals: 2 },
  [P.Env1Attack]: { curve: 'env1Attack', unit: 'ms', decimals: 1 },
  [P.Env2Attack]: { curve: 'env2Attack', unit: 'ms', decimals: 1 },
  // The engine times ENV1's decay and release on the ENV2 curves, so that is what the page shows.
  [P.Env1Decay]: {
    curve: 'env1Decay',
    unit: 'ms',
    decimals: 1,
    displayedAs: { curve: 'env2Decay', min: 0.1, max: 20000 },
  },
  [P.Env1Release]: {
    curve: 'env1Release',
    unit: 'ms',
    decimals: 1,
    displayedAs: { curve: 'env2Release', min: 0.1, max: 20000 },
  },
  [P.Env2Decay]: { curve: 'env2Decay', unit: 'ms', decimals: 1 },
  [P.Env2Release]: { curve: 'env2Release', unit: 'ms', decimals: 1 },
  [P.Env1Sustain]: { curve: 'envSustain', decimals: 2 },
  [P.Env2Sustain]: { curve: 'envSustain', decimals: 2 },
  [P.LFO1Rate]: { curve: 'lfo1Rate', unit: 'Hz', decimals: 2 },
  [P.LFO1SyncDiv]: { wheel: [1, 1] },
  [P.LFO2SyncDiv]: { wheel: [1, 1] },
  [P.LFO1Delay]: { curve: 'lfo1Delay', unit: 'ms', decimals: 0 },
  [P.VCOModLFOAmount]: { curve: 'vcoModLfo', unit: 'st', decimals: 2 },
  [P.VCOModEnv1Amount]: { curve: 'vcoModEnv', unit: 'st', decimals: 2 },
  [P.PulseWidth]: { curve: 'pulseWidth', unit: '%', decimals: 1 },
  [P.PWMAmount]: { curve: 'pwmAmount', decimals: 2 },
  [P.DynamicsTime]: { curve: 'dynamicsTime', decimals: 2 },
};

/** Tempo-sync divisions: label and length in beats, in the order of the division parameter. */
export const kSyncDivisions: readonly { label: string; beats: number }[] = [
  { label: '8/1', beats: 32 },
  { label: '4/1', beats: 16 },
  { label: '2/1', beats: 8 },
  { label: '1/1', beats: 4 },
  { label: '1/2.', beats: 3 },
  { label: '1/2', beats: 2 },
  { label: '1/4.', beats: 1.5 },
  { label: '1/2T', beats: 4 / 3 },
  { label: '1/4', beats: 1 },
  { label: '1/8.', beats: 0.75 },
  { label: '1/4T', beats: 2 / 3 },
  { label: '1/8', beats: 0.5 },
  { label: '1/16.', beats: 0.375 },
  { label: '1/8T', beats: 1 / 3 },
  { label: '1/16', beats: 0.25 },
  { label: '1/32.', beats: 0.1875 },
  { label: '1/16T', beats: 1 / 6 },
  { label: '1/32', beats: 0.125 },
  { label: '1/64.', beats: 0.09375 },
  { label: '1/32T', beats: 1 / 12 },
  { label: '1/64', beats: 0.0625 },
  { label: '1/64T', beats: 1 / 24 },
];

const modes = ['NRM', 'OFF', 'INV'] as const;
const polarity = ['NRM', 'INV'] as const;
const onOff = ['On', 'Off'] as const;
const bend = ['Wide', 'Norm', 'Off'] as const;

/** Choice labels by canonical index; label order is plain value order. */
export const kChoiceLabels: Record<number, readonly string[]> = {
  [P.VCOKeyFollowSel]: ['VCO-1', 'OFF', 'VCO-2'],
  [P.VCO1ModMode]: modes,
  [P.VCO2ModMode]: modes,
  [P.VCO1Range]: ["32'", "16'", "8'", "4'", "2'"],
  [P.VCO2Range]: ['LOW', "32'", "16'", "8'", "4'", "2'", 'HI'],
  [P.VCO1Wave]: ['Triangle', 'Sawtooth', 'Pulse', 'Square'],
  [P.VCO2Wave]: ['Triangle', 'Sawtooth', 'Pulse', 'Noise'],
  [P.LFO1Wave]: ['Triangle', 'Saw Up', 'Saw Down', 'Square', 'Random'],
  [P.VCFEnvSelect]: ['ENV-1', 'ENV-2'],
  [P.VCFEnvPolarity]: polarity,
  [P.PWMPolarity]: polarity,
  [P.XModPolarity]: polarity,
  [P.Env1DynamicsOn]: onOff,
  [P.Env2DynamicsOn]: onOff,
  [P.EGReset]: onOff,
  [P.PWMSource]: ['ENV-1', 'LFO-1', 'KBD'],
  [P.VCOSync]: ['Off', '1→2', '2→1'],
  [P.KeyMode]: ['Whole', 'Split-2', 'Split-1', 'Dual'],
  [P.OctaveShift]: ['-2', '-1', 'Norm', '+1', '+2'],
  [P.AssignMode]: ['Solo', 'Unison-1', 'Unison-2', 'Poly-1', 'Poly-2'],
  [P.HoldMode]: ['MIDI', 'On', 'Off'],
  [P.VCO1BendMode]: bend,
  [P.VCO2BendMode]: bend,
  [P.LFO2Mode]: ['VCO', 'VCF'],
  [P.GlobalOversampling]: ['Off', '2x', '4x'],
  [P.GlobalPolyphony]: ['8', '12', '16', '20', '24'],
  [P.StereoMode]: ['Mix', 'Separate'],
};

/** Key modes in the order menus list them: Whole, Dual, Split-1, Split-2. */
export const kKeyModeMenuOrder = [0, 3, 2, 1] as const;

/** The division parameter that replaces a rate while its sync switch is on. */
export const kSyncOfRate: Record<number, { on: number; div: number }> = {
  [P.LFO1Rate]: { on: P.LFO1SyncOn, div: P.LFO1SyncDiv },
  [P.LowerLFO1Rate]: { on: P.LowerLFO1SyncOn, div: P.LowerLFO1SyncDiv },
  [P.LFO2Rate]: { on: P.LFO2SyncOn, div: P.LFO2SyncDiv },
  [P.LowerLFO2Rate]: { on: P.LowerLFO2SyncOn, div: P.LowerLFO2SyncDiv },
};
