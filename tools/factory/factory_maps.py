"""The factory MIDI maps: the panel controls of the SYSTEM-1m, by the control change numbers of its
published MIDI implementation, assigned to the Corvel-9 parameters that do the same job.

Each map is a list of (controller number, the controller's panel name, tone or patch-wide target).
A tone target names a member of factory_values.TONE and a tone ("upper" or "lower"); a patch
target names a member of factory_values.PATCH (upper patch block) or "volume".
"""

import factory_values as fv

# The controller's sections, by its control change numbers.
OSC1 = [(46, "OSC1 wave", "wave1"), (47, "OSC1 range", "range1"), (50, "OSC1 color", "pw"),
        (60, "OSC1 mod", "pwm"), (52, "OSC1 cross mod", "xmod")]
OSC2 = [(61, "OSC2 wave", "wave2"), (62, "OSC2 range", "range2"), (56, "OSC2 tune", "fine2"),
        (112, "OSC2 sync", "sync"), (17, "OSC2 level", "mix")]
FILTER = [(3, "LPF cutoff", "cutoff"), (9, "resonance", "res"), (79, "HPF cutoff", "hpf"),
          (81, "filter env depth", "envamt"), (82, "filter key follow", "keyf")]
FILTER_ENV = [(83, "filter env attack", "a1"), (84, "filter env decay", "d1"),
              (85, "filter env sustain", "s1"), (86, "filter env release", "r1")]
AMP_ENV = [(89, "amp env attack", "a2"), (90, "amp env decay", "d2"), (96, "amp env sustain", "s2"),
           (97, "amp env release", "r2")]
LFO = [(29, "LFO rate", "lforate"), (35, "LFO wave", "lfowave"), (27, "LFO fade time", "lfodelay"),
       (26, "LFO to pitch", "vcolfo"), (28, "LFO to filter", "vcflfo"), (30, "LFO to amp", "vcalfo")]
PITCH_ENV = [(22, "pitch env depth", "vcoenv")]
PATCH = [(5, "portamento", "porta"), (119, "mono/unison/poly", "assign")]


def _tone(controls, tone):
    return [(cc, name, tone, member) for cc, name, member in controls]


def _patch(controls):
    return [(cc, name, "patch", member) for cc, name, member in controls]


# The whole panel on the upper tone (the tone a whole patch plays) and the patch's glide and
# assign mode.
SINGLE = (_tone(OSC1 + OSC2 + FILTER + FILTER_ENV + AMP_ENV + LFO + PITCH_ENV, "upper") + _patch(PATCH))

# Two layers from one panel: its oscillator 1, low-pass filter and filter envelope shape the upper
# tone; its oscillator 2, high-pass knob (as the lower tone's cutoff), amp tone knob (as the lower
# tone's resonance) and amp envelope shape the lower tone; the two mixer levels balance the layers.
DUAL = (_tone(OSC1 + [(3, "LPF cutoff", "cutoff"), (9, "resonance", "res"), (81, "filter env depth", "envamt")],
              "upper")
        + [(83, "filter env attack", "upper", "a2"), (84, "filter env decay", "upper", "d2"),
           (85, "filter env sustain", "upper", "s2"), (86, "filter env release", "upper", "r2"),
           (16, "OSC1 level", "upper", "vca")]
        + [(61, "OSC2 wave", "lower", "wave1"), (62, "OSC2 range", "lower", "range1"),
           (55, "OSC2 color", "lower", "pw"), (63, "OSC2 mod", "lower", "pwm"),
           (79, "HPF cutoff", "lower", "cutoff"), (69, "amp tone", "lower", "res")]
        + _tone(AMP_ENV, "lower") + [(17, "OSC2 level", "lower", "vca")])

MAPS = {"SYSTEM-1m Map.cvm": SINGLE, "SYSTEM-1m Map dual layers.cvm": DUAL}


def target(tone, member):
    if tone == "patch":
        return fv.UPPER_PATCH + fv.PATCH[member]
    return (fv.UPPER_TONE if tone == "upper" else fv.LOWER_TONE) + fv.TONE[member]
