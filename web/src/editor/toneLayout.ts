// What the instrument editor shows: the thirteen modules of a tone in their three rows, the per-tone
// performance block and the patch block, each module with its controls in order. Parameters are the
// upper-side indexes; the lower tone's are derived (ParamId). A module's clipboard parameters are its
// controls' parameters in this order, with a synced rate's switch and division after them.

import { ParamId as P } from '../params/ParamId';
import { kSyncOfRate } from '../params/paramDisplay';

export type ControlDef =
  | { kind: 'fader'; param: number; label: string }
  | { kind: 'knob'; param: number; label: string; size?: number }
  | {
      kind: 'selector';
      param: number;
      label: string;
      icons?: readonly string[];
      order?: readonly number[];
      row?: boolean;
      /** Shown in the module but not part of its clipboard kind. */
      notInClipboard?: boolean;
    }
  | { kind: 'envelope'; env: 1 | 2 };

/** The clipboard kinds of the modules (both envelopes share "env"). */
export type ModuleKind =
  | 'lfo-1'
  | 'vco-mod'
  | 'pwm'
  | 'key-follow'
  | 'vco-1'
  | 'vco-2'
  | 'mixer'
  | 'hpf'
  | 'vcf'
  | 'vca'
  | 'dynamics'
  | 'env'
  | 'master'
  | 'key-mode'
  | 'balance'
  | 'oct-shift'
  | 'assign-mode'
  | 'glide'
  | 'pitch-bend'
  | 'after-touch';

export interface ModuleDef {
  /** The module's flow id (without the tone): the signal-flow overlay's node. */
  flowId: string;
  title: string;
  kind: ModuleKind;
  controls: readonly ControlDef[];
}

const fader = (param: number, label: string): ControlDef => ({ kind: 'fader', param, label });
const knob = (param: number, label: string, size?: number): ControlDef => ({ kind: 'knob', param, label, size });
const selector = (param: number, label: string, extra: Partial<Extract<ControlDef, { kind: 'selector' }>> = {}) =>
  ({ kind: 'selector', param, label, ...extra }) as ControlDef;

/** A module whose flow id is its clipboard kind (all but the envelopes). */
const moduleDef = (kind: ModuleKind, title: string, controls: readonly ControlDef[]): ModuleDef => ({
  flowId: kind,
  title,
  kind,
  controls,
});

const kLfoWaves = ['Triangle', 'Sawtooth', 'SawDown', 'Square', 'Random'];
const kVco1Waves = ['Triangle', 'Sawtooth', 'Pulse', 'Square'];
const kVco2Waves = ['Triangle', 'Sawtooth', 'Pulse', 'Noise'];

const env = (n: 1 | 2): ModuleDef => {
  const i =
    n === 1
      ? [P.Env1Attack, P.Env1Decay, P.Env1Sustain, P.Env1Release, P.Env1KeyFollow, P.Env1DynamicsOn]
      : [P.Env2Attack, P.Env2Decay, P.Env2Sustain, P.Env2Release, P.Env2KeyFollow, P.Env2DynamicsOn];
  return {
    flowId: `env-${n}`,
    title: `ENV-${n}`,
    kind: 'env',
    controls: [
      { kind: 'envelope', env: n },
      fader(i[0], 'A'),
      fader(i[1], 'D'),
      fader(i[2], 'S'),
      fader(i[3], 'R'),
      fader(i[4], 'KEY'),
      selector(i[5], 'DYN'),
    ],
  };
};

