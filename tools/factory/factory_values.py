"""Parameter names and value conversions for the factory set's design table.

Plain values (milliseconds, hertz, octaves, decibels) become normalized values through the value
curves that cv9-dump writes, so the design table reads in the units a sound designer thinks in.
"""

import json
import math
import os
import subprocess
import tempfile

UPPER_TONE = 17
LOWER_TONE = 66
UPPER_PATCH = 6
LOWER_PATCH = 170

# Offsets inside a tone block.
TONE = {
    "kf": 1, "kfsel": 2, "mod1": 3, "range1": 4, "wave1": 5, "mod2": 6, "range2": 7, "wave2": 8,
    "fine2": 9, "mix": 10, "hpf": 11, "cutoff": 12, "res": 13, "envsel": 14, "envpol": 15,
    "envamt": 16, "vcflfo": 17, "keyf": 18, "vca": 19, "vcalfo": 20, "a1": 21, "d1": 22, "s1": 23,
    "r1": 24, "kf1": 25, "dyn1": 26, "a2": 27, "d2": 28, "s2": 29, "r2": 30, "kf2": 31, "dyn2": 32,
    "lforate": 33, "lfowave": 34, "lfodelay": 35, "vcolfo": 36, "vcoenv": 37, "pw": 38, "pwm": 39,
    "pwmsrc": 40, "pwmpol": 41, "xmod": 42, "xmodenv": 43, "xmodpol": 44, "sync": 45,
    "dyntime": 46, "dynlevel": 47, "envreset": 48,
}
# Offsets inside a patch block.
PATCH = {"octave": 0, "assign": 1, "detune": 2, "hold": 3, "porta": 4, "bend": 5, "bend1": 6,
         "bend2": 7, "atsens": 8, "lfo2rate": 9, "atmode": 10}

# Enumerations: value name -> index, and the number of entries.
ENUMS = {
    "range1": (["32", "16", "8", "4", "2"], None),
    "range2": (["low", "32", "16", "8", "4", "2", "hi"], None),
    "wave1": (["tri", "saw", "pulse", "square"], None),
    "wave2": (["tri", "saw", "pulse", "noise"], None),
    "mod1": (["nrm", "off", "inv"], None),
    "mod2": (["nrm", "off", "inv"], None),
    "kfsel": (["vco1", "off", "vco2"], None),
    "envsel": (["env1", "env2"], None),
    "envpol": (["nrm", "inv"], None),
    "dyn1": (["on", "off"], None),
    "dyn2": (["on", "off"], None),
    "lfowave": (["tri", "sawup", "sawdown", "square", "random"], None),
    "pwmsrc": (["env1", "lfo", "kbd"], None),
    "pwmpol": (["nrm", "inv"], None),
    "xmodpol": (["nrm", "inv"], None),
    "sync": (["off", "1>2", "2>1"], None),
    "envreset": (["on", "off"], None),
    "octave": (["-2", "-1", "0", "+1", "+2"], None),
    "assign": (["solo", "unison1", "unison2", "poly1", "poly2"], None),
    "hold": (["midi", "on", "off"], None),
    "bend1": (["wide", "norm", "off"], None),
    "bend2": (["wide", "norm", "off"], None),
    "atmode": (["vco", "vcf"], None),
    "keymode": (["whole", "split2", "split1", "dual"], None),
    "stereo": (["mix", "separate"], None),
}

# Plain-valued tone and patch members read through the dumped curves (offset -> index in the
# upper block, which has the same curve as the lower one).
CURVED = {"fine2", "hpf", "cutoff", "envamt", "vcflfo", "vca", "vcalfo", "a1", "d1", "s1", "r1", "a2",
          "d2", "s2", "r2", "lforate", "lfodelay", "vcolfo", "vcoenv", "pw", "pwm", "dyntime", "porta",
          "lfo2rate", "bend"}

FX_TYPES = {"synthchorus": 1, "studiochorus": 2, "digitalchorus": 3, "delay": 4, "phaser": 5,
            "flanger": 6, "eq": 7, "compressor": 8, "distortion": 9, "reverb": 10, "pitchchorus": 11,
            "arp": 12}


def enum_value(key, name):
    names, _ = ENUMS[key]
    return names.index(str(name)) / (len(names) - 1)


class Curves:
    """Inverts the dumped value curves: plain value -> normalized value."""

    def __init__(self, dump_tool):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "curves.json")
            env = dict(os.environ, CV9_DUMP_CURVES_PATH=path)
            subprocess.run([dump_tool], env=env, check=True)
            with open(path, encoding="utf-8") as f:
                dump = json.load(f)
        self.x = dump["norm_values"]
        self.real = {p["id"]: p["real"] for p in dump["params"]}

    def normalized(self, index, plain):
        ys = self.real[index]
        rising = ys[-1] >= ys[0]
        if (plain <= ys[0]) == rising and plain != ys[0]:
            return 0.0
        for i in range(1, len(ys)):
            a, b = ys[i - 1], ys[i]
            if min(a, b) <= plain <= max(a, b) and a != b:
                if a > 0 and b > 0 and plain > 0:
                    t = (math.log(plain) - math.log(a)) / (math.log(b) - math.log(a))
                else:
                    t = (plain - a) / (b - a)
                return round(self.x[i - 1] + t * (self.x[i] - self.x[i - 1]), 6)
        return 1.0 if rising else 0.0