/** The tone's modules in their three rows. */
export const kToneRows: readonly (readonly ModuleDef[])[] = [
  [
    moduleDef('lfo-1', 'LFO-1', [
      fader(P.LFO1Rate, 'RATE'),
      fader(P.LFO1Delay, 'DELAY'),
      selector(P.LFO1Wave, 'WAVE / FORM', { icons: kLfoWaves }),
    ]),
    moduleDef('vco-mod', 'VCO MOD', [fader(P.VCOModLFOAmount, 'LFO-1'), fader(P.VCOModEnv1Amount, 'ENV-1')]),
    moduleDef('pwm', 'PWM', [
      fader(P.PulseWidth, 'PW'),
      fader(P.PWMAmount, 'PWM'),
      selector(P.PWMSource, 'SOURCE'),
      selector(P.PWMPolarity, 'POL'),
    ]),
  ],
  [
    moduleDef('key-follow', 'KEY FOLLOW', [fader(P.VCOKeyFollow, 'KYBD'), selector(P.VCOKeyFollowSel, 'VCO / SEL')]),
    moduleDef('vco-1', 'VCO-1', [
      fader(P.XModManual, 'XMOD / MAN'),
      fader(P.XModEnv1Amount, 'XMOD / ENV'),
      selector(P.XModPolarity, 'XMOD / POL'),
      selector(P.VCO1ModMode, 'MOD'),
      selector(P.VCO1Range, 'RANGE'),
      selector(P.VCO1Wave, 'WAVE / FORM', { icons: kVco1Waves }),
    ]),
    moduleDef('vco-2', 'VCO-2', [
      selector(P.VCO2ModMode, 'MOD'),
      selector(P.VCO2Range, 'RANGE'),
      knob(P.VCO2FineTune, 'TUNE', 38),
      selector(P.VCO2Wave, 'WAVE / FORM', { icons: kVco2Waves }),
    ]),
    moduleDef('mixer', 'MIXER', [
      knob(P.VCOMix, 'MIX 1/2', 38),
      selector(P.VCOSync, 'SYNC', { row: true, notInClipboard: true }),
    ]),
  ],
  [
    moduleDef('hpf', 'HPF', [fader(P.HPFCutoff, 'FREQ')]),
    moduleDef('vcf', 'VCF', [
      fader(P.VCFCutoff, 'FREQ'),
      fader(P.VCFResonance, 'RES'),
      selector(P.VCFEnvSelect, 'ENV'),
      selector(P.VCFEnvPolarity, 'POL'),
      fader(P.VCFEnvAmount, 'ENV'),
      fader(P.VCFLFOAmount, 'LFO-1'),
      fader(P.VCFKeyFollow, 'KEY / FOLLOW'),
    ]),
    moduleDef('vca', 'VCA', [fader(P.VCALevel, 'ENV-2 / LEVEL'), fader(P.VCALFOAmount, 'LFO-1')]),
    moduleDef('dynamics', 'DYNAMICS', [
      fader(P.DynamicsTime, 'TIME'),
      fader(P.DynamicsLevel, 'LEVEL'),
      selector(P.EGReset, 'ENV / RESET'),
    ]),
    env(1),
    env(2),
  ],
];

/** The per-tone performance block (upper patch settings; the lower tone uses its own). */
export const kPerformanceModules: readonly ModuleDef[] = [
  moduleDef('oct-shift', 'OCT SHIFT', [selector(P.OctaveShift, 'SHIFT')]),
  moduleDef('assign-mode', 'ASSIGN MODE', [
    selector(P.AssignMode, 'ASSIGN'),
    knob(P.UnisonDetune, 'UNISON / DETUNE'),
    selector(P.HoldMode, 'HOLD'),
  ]),
  moduleDef('glide', 'GLIDE', [knob(P.PortamentoTime, 'TIME')]),
  moduleDef('pitch-bend', 'PITCH BEND', [
    knob(P.BendRange, 'SENS'),
    selector(P.VCO1BendMode, 'VCO-1'),
    selector(P.VCO2BendMode, 'VCO-2'),
  ]),
  moduleDef('after-touch', 'MOD & AFTER TOUCH', [
    knob(P.AftertouchSensitivity, 'SENS'),
    selector(P.LFO2Mode, 'SELECT'),
    knob(P.LFO2Rate, 'LFO-2 / RATE'),
  ]),
];

/** Key modes as the menu lists them: Whole, Dual, Split-1, Split-2. */
const kKeyModeOrder = [0, 3, 2, 1];

/** The patch block; the balance label depends on the tab order and is set where it is drawn. */
export const kPatchModules: readonly ModuleDef[] = [
  moduleDef('master', 'MASTER', [
    knob(P.MasterTune, 'TUNE'),
    knob(P.MasterDynamicsSens, 'DYN / SENS'),
    selector(P.StereoMode, 'STEREO'),
  ]),
  moduleDef('key-mode', 'KEY MODE', [
    selector(P.KeyMode, 'MODE', { order: kKeyModeOrder }),
    knob(P.SplitPoint, 'SPLIT / POINT'),
  ]),
  moduleDef('balance', 'BALANCE', [knob(P.Balance, 'UPPER / LOWER')]),
];

/** The modules of every kind: the tone's, the performance block's and the patch block's. */
export const kAllModules: readonly ModuleDef[] = [...kToneRows.flat(), ...kPerformanceModules, ...kPatchModules];

/** The parameters a module's clipboard text holds, in order (upper-side indexes). */
export function moduleParams(m: ModuleDef): number[] {
  const out: number[] = [];
  const syncs: number[] = [];
  for (const c of m.controls) {
    if (c.kind === 'envelope' || (c.kind === 'selector' && c.notInClipboard)) continue;
    out.push(c.param);
    const sync = kSyncOfRate[c.param];
    if (sync) syncs.push(sync.on, sync.div);
  }
  return [...out, ...syncs];
}

/** The performance block's parameters: patch settings (per tone) and the LFO-2 sync pair. */
export const isPerformanceParam = (upper: number) => kPerformanceModules.some((m) => moduleParams(m).includes(upper));
