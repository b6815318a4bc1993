"""The factory set's design table: folder, name, intent and settings of every patch.

Each patch starts from the Init patch; a family gives the shared idea of a few patches and each row
says what makes its patch different. Tone settings use the names of factory_values.TONE in plain
units (ms, Hz, octaves, cents, semitones) or enumeration names; "up" is the upper tone, "lo" the
lower one (a copy of the upper tone when the row gives none). "vol" is the patch volume in dB and
is filled in by the levelling pass of make_factory_set.py.
"""

from factory_fx import arp, boost, chorus, comp, dchorus, delay, dist, eq, flanger, pchorus, phaser, reverb, studio

SEQ = "Seq & Arp"


def merge(*parts):
    out = {}
    for p in parts:
        for k, v in p.items():
            if isinstance(v, dict) and isinstance(out.get(k), dict):
                out[k] = {**out[k], **v}
            else:
                out[k] = v
    return out


def P(folder, name, idea, *parts, tags=None):
    spec = merge(*parts)
    return {"folder": folder, "name": name, "idea": idea, "spec": spec, "tags": tags or []}


# ---------------------------------------------------------------------------------------------
# Shared tone shapes.
PLUCKY = {"a1": 2, "d1": 250, "s1": 0.0, "r1": 120, "a2": 2, "d2": 600, "s2": 0.5, "r2": 120}
PAD_ENV = {"a1": 900, "d1": 2000, "s1": 0.6, "r1": 2500, "a2": 700, "d2": 2000, "s2": 0.9, "r2": 2500}
STRING_ENV = {"a1": 300, "d1": 1500, "s1": 0.7, "r1": 1200, "a2": 250, "d2": 1500, "s2": 0.95, "r2": 1000}
BRASS_ENV = {"a1": 60, "d1": 500, "s1": 0.55, "r1": 250, "a2": 20, "d2": 800, "s2": 0.85, "r2": 250}
PERC_ENV = {"a1": 1, "d1": 180, "s1": 0.0, "r1": 150, "a2": 1, "d2": 350, "s2": 0.0, "r2": 250}
BELL_ENV = {"a1": 1, "d1": 1000, "s1": 0.0, "r1": 600, "a2": 1, "d2": 1100, "s2": 0.0, "r2": 600}
ORGAN_ENV = {"a1": 2, "d1": 100, "s1": 1.0, "r1": 40, "a2": 2, "d2": 100, "s2": 1.0, "r2": 40}

BASS = "Bass"
BRASS = "Brass & Poly"
KEYS = "Keyboard"
LEAD = "Lead"
MALLET = "Mallet & Bell"
PAD = "Pad & Strings"
SE = "SE & Percussions"
WIND = "Woodwinds"


def bass_rows():
    saw = {"up": {"wave1": "saw", "wave2": "saw", "range1": "16", "range2": "32", "mix": 0.45,
                  "cutoff": 320, "res": 0.2, "envamt": 3.5, "keyf": 0.4, "a1": 2, "d1": 220, "s1": 0.15,
                  "r1": 90, "a2": 2, "d2": 900, "s2": 0.75, "r2": 90}}
    sq = merge(saw, {"up": {"wave1": "square", "wave2": "pulse", "pw": 30, "range2": "16"}})
    mono = {"p": {"assign": "solo", "porta": 0}}
    rows = [
        P(BASS, "Round Saw Bass", "two saws an octave apart under a low filter that opens on each note", saw),
        P(BASS, "Deep Saw Bass", "the saw bass darker and held at full level, for slow lines", saw,
          {"up": {"cutoff": 150, "envamt": 2.5, "d1": 500, "s1": 0.3, "d2": 2500, "s2": 1.0}}),
        P(BASS, "Punch Saw Bass", "two saws without the sub octave, a short filter snap and a compressor for driving lines",
          saw, {"up": {"range2": "16", "d1": 110, "envamt": 5, "res": 0.3, "d2": 200, "s2": 0.2},
           "fx": [comp(-30, 0.7, 0.0, 0.35), boost(6)]}),
        P(BASS, "Square Bass", "hollow square with a square-ish pulse an octave up, held like an organ", sq,
          {"up": {"pw": 50, "range2": "8", "cutoff": 900, "envamt": 1.0, "s2": 1.0, "d2": 2000}}),
        P(BASS, "Pulse Thump", "narrow pulse with a fast thump and a short tail", sq,
          {"up": {"pw": 15, "wave1": "pulse", "d1": 90, "envamt": 4, "d2": 300, "s2": 0.4}}),
        P(BASS, "PWM Bass", "a low pulse whose width the LFO sweeps: a moving, chorused sub bass", sq,
          {"up": {"wave1": "pulse", "pw": 45, "pwm": 0.7, "pwmsrc": "lfo", "lforate": 4, "cutoff": 300, "res": 0.55,
                  "range1": "16", "mix": 0.3, "envamt": 0.3, "s2": 1.0}}),
        P(BASS, "Sync Growl", "VCO2 synced to VCO1 and swept by ENV1: a vocal growl", saw, mono,
          {"up": {"sync": "1>2", "range2": "8", "vcoenv": 6, "mod1": "off", "d1": 150, "s1": 0.3, "cutoff": 600,
                  "res": 0.2, "envamt": 3, "mix": 0.5}}),
        P(BASS, "Sync Stab Bass", "a short synced stab for funk lines", saw,
          {"up": {"sync": "1>2", "range2": "8", "vcoenv": 4, "mod1": "off", "d1": 120, "cutoff": 500,
                  "d2": 250, "s2": 0.3, "mix": 0.75}}),
        P(BASS, "Acid Line", "solo, high resonance and a deep envelope with glide: the squelch line", saw, mono,
          {"up": {"range2": "16", "mix": 0.0, "res": 0.62, "cutoff": 200, "envamt": 3.5, "d1": 180, "s1": 0.0},
           "p": {"porta": 60}, "fx": [dist(2, 0.25, -3, 0.6)]}),
        P(BASS, "Acid Square", "the squelch line on a square wave, darker and rounder", saw, mono,
          {"up": {"wave1": "square", "range2": "16", "mix": 0.0, "res": 0.55, "cutoff": 170, "envamt": 3,
                  "d1": 260, "s1": 0.05}, "p": {"porta": 40}}),
        P(BASS, "Sub Triangle", "pure low triangle for sub weight under a mix", saw,
          {"up": {"wave1": "tri", "wave2": "tri", "range1": "16", "range2": "16", "cutoff": 900, "res": 0.0,
                  "envamt": 0.3, "s2": 1.0, "d2": 2000}}),
        P(BASS, "Sub & Click", "triangle sub with a short pulse click on the attack", saw,
          {"up": {"wave1": "tri", "wave2": "pulse", "range2": "8", "mix": 0.3, "cutoff": 350, "envamt": 4,
                  "d1": 40, "s1": 0.0, "res": 0.1}}),
        P(BASS, "Unison Monster", "unison of all voices, widely detuned: one wide, heavy note", saw,
          {"up": {"range1": "16", "cutoff": 500, "envamt": 4, "res": 0.3, "d1": 600, "d2": 2000, "s2": 1.0},
           "p": {"assign": "unison2", "detune": 0.3},
           "fx": [chorus(0, 2, 1.0, 1.0)]}),
        P(BASS, "Unison Pulse", "unison pulse bass, less detune, more bite", sq,
          {"up": {"cutoff": 600, "envamt": 4, "res": 0.2, "pw": 20, "d1": 300, "s2": 1.0, "range2": "8"},
           "p": {"assign": "unison1", "detune": 0.3}, "fx": [studio(1, 0.7), comp(-24, 0.6, 0.0, 0.4)]}),
        P(BASS, "Picked Bass", "fast pluck with key-follow on the decay, like a picked string", saw,
          {"up": {**PLUCKY, "cutoff": 500, "envamt": 4, "kf1": 0.5, "kf2": 0.5, "hpf": 40, "d2": 400, "s2": 0.0}}),
        P(BASS, "Finger Bass", "soft round attack and a warm body", saw,
          {"up": {"wave1": "tri", "wave2": "saw", "mix": 0.15, "a1": 8, "a2": 25, "d1": 350, "s1": 0.2, "cutoff": 250,
                  "envamt": 2.2, "d2": 600, "s2": 0.25}, "fx": [comp(-24, 0.5, 0.1, 0.5), boost(6)]}),
        P(BASS, "Cross Mod Bass", "VCO2 modulating VCO1: metallic, clangy low end", saw,
          {"up": {"wave1": "tri", "xmod": 0.5, "xmodenv": 0.0, "range2": "16", "cutoff": 1800, "res": 0.4, "envamt": 1,
                  "mix": 0.6, "d1": 120, "s2": 0.5}}),
        P(BASS, "Clank Bass", "cross modulation that fades with ENV1: clank on the attack only", saw,
          {"up": {"xmod": 0.0, "xmodenv": 1.0, "d1": 70, "s1": 0.0, "cutoff": 500, "res": 0.0, "range2": "8", "mix": 0.4,
                  "d2": 500, "s2": 0.3}}),
        P(BASS, "Wah Bass", "inverted envelope: the filter closes on the attack and opens after", saw,
          {"up": {"envpol": "inv", "cutoff": 1800, "envamt": 3, "res": 0.35, "d1": 600, "s1": 0.3}}),
        P(BASS, "Rubber Bass", "resonant filter tracking the keyboard, short bounce", sq,
          {"up": {"res": 0.6, "cutoff": 300, "keyf": 1.0, "envamt": 3.5, "d1": 140, "s1": 0.0}}),
        P(BASS, "Glide Bass", "round solo square and triangle with long glide and an octave of bend for slides", saw, mono,
          {"up": {"wave1": "square", "wave2": "tri", "range2": "16", "cutoff": 400, "res": 0.2, "d2": 2000,
                  "s2": 1.0}, "p": {"porta": 180, "bend": 12}}),
        P(BASS, "Octave Bass", "a square at 32' under a bright saw at 16', held at full level: organ-like octaves", saw,
          {"up": {"wave1": "square", "range1": "32", "range2": "16", "mix": 0.55, "cutoff": 2500, "res": 0.1,
                  "envamt": 0.5, "d1": 400, "s1": 0.4, "d2": 2000, "s2": 1.0},
           "fx": [comp(-24, 0.5, 0.1, 0.5), boost(6)]}),
        P(BASS, "Dirty Bass", "saw bass through tube distortion and a low shelf", saw,
          {"up": {"cutoff": 700}, "fx": [dist(3, 0.45, -5, 1.0), eq(3, 0.25, -2, 0.5, -3, 0.5)]}),
        P(BASS, "Phased Bass", "bright square bass through a deep, resonant phaser", sq,
          {"up": {"cutoff": 1500}, "fx": [phaser(0.6, 1.0, 0.85, 3, 0.5, 1, 0.7)]}),
        P(BASS, "Noise Attack Bass", "noise burst on the attack over a saw body", saw,
          {"up": {"wave2": "noise", "mix": 0.6, "cutoff": 250, "res": 0.3, "envamt": 7, "d1": 180, "s1": 0.0}}),
        P(BASS, "Hi-Pass Bass", "thin, punchy bass that sits above a kick (HPF up)", saw,
          {"up": {"wave1": "pulse", "hpf": 250, "cutoff": 600, "res": 0.0, "envamt": 1},
           "fx": [comp(-24, 0.6, 0.0, 0.4), boost(4)]}),
        P(BASS, "Velocity Bass", "velocity opens the filter and sets the level (dynamics on)", saw,
          {"up": {"wave1": "pulse", "pw": 25, "range2": "16", "dyn1": "on", "dyn2": "on", "envamt": 5, "cutoff": 150,
                  "res": 0.3,
                  "dynlevel": 1.0}}),
        P(BASS, "Chorus Bass", "wide saw bass an octave up through the polysynth chorus: for melodic lines", saw,
          {"up": {"range1": "8", "range2": "16", "cutoff": 2000, "res": 0.3, "envamt": 2.5, "d1": 1000, "mix": 0.3,
                  "a2": 30, "d2": 2000, "s2": 1.0},
           "fx": [chorus(0, 2, 0.8, 1.0)]}),
        P(BASS, "Bass Arp 16ths", "held chords step in sixteenths over two octaves", saw,
          {"up": {"cutoff": 500, "envamt": 3, "d1": 120}, "fx": [arp("up", 2, "1/16", 0.5)]}, tags=[SEQ]),
        P(BASS, "Bass Sequence Bounce", "up-down eighth-triplet bass pattern with swing", sq,
          {"up": {"res": 0.45, "cutoff": 350, "envamt": 4, "d1": 100, "s1": 0.0},
           "fx": [arp("updown", 1, "1/8T", 0.4, 0.3), delay("1/8.", 0.25, 0.15)]}, tags=[SEQ]),
        P(BASS, "Bass Random Steps", "random order sixteenths on a squelchy saw", saw,
          {"up": {"res": 0.65, "cutoff": 280, "envamt": 4.5, "d1": 120, "s1": 0.0},
           "fx": [arp("random", 2, "1/16", 0.45)]}, tags=[SEQ]),
        P(BASS, "Split Bass & Keys", "split: saw bass below C3, an electric-piano-like pluck above", saw,
          {"keymode": "split1", "split": 48,
           "lo": {"wave1": "saw", "wave2": "saw", "range1": "16", "range2": "32", "cutoff": 320, "envamt": 3.5,
                  "a1": 2, "d1": 220, "s1": 0.15, "r1": 90, "a2": 2, "d2": 900, "s2": 0.75, "r2": 90, "mix": 0.45},
           "up": {"wave1": "tri", "wave2": "pulse", "range1": "8", "range2": "8", "pw": 30, "mix": 0.4,
                  "cutoff": 1500, "envamt": 3, **PLUCKY, "s2": 0.3, "d2": 2000}}),
    ]
    return rows


def brass_rows():
    brass = {"up": {"wave1": "saw", "wave2": "saw", "fine2": 7, "cutoff": 600, "res": 0.1, "envamt": 3,
                    "keyf": 0.6, **BRASS_ENV}}
    poly = {"up": {"wave1": "saw", "wave2": "pulse", "pw": 35, "fine2": 5, "cutoff": 1400, "envamt": 1.5,
                   "a1": 5, "d1": 700, "s1": 0.4, "r1": 400, "a2": 3, "d2": 1200, "s2": 0.7, "r2": 400}}
    return [
        P(BRASS, "Brass Section", "two detuned saws, filter swell on the attack: the classic section", brass,
          {"fx": [studio(1, 0.8)]}),
        P(BRASS, "Bright Brass", "brighter and faster for stabs", brass,
          {"up": {"cutoff": 3000, "a1": 10, "envamt": 4.5, "res": 0.5, "d2": 400, "fine2": 4},
           "fx": [reverb("room", 0.9, 0.2)]}),
        P(BRASS, "Soft Horns", "slow, mellow horn swell with little filter movement", brass,
          {"up": {"cutoff": 450, "envamt": 2, "a1": 180, "a2": 80, "res": 0.0}, "fx": [reverb("hall", 2.2, 0.2)]}),
        P(BRASS, "Brass Stab", "short stab that dies away under the key, for riffs", brass,
          {"up": {"d2": 300, "s2": 0.25, "r2": 80, "a1": 15, "d1": 150, "s1": 0.2, "cutoff": 1500, "envamt": 4},
           "fx": [reverb("room", 0.8, 0.25)]}),
        P(BRASS, "Unison Brass", "unison brass lead-in with detune", brass,
          {"p": {"assign": "unison2", "detune": 0.25}, "up": {"cutoff": 1200}, "fx": [studio(2, 0.9)]}),
        P(BRASS, "Sync Brass", "synced VCO2 gives a horn-like bite", brass,
          {"up": {"sync": "1>2", "range2": "4", "vcoenv": 10, "d1": 700, "mod1": "off", "mix": 0.6},
           "fx": [reverb("hall", 1.8, 0.22)]}),
        P(BRASS, "Poly Saw", "plain bright poly saw for chords", poly,
          {"up": {"wave2": "saw", "fine2": 8, "cutoff": 3000, "envamt": 0.5, "s2": 1.0}}),
        P(BRASS, "Poly Pulse", "pulse chords with gentle PWM", poly,
          {"up": {"wave1": "pulse", "pw": 25, "pwm": 0.7, "pwmsrc": "lfo", "lforate": 4.0, "cutoff": 2000}}),
        P(BRASS, "Chorus Poly", "mellow poly saw with a soft attack through the synth chorus, mode II", poly,
          {"up": {"cutoff": 800, "a2": 150}, "fx": [chorus(0, 2, 0.7, 1.0)]}),
        P(BRASS, "Poly Sweep", "filter sweeps down over each chord (slow ENV1 decay)", poly,
          {"up": {"cutoff": 300, "envamt": 6, "d1": 4000, "s1": 0.0, "res": 0.7}}),
        P(BRASS, "Hollow Poly", "square and triangle, hollow and soft", poly,
          {"up": {"wave1": "square", "wave2": "tri", "cutoff": 2200, "envamt": 0.5}}),
        P(BRASS, "Resonant Poly", "resonant peak tracking the keys", poly,
          {"up": {"res": 0.6, "keyf": 1.0, "cutoff": 700, "envamt": 2}}),
        P(BRASS, "Phase Poly", "poly saw through a deep, fast phaser: a swirling chord bed", poly,
          {"up": {"cutoff": 2500}, "fx": [phaser(0.75, 1.0, 0.92, 3, 0.3, 1, 0.8)]}),
        P(BRASS, "Stereo Poly", "bright pulse poly through a ping-pong delay that keeps repeating", poly,
          {"up": {"cutoff": 2500}, "fx": [chorus(1, 1, 0.5, 0.8), delay("1/4.", 0.65, 0.5, width=0.5)]}),
        P(BRASS, "Brassy Velocity", "velocity sets the brightness of the brass", brass,
          {"up": {"wave1": "pulse", "pw": 30, "a2": 5, "dyn1": "on", "dyn2": "on", "envamt": 6, "cutoff": 150, "res": 0.4,
                  "dynlevel": 1.0}, "fx": [dchorus(0.3, 0.35, 0.9, 0.1, 0.5, 2, 0.3)]}),
        P(BRASS, "Fanfare", "bright brass doubled two octaves up, a fast attack, in a plate", brass,
          {"up": {"range2": "2", "mix": 0.45, "cutoff": 1500, "envamt": 4, "a2": 5}, "fx": [reverb("plate", 1.6, 0.35)]}),
        P(BRASS, "Poly Chord Arp", "held chords played as repeated chords in eighths", poly,
          {"fx": [arp("chord", 1, "1/8", 0.35), delay("1/8.", 0.3, 0.2)]}, tags=[SEQ]),
        P(BRASS, "Dual Brass & Strings", "dual: brass on the upper tone, slow strings on the lower", brass,
          {"keymode": "dual", "balance": 0.5,
           "lo": {"wave1": "saw", "wave2": "saw", "fine2": 9, "cutoff": 2500, "envamt": 0.5, **STRING_ENV,
                  "vcolfo": 0.1, "lforate": 5.5, "lfodelay": 600}, "fx": [chorus(0, 1, 0.7, 1.0)]}),
        P(BRASS, "Split Brass & Bass", "split: brass above C3, a saw bass below", brass,
          {"keymode": "split1", "split": 48,
           "lo": {"wave1": "saw", "wave2": "saw", "range1": "16", "range2": "32", "cutoff": 350, "envamt": 3,
                  "a1": 2, "d1": 220, "s1": 0.15, "r1": 90, "a2": 2, "d2": 900, "s2": 0.75, "r2": 90},
           "fx": [reverb("plate", 1.4, 0.2)]}),
    ]


def keys_rows():
    ep = {"up": {"wave1": "tri", "wave2": "tri", "range2": "4", "mix": 0.3, "cutoff": 1800, "envamt": 1.5,
                 "a1": 1, "d1": 900, "s1": 0.1, "r1": 300, "a2": 1, "d2": 2500, "s2": 0.0, "r2": 400,
                 "kf2": 0.5, "dyn1": "on", "dyn2": "on"}}
    organ = {"up": {"wave1": "square", "wave2": "pulse", "range1": "8", "range2": "4", "pw": 20, "mix": 0.45,
                    "cutoff": 5000, "res": 0.0, "envamt": 0, **ORGAN_ENV}}
    clav = {"up": {"wave1": "pulse", "wave2": "pulse", "pw": 12, "range2": "8", "mix": 0.5, "cutoff": 1200,
                   "res": 0.4, "envamt": 3, "a1": 1, "d1": 200, "s1": 0.05, "r1": 80, "a2": 1, "d2": 700,
                   "s2": 0.0, "r2": 120}}
    return [
        P(KEYS, "Tine Piano", "triangle body with a 4' shimmer: an electric piano feel", ep,
          {"up": {"mix": 0.45}, "fx": [chorus(1, 1, 0.6, 0.7)]}),
        P(KEYS, "Tremolo Piano", "the tine piano chopped by a fast square-wave tremolo, through the studio chorus", ep,
          {"up": {"vcalfo": 0.85, "lforate": 7, "lfowave": "square", "cutoff": 2500}, "stereo": "mix",
           "fx": [studio(1, 0.8)]}),
        P(KEYS, "Bright EP", "bell-edged electric piano: a 2' overtone and cross mod on the attack", ep,
          {"up": {"range2": "2", "mix": 0.45, "cutoff": 6000, "xmodenv": 0.5, "d1": 120, "s1": 0.0}}),
        P(KEYS, "Soft EP", "dark, soft-hammered piano for ballads with a long room", ep,
          {"up": {"cutoff": 500, "envamt": 0.5, "mix": 0.1, "a2": 12}, "fx": [reverb("room", 1.4, 0.25)]}),
        P(KEYS, "Drawbar Organ", "square plus narrow pulse at 8' and 4', gated envelope", organ),
        P(KEYS, "Rock Organ", "organ through overdrive and a rotating-speaker-like chorus", organ,
          {"fx": [dist(1, 0.65, -12, 0.8), dchorus(0.55, 0.25, 0.6, 0.1, 0.5, 3, 0.2)]}),
        P(KEYS, "Church Organ", "16' and 2' with a long hall", organ,
          {"up": {"range1": "16", "range2": "2", "wave1": "tri", "mix": 0.4},
           "fx": [reverb("hall", 3.5, 0.35)]}),
        P(KEYS, "Percussive Organ", "organ whose 2' harmonic and brightness decay after each key: the percussion", organ,
          {"up": {"range2": "2", "cutoff": 900, "envamt": 3, "xmodenv": 0.4, "d1": 60, "s1": 0.0}}),
        P(KEYS, "Funky Clav", "narrow pulses, resonant envelope pluck, compressed for funk", clav,
          {"fx": [comp(-12, 0.8, 0.0, 0.4)]}),
        P(KEYS, "Wah Clav", "clav through the phaser, auto-wah character", clav,
          {"up": {"res": 0.65, "cutoff": 300, "envamt": 2.0, "d1": 300},
           "fx": [phaser(0.45, 0.9, 0.6, 1, 0.35, 0, 0.6, 0.8)]}),
        P(KEYS, "Harpsi", "bright thin pulses, fast decay, octave doubled", clav,
          {"up": {"range2": "4", "pw": 8, "cutoff": 3000, "res": 0.1, "d2": 1200}, "fx": [reverb("room", 1.0, 0.2)]}),
        P(KEYS, "Synth Piano", "saw piano: percussive saws with key-follow decay", ep,
          {"up": {"wave1": "saw", "wave2": "saw", "range2": "8", "fine2": 6, "mix": 0.5, "cutoff": 900,
                  "envamt": 3, "kf1": 0.4, "d2": 1200, "kf2": 0.8, "cutoff": 2000}}),
        P(KEYS, "Pluck Keys", "short pluck for arpeggios and comping", clav,
          {"up": {"wave1": "saw", "wave2": "pulse", "pw": 50, "range2": "16", "mix": 0.5, "res": 0.2, "cutoff": 1000,
                  "envamt": 4}}),
        P(KEYS, "Toy Piano", "high pulse and cross modulation: a small, bright toy", ep,
          {"up": {"range1": "4", "range2": "2", "xmod": 0.1, "cutoff": 4000, "d2": 900}}),
        P(KEYS, "Vibes Keys", "sustaining triangle keys without the tine, delayed vibrato and a long release", ep,
          {"up": {"mix": 0.0, "cutoff": 1200, "s2": 0.55, "d2": 1500, "r2": 900, "vcolfo": 0.3, "lforate": 5.5,
                  "lfodelay": 300}}),
        P(KEYS, "Compressed Keys", "saw keys held up by the compressor: a plucked attack that sustains", clav,
          {"up": {"wave1": "saw", "wave2": "saw", "res": 0.1, "cutoff": 1600, "s2": 0.35, "d2": 1200, "a1": 4,
                  "a2": 4}, "fx": [comp(-12, 0.8, 0.0, 0.4, 1.0, 1)]}),
        P(KEYS, "Pizzicato Keys", "plucked string section: short saws with a room", ep,
          {"up": {"wave1": "saw", "wave2": "saw", "range2": "8", "fine2": 8, "mix": 0.5, "cutoff": 2500,
                  "envamt": 2, "d1": 200, "d2": 400, "r2": 200}, "fx": [reverb("room", 1.0, 0.2)]}),
        P(KEYS, "Keys Arp 8ths", "held chords stepped up and down in eighths with echo", ep,
          {"fx": [arp("updown", 2, "1/8", 0.6), delay("1/4", 0.35, 0.25)]}, tags=[SEQ]),
        P(KEYS, "Split Organ & Bass", "split: organ above C3, a round bass below", organ,
          {"keymode": "split1", "split": 48,
           "lo": {"wave1": "tri", "wave2": "saw", "range1": "16", "range2": "16", "mix": 0.35, "cutoff": 500,
                  "envamt": 2, "a1": 2, "d1": 300, "s1": 0.2, "a2": 2, "d2": 1200, "s2": 0.7, "r2": 100}}),
        P(KEYS, "Dual Piano & Pad", "dual: tine piano over a slow string pad", ep,
          {"keymode": "dual", "balance": 0.45,
           "lo": {"wave1": "saw", "wave2": "saw", "fine2": 9, "cutoff": 1800, "envamt": 0.3, **PAD_ENV}}),
        P(KEYS, "Split Piano & Strings", "split: strings in the left hand, piano in the right", ep,
          {"keymode": "split1", "split": 55,
           "lo": {"wave1": "saw", "wave2": "saw", "fine2": 8, "cutoff": 2500, "envamt": 0.3, **STRING_ENV},
           "fx": [chorus(1, 2, 0.8, 1.0)]}),
    ]


def lead_rows():
    lead = {"up": {"wave1": "saw", "wave2": "saw", "fine2": 10, "cutoff": 2200, "res": 0.2, "envamt": 1.5,
                   "a1": 5, "d1": 600, "s1": 0.6, "r1": 200, "a2": 5, "d2": 800, "s2": 0.9, "r2": 200,
                   "vcolfo": 0.15, "lforate": 5.5, "lfodelay": 500},
            "p": {"assign": "solo", "porta": 20}}
    return [
        P(LEAD, "Saw Lead", "two saws, delayed vibrato, a little glide", lead),
        P(LEAD, "Fat Lead", "unison saw lead with its second saw an octave down, thick and wide", lead,
          {"p": {"assign": "unison2", "detune": 0.12},
           "up": {"range2": "16", "mix": 0.3, "cutoff": 2500, "res": 0.4, "envamt": 3},
           "fx": [dchorus(0.5, 0.5, 0.6, 0.2, 0.6, 4, 0.5)]}),
        P(LEAD, "Square Lead", "hollow square lead for melodies", lead,
          {"up": {"wave1": "square", "wave2": "pulse", "range2": "16", "cutoff": 1800}}),
        P(LEAD, "Sync Lead", "hard sync swept by the envelope: the screaming lead", lead,
          {"up": {"sync": "1>2", "range2": "4", "vcoenv": 12, "mod1": "off", "mix": 0.8, "d1": 1500, "s1": 0.3,
                  "cutoff": 4000}}),
        P(LEAD, "Sync Sweep Lead", "sync swept by the LFO instead of the envelope", lead,
          {"up": {"sync": "1>2", "range2": "4", "vcolfo": 5, "mod1": "off", "mix": 0.8, "lforate": 3,
                  "lfowave": "tri", "lfodelay": 0, "cutoff": 4000, "res": 0.5, "a2": 25}}),
        P(LEAD, "Mono Pulse Lead", "thin pulse lead with PWM and long glide", lead,
          {"up": {"wave1": "pulse", "wave2": "pulse", "range2": "16", "mix": 0.5, "res": 0.3, "pw": 20, "pwm": 0.4,
                  "pwmsrc": "lfo",
                  "lforate": 3, "cutoff": 3500}, "p": {"porta": 120}}),
        P(LEAD, "Whistle Lead", "triangle, high resonance: a pure whistle", lead,
          {"up": {"wave1": "tri", "wave2": "tri", "range1": "4", "range2": "4", "fine2": 5, "cutoff": 1500,
                  "res": 0.5, "envamt": 0}, "fx": [reverb("plate", 1.8, 0.25)]}),
        P(LEAD, "Resonant Lead", "self-oscillating filter added to the saw for a singing tone", lead,
          {"up": {"res": 0.85, "cutoff": 1200, "keyf": 1.0}, "fx": [comp(-30, 0.5, 0.3, 0.5), boost(6)]}),
        P(LEAD, "Distorted Lead", "saw lead through overdrive and a delay", lead,
          {"fx": [dist(1, 0.5, -4, 1.0), delay("1/8.", 0.35, 0.2)]}),
        P(LEAD, "Fuzz Lead", "square lead through hard clipping", lead,
          {"up": {"wave1": "square", "wave2": "saw"}, "fx": [dist(0, 0.6, -6, 1.0), eq(0, 0.3, 2, 0.6, -3, 0.6)]}),
        P(LEAD, "Cross Mod Lead", "cross modulated VCOs for a metallic lead", lead,
          {"up": {"xmod": 0.4, "range2": "4", "cutoff": 2500, "mix": 0.65}}),
        P(LEAD, "Glide Lead", "long portamento for slides between notes", lead,
          {"p": {"porta": 300}, "up": {"wave2": "pulse", "cutoff": 1500, "vcolfo": 0.0}}),
        P(LEAD, "Soft Lead", "mellow filtered lead with slow attack", lead,
          {"up": {"cutoff": 900, "a2": 80, "a1": 120, "res": 0.1}, "fx": [reverb("hall", 2.0, 0.25)]}),
        P(LEAD, "Bright Poly Lead", "poly lead for double stops, bright and plucked", lead,
          {"p": {"assign": "poly1", "porta": 0},
           "up": {"cutoff": 3500, "d1": 200, "s1": 0.1, "envamt": 3, "d2": 500, "s2": 0.3}}),
        P(LEAD, "Octave Lead", "VCO2 an octave up, unison", lead,
          {"up": {"range2": "4", "mix": 0.7, "cutoff": 3000}, "p": {"assign": "unison1", "detune": 0.15},
           "fx": [chorus(1, 1, 0.5, 1.0)]}),
        P(LEAD, "Wah Lead", "envelope wah on a resonant saw", lead,
          {"up": {"res": 0.8, "cutoff": 200, "envamt": 2.2, "a1": 60, "d1": 600, "s1": 0.25}}),
        P(LEAD, "Pitch Dive Lead", "pitch drops from above on each note (ENV1 to pitch)", lead,
          {"up": {"vcoenv": 3, "d1": 30, "s1": 0.0, "envamt": 1}}),
        P(LEAD, "Flanged Lead", "saw and a pulse an octave above through a deep through-zero flanger", lead,
          {"up": {"cutoff": 3500, "wave2": "pulse", "range2": "4"}, "fx": [flanger(0.4, 0.9, 0.95, 0.3, 1, 1.0, 0, 1)]}),
        P(LEAD, "Chorus Lead", "pitch chorus widens a square lead", lead,
          {"up": {"wave1": "square"}, "fx": [pchorus(-9, 9, 0.3, 0.5, 0.3, 0.3, 0.1, 0.45)]}),
        P(LEAD, "Noise Lead", "saw with a breath of noise and a bright filter", lead,
          {"up": {"wave2": "noise", "mix": 0.25, "cutoff": 2800}}),
        P(LEAD, "Aftertouch Lead", "dark and resonant until pressed: aftertouch opens the filter (AT mode VCF)", lead,
          {"p": {"atsens": 0.8, "atmode": "vcf"}, "up": {"cutoff": 600, "res": 0.45, "envamt": 0.5}}),
        P(LEAD, "Lead Arp Run", "held notes run up three octaves in sixteenths", lead,
          {"p": {"assign": "poly1"}, "fx": [arp("up", 3, "1/16", 0.5), delay("1/8.", 0.3, 0.2)]}, tags=[SEQ]),
        P(LEAD, "Lead Arp Triplets", "down pattern in sixteenth triplets", lead,
          {"p": {"assign": "poly1"}, "up": {"wave1": "square"}, "fx": [arp("down", 2, "1/16T", 0.45)]},
          tags=[SEQ]),
        P(LEAD, "Dual Lead Octaves", "dual: saw lead and a square an octave below", lead,
          {"keymode": "dual", "lp": {"assign": "solo", "porta": 20, "octave": "-1"},
           "lo": {"wave1": "square", "wave2": "pulse", "cutoff": 1500, "envamt": 1, "a1": 5, "d1": 600,
                  "s1": 0.6, "a2": 5, "d2": 800, "s2": 0.9, "r2": 200}}),
    ]


def mallet_rows():
    mallet = {"up": {"wave1": "tri", "wave2": "tri", "range2": "2", "mix": 0.35, "cutoff": 3000, "res": 0.1,
                     "envamt": 1.5, **PERC_ENV, "d2": 600, "r2": 500, "kf2": 0.4}}
    bell = {"up": {"wave1": "tri", "wave2": "pulse", "range2": "hi", "pw": 30, "mix": 0.65, "xmod": 0.35,
                   "cutoff": 5000, "envamt": 1, **BELL_ENV}}
    return [
        P(MALLET, "Marimba", "triangle body and a two-octave overtone, short wooden decay", mallet),
        P(MALLET, "Xylophone", "brighter and shorter than the marimba", mallet,
          {"up": {"range1": "4", "d2": 300, "cutoff": 5000}}),
        P(MALLET, "Vibraphone", "longer decay with tremolo from the LFO", mallet,
          {"up": {"d2": 1000, "r2": 600, "vcalfo": 0.3, "lforate": 5, "cutoff": 1000},
           "fx": [reverb("room", 0.9, 0.15)]}),
        P(MALLET, "Kalimba", "soft pluck with a quick metal overtone", mallet,
          {"up": {"range2": "4", "xmodenv": 0.3, "d1": 60, "d2": 450}}),
        P(MALLET, "Steel Drum", "cross-modulated tone with a quick pitch blip", mallet,
          {"up": {"xmod": 0.3, "range2": "4", "vcoenv": 0.5, "d1": 60, "d2": 800, "mix": 0.6}}),
        P(MALLET, "Wood Block", "hollow pitched knock: a ringing filter on a pulse, short, in a small room", mallet,
          {"up": {"wave1": "pulse", "pw": 40, "range1": "4", "mix": 0.0, "res": 0.75, "cutoff": 2000, "keyf": 1.0,
                  "envamt": 2, "d1": 30, "d2": 120, "r2": 80},
           "fx": [comp(-24, 0.6, 0.0, 0.3), reverb("room", 0.6, 0.15), boost(6)]}),
        P(MALLET, "Glass Marimba", "marimba through a plate with bright shimmer", mallet,
          {"up": {"range2": "hi", "mix": 0.3}, "fx": [reverb("plate", 2.5, 0.3)]}),
        P(MALLET, "Tubular Bell", "long metallic bell with cross mod", bell, {"up": {"range2": "4"}}),
        P(MALLET, "Bright Bell", "brighter, shorter bell for melodies", bell,
          {"up": {"range1": "4", "range2": "2", "d2": 1000, "xmod": 0.45}}),
        P(MALLET, "Music Box", "tiny high bell with echo", bell,
          {"up": {"range1": "2", "range2": "hi", "fine2": -19.38, "d2": 700, "xmod": 0.2},
           "fx": [delay("1/8", 0.3, 0.25)]}),
        P(MALLET, "Glocken", "glockenspiel: sync gives a clear metallic tone", bell,
          {"up": {"sync": "1>2", "xmod": 0.0, "range1": "4", "d2": 1000}}),
        P(MALLET, "Gamelan", "inharmonic cross mod and a hall", bell,
          {"up": {"xmod": 0.6, "range2": "4", "d2": 900, "r2": 500}, "fx": [reverb("hall", 1.0, 0.2)]}),
        P(MALLET, "Chime", "soft chime with slow decay and key-follow", bell,
          {"up": {"xmod": 0.1, "range2": "4", "kf2": 0.6, "d2": 2000, "wave1": "tri", "cutoff": 1500, "res": 0.4,
                  "mix": 0.6}}),
        P(MALLET, "Ring Bell", "cross mod driven by the envelope for a ringing attack", bell,
          {"up": {"xmod": 0.1, "range2": "4", "xmodenv": 0.6, "d1": 500}}),
        P(MALLET, "Dark Bell", "filtered bell, low and round", bell,
          {"up": {"cutoff": 1200, "range1": "16", "range2": "4"}, "fx": [comp(-24, 0.5, 0.0, 0.5)]}),
        P(MALLET, "Phased Bells", "bell through a deep phaser and a delay", bell,
          {"up": {"range2": "4", "d2": 600, "r2": 300},
           "fx": [phaser(0.8, 1.0, 0.85, 3, 0.4, 1, 0.8), delay("1/4", 0.25, 0.2)]}),
        P(MALLET, "Mallet Arp", "held chord stepped up in sixteenths on the marimba", mallet,
          {"up": {"d2": 200, "r2": 60}, "fx": [arp("up", 2, "1/8", 0.5), reverb("room", 0.8, 0.1)]}, tags=[SEQ]),
        P(MALLET, "Bell Cascade", "random bells in eighth triplets over a hall", bell,
          {"up": {"range2": "4", "d2": 250, "r2": 80}, "fx": [arp("random", 3, "1/8", 0.5), reverb("hall", 1.5, 0.12)]},
          tags=[SEQ]),
        P(MALLET, "Dual Bell & Pad", "dual: bell attack over a soft pad swell that fades with the bell", bell,
          {"keymode": "dual", "balance": 0.55,
           "lo": {"wave1": "saw", "wave2": "saw", "fine2": 9, "cutoff": 1500, "envamt": 0.3,
                  "a1": 300, "d1": 1000, "s1": 0.0, "r1": 500, "a2": 250, "d2": 900, "s2": 0.0, "r2": 500}}),
    ]


def pad_rows():
    pad = {"up": {"wave1": "saw", "wave2": "saw", "fine2": 9, "cutoff": 1600, "res": 0.15, "envamt": 0.8,
                  **PAD_ENV}, "fx": [chorus(0, 1, 0.7, 1.0)]}
    strings = {"up": {"wave1": "saw", "wave2": "saw", "fine2": 8, "cutoff": 3000, "res": 0.0, "envamt": 0.4,
                      "hpf": 120, **STRING_ENV, "vcolfo": 0.1, "lforate": 5.5, "lfodelay": 500},
               "fx": [chorus(1, 2, 0.8, 1.0)]}
    return [
        P(PAD, "Warm Pad", "a saw over a triangle an octave down, slow attack, chorus: the basic warm pad", pad,
          {"up": {"wave2": "tri", "range2": "16", "mix": 0.5}}),
        P(PAD, "Dark Pad", "warm pad an octave down, filtered low", pad, {"up": {"cutoff": 500, "range1": "16"}}),
        P(PAD, "Bright Pad", "open filter, an octave above, a quicker swell and a hall", pad,
          {"up": {"cutoff": 6000, "range2": "4", "a1": 200, "a2": 200}, "fx": [reverb("hall", 3.0, 0.3)]}),
        P(PAD, "Sweep Pad", "slow filter sweep from the LFO", pad,
          {"up": {"cutoff": 700, "res": 0.45, "vcflfo": 3, "lforate": 0.4}}),
        P(PAD, "Envelope Sweep Pad", "filter opens over four seconds", pad,
          {"up": {"cutoff": 300, "envamt": 4, "a1": 4000, "s1": 0.8, "res": 0.3}}),
        P(PAD, "PWM Pad", "two narrow pulses an octave apart with slow PWM: a lush, nasal moving pad", pad,
          {"up": {"wave1": "pulse", "wave2": "pulse", "pw": 25, "range2": "4", "fine2": 0, "pwm": 0.4, "pwmsrc": "lfo",
                  "lforate": 1, "cutoff": 1400, "res": 0.35, "envamt": 3, "mix": 0.7}}),
        P(PAD, "Hollow Pad", "squares and triangles, hollow and soft", pad,
          {"up": {"wave1": "square", "wave2": "tri", "cutoff": 2000}}),
        P(PAD, "Choir Pad", "narrow resonant formant-like peak: a synthetic choir", pad,
          {"up": {"wave2": "pulse", "pw": 35, "res": 0.55, "cutoff": 900, "keyf": 0.3, "hpf": 250,
                  "vcolfo": 0.08, "lforate": 5}, "fx": [reverb("hall", 3.5, 0.35)]}),
        P(PAD, "Glass Pad", "sync and high VCO2 make a glassy pad", pad,
          {"up": {"sync": "1>2", "range2": "2", "mod1": "off", "mix": 0.6, "cutoff": 3500}}),
        P(PAD, "Space Pad", "saw and pulse pad drowned in a long hall and echoes", pad,
          {"up": {"wave2": "pulse", "cutoff": 1000},
           "fx": [chorus(0, 2, 0.5, 1.0), delay("1/4.", 0.75, 0.5, width=0.4), reverb("hall", 8.0, 0.55, width=0.35)]}),
        P(PAD, "Phaser Pad", "hollow pad through a deep stereo phaser", pad,
          {"up": {"wave1": "square", "wave2": "saw"}, "fx": [phaser(0.4, 1.0, 0.8, 3, 0.5, 1, 0.7)]}),
        P(PAD, "Flanger Pad", "bright pad through a jet-like flanger with high feedback", pad,
          {"up": {"cutoff": 2500}, "fx": [flanger(0.6, 1.0, 0.85, 0.2, 1, 0.8)]}),
        P(PAD, "Noise Pad", "filtered noise with a saw: wind in the pad", pad,
          {"up": {"wave2": "noise", "mix": 0.7, "cutoff": 1200, "res": 0.6}}),
        P(PAD, "Unison Pad", "dual: both tones play the pad, detuned against each other, a huge pad that keeps "
          "its release between chords (a voice stack would steal it)", pad,
          {"keymode": "dual", "lo": {**pad["up"], "fine2": -9, "cutoff": 1400}}),
        P(PAD, "Evolving Pad", "cross mod and random LFO make a pad that never repeats", pad,
          {"up": {"xmod": 0.1, "lfowave": "random", "lforate": 4, "vcflfo": 2.5, "res": 0.3}}),
        P(PAD, "Velvet Pad", "triangle pad, very soft, long release", pad,
          {"up": {"wave1": "tri", "wave2": "tri", "cutoff": 2500, "r2": 4000}}),
        P(PAD, "Pitch Chorus Pad", "pad widened by the pitch chorus", pad,
          {"up": {"wave2": "pulse", "cutoff": 2000, "res": 0.35, "envamt": 2},
           "fx": [pchorus(-12, 12, 0.35, 0.55, 0.35, 0.25, 0.15, 0.5)]}),
        P(PAD, "String Ensemble", "bright saws, fast chorus: an ensemble", strings),
        P(PAD, "Slow Strings", "slow string swell with a hall", strings,
          {"up": {"a2": 800, "a1": 1000}, "fx": [chorus(1, 2, 0.5, 1.0), reverb("hall", 3.0, 0.3, width=0.5)]}),
        P(PAD, "Dark Strings", "low filtered strings an octave down, for cello lines", strings,
          {"up": {"cutoff": 1000, "hpf": 40, "range1": "16", "range2": "16"}}),
        P(PAD, "Violin Section", "higher, brighter, vibrato sooner", strings,
          {"up": {"range1": "4", "range2": "4", "lfodelay": 250, "vcolfo": 0.15}, "fx": [chorus(1, 2, 0.5, 1.0)]}),
        P(PAD, "Octave Strings", "strings with VCO2 an octave down", strings, {"up": {"range2": "16"}}),
        P(PAD, "Studio Strings", "airy strings with an octave above, through the studio chorus", strings,
          {"up": {"range2": "4", "cutoff": 5000, "hpf": 300}, "fx": [studio(2, 0.9)]}),
        P(PAD, "Synth Strings", "thin pulse strings with fast PWM and a quick bow", strings,
          {"up": {"wave1": "pulse", "pw": 15, "pwm": 0.8, "pwmsrc": "lfo", "lforate": 4, "cutoff": 2500, "res": 0.3,
                  "a1": 60, "a2": 60}}),
        P(PAD, "Tremolo Strings", "muted strings with fast tremolo from the first moment", strings,
          {"up": {"vcalfo": 0.65, "lforate": 6, "lfodelay": 0, "cutoff": 900, "res": 0.45}}),
        P(PAD, "Chamber Strings", "small, intimate strings: one saw, a quicker bow, in a room", strings,
          {"up": {"cutoff": 1500, "mix": 0.0, "a2": 120}, "fx": [chorus(0, 0, 0.5, 0.8), reverb("room", 1.5, 0.25)]}),
        P(PAD, "Wide Strings", "slow-bowed strings through a wide digital chorus", strings,
          {"up": {"a2": 450, "a1": 500, "fine2": 10}, "fx": [dchorus(0.35, 0.5, 1.0, 0.1, 0.7, 4, 0.5)]}),
        P(PAD, "Analog Strings", "saw and triangle, darker and slower: a gentle vintage tone", strings,
          {"up": {"wave2": "tri", "cutoff": 1200, "a2": 400}}),
        P(PAD, "Pad Arpeggio", "held chord stepped as played in quarters, long release", pad,
          {"up": {"a1": 30, "a2": 20, "d2": 800, "s2": 0.6, "r2": 1500},
          "fx": [arp("played", 2, "1/8", 0.9), reverb("hall", 3.0, 0.3)]}, tags=[SEQ]),
        P(PAD, "Dual Pad & Strings", "dual: warm pad and bright strings", pad,
          {"keymode": "dual", "lo": {"wave1": "saw", "wave2": "saw", "fine2": 8, "cutoff": 3000, **STRING_ENV}}),
        P(PAD, "Dual Choir & Glass", "dual: choir pad and a slow glassy sync pad an octave up", pad,
          {"keymode": "dual", "up": {"wave2": "pulse", "pw": 35, "res": 0.55, "cutoff": 900, "hpf": 250},
           "lo": {"wave1": "saw", "wave2": "saw", "sync": "1>2", "range1": "4", "range2": "2", "mod1": "off",
                  "mix": 0.6, "cutoff": 3500, **PAD_ENV}}),
        P(PAD, "Split Strings & Pad", "split: strings an octave down below C4, a bright pad above", strings,
          {"keymode": "split1", "split": 60,
           "lo": {"wave1": "saw", "wave2": "saw", "range1": "16", "range2": "16", "fine2": 8, "cutoff": 3000, "res": 0.0,
                  "envamt": 0.4, "hpf": 120,
                  **STRING_ENV, "vcolfo": 0.1, "lforate": 5.5, "lfodelay": 500},
           "up": {"wave1": "saw", "wave2": "pulse", "pw": 35, "fine2": 9, "cutoff": 4500, "res": 0.15, "envamt": 0.8,
                  "hpf": 0, "vcolfo": 0.0, **PAD_ENV}, "fx": [chorus(1, 2, 0.5, 1.0)]}),
    ]


def se_rows():
    perc = {"up": {"wave1": "saw", "wave2": "noise", "mix": 0.5, "cutoff": 2000, "res": 0.2, "envamt": 2,
                   **PERC_ENV}}
    fxs = {"up": {"wave1": "saw", "wave2": "saw", "cutoff": 1500, "res": 0.4, "envamt": 2,
                  "a1": 50, "d1": 1500, "s1": 0.3, "r1": 800, "a2": 5, "d2": 1500, "s2": 0.6, "r2": 800}}
    return [
        P(SE, "Synth Kick", "pitch sweep of a triangle: an electronic kick", perc,
          {"up": {"wave1": "tri", "wave2": "noise", "range1": "32", "vcoenv": 24, "d1": 45, "mix": 0.1,
                  "cutoff": 2000, "d2": 600}}),
        P(SE, "Snare", "noise and a short tone: a synthetic snare", perc,
          {"up": {"wave1": "tri", "mix": 0.7, "cutoff": 4000, "hpf": 200, "d2": 400, "vcoenv": 3, "d1": 40},
           "fx": [eq(0, 0.3, 8, 0.4, 6, 0.3)]}),
        P(SE, "Closed Hat", "high-passed noise, very short", perc,
          {"up": {"mix": 1.0, "hpf": 5000, "cutoff": 16000, "d2": 50, "r2": 40},
          "fx": [eq(-12, 0.3, 6, 0.7, 12, 0.2), boost(12)]}),
        P(SE, "Open Hat", "high-passed noise with a longer tail", perc,
          {"up": {"mix": 1.0, "hpf": 1400, "cutoff": 12000, "d2": 450, "r2": 300},
          "fx": [eq(-12, 0.3, 6, 0.7, 12, 0.2), boost(12)]}),
        P(SE, "Clap", "band-passed noise with a room", perc,
          {"up": {"mix": 1.0, "hpf": 600, "cutoff": 2500, "res": 0.3, "d2": 180},
           "fx": [eq(-6, 0.3, 12, 0.45, 6, 0.3), boost(12), reverb("room", 1.2, 0.35)]}),
        P(SE, "Tom", "pitched triangle tom with a drop", perc,
          {"up": {"wave1": "tri", "mix": 0.1, "vcoenv": 5, "d1": 120, "d2": 400, "cutoff": 1500}}),
        P(SE, "Cowbell", "two pulses a fifth apart, short", perc,
          {"up": {"wave1": "pulse", "wave2": "pulse", "range2": "8", "fine2": 0, "mix": 0.5, "cutoff": 2500,
                  "res": 0.5, "d2": 250}}),
        P(SE, "Rim Shot", "a woody click: a ringing filter over a short tone", perc,
          {"up": {"wave1": "tri", "range1": "8", "res": 0.5, "cutoff": 800, "envamt": 2, "d1": 20, "d2": 150,
                  "mix": 0.3},
          "fx": [eq(0, 0.3, 10, 0.5, 0, 0.4), boost(12)]}),
        P(SE, "Zap", "fast downward pitch sweep", perc,
          {"up": {"wave2": "saw", "vcoenv": 24, "d1": 150, "mix": 0.3, "cutoff": 3000, "d2": 300}}),
        P(SE, "Laser", "resonant sync zap with echo", perc,
          {"up": {"sync": "1>2", "vcoenv": 20, "d1": 250, "mod1": "off", "wave2": "saw", "mix": 0.8,
                  "res": 0.6, "d2": 400}, "fx": [delay("1/8", 0.45, 0.3)]}),
        P(SE, "Noise Sweep", "filtered noise sweeping up and down over two seconds", fxs,
          {"up": {"wave2": "noise", "mix": 1.0, "vcflfo": 3, "lforate": 0.5, "res": 0.55, "cutoff": 800},
           "fx": [comp(-30, 0.5, 0.3, 0.5), boost(6)]}),
        P(SE, "Wind", "slowly moving filtered noise", fxs,
          {"up": {"wave2": "noise", "mix": 1.0, "res": 0.6, "cutoff": 600, "vcflfo": 2, "lforate": 0.2,
                  "lfowave": "random", "a2": 150}, "fx": [comp(-30, 0.5, 0.3, 0.5), boost(12), reverb("hall", 3.0, 0.3)]}),
        P(SE, "Surf", "noise swells like waves", fxs,
          {"up": {"wave2": "noise", "mix": 1.0, "cutoff": 1500, "vcalfo": 0.6, "lforate": 0.5}}),
        P(SE, "Siren", "pitch swept by a slow triangle LFO", fxs,
          {"up": {"vcolfo": 8, "lforate": 0.5, "wave1": "square", "wave2": "pulse", "cutoff": 3000}}),
        P(SE, "Computer Bleeps", "random LFO steps the pitch: a computer at work", fxs,
          {"up": {"vcolfo": 12, "lforate": 8, "lfowave": "random", "wave1": "square", "mix": 0.0,
                  "cutoff": 4000, "keyf": 1.0, "res": 0.2}, "fx": [comp(-30, 0.5, 0.3, 0.5), boost(6)]}),
        P(SE, "Metal Hit", "cross-modulated clang with a long tail", fxs,
          {"up": {"xmod": 0.8, "fine2": 37, "range2": "4", **BELL_ENV, "cutoff": 4000}, "fx": [reverb("plate", 2.0, 0.2)]}),
        P(SE, "Alarm", "square pulsing pitch from the square LFO", fxs,
          {"up": {"vcolfo": 5, "lforate": 4, "lfowave": "square", "wave1": "square", "cutoff": 4000}}),
        P(SE, "UFO", "sync and LFO pitch modulation with a flanger", fxs,
          {"up": {"sync": "1>2", "vcolfo": 6, "lforate": 1.5, "mod1": "off", "mix": 0.8},
           "fx": [flanger(0.3, 0.7, 0.7, 0.3, 1, 0.5)]}),
        P(SE, "Drone", "low cross-modulated drone with a slow filter", fxs,
          {"up": {"range1": "32", "range2": "16", "xmod": 0.25, "vcflfo": 1, "lforate": 0.1, "a2": 400,
                  "s2": 1.0}}),
        P(SE, "Thunder", "low noise rumble in a long hall", fxs,
          {"up": {"wave2": "noise", "mix": 1.0, "cutoff": 250, "res": 0.3, "a2": 30, "d2": 3000, "s2": 0.2},
           "fx": [comp(-30, 0.5, 0.3, 0.5), boost(6), reverb("hall", 6.0, 0.4, width=0.5)]}),
        P(SE, "Resonance Ping", "self-oscillating filter pinged by a short envelope", perc,
          {"up": {"res": 0.95, "keyf": 1.0, "cutoff": 800, "mix": 0.0, "envamt": 2, "d2": 500}}),
        P(SE, "Space Echoes", "short bleep through a long ping-pong delay", fxs,
          {"up": {"wave1": "square", "mix": 0.0, "cutoff": 3000, "a2": 1, "d2": 150, "s2": 0.2, "r2": 150},
           "fx": [delay("1/4.", 0.6, 0.35)]}),
        P(SE, "Heartbeat", "low thump pair: each key beats twice (a dry eighth-note echo)", perc,
          {"up": {"wave1": "tri", "mix": 0.0, "range1": "32", "vcoenv": 2, "d1": 80, "cutoff": 180, "d2": 200},
           "fx": [delay("1/8", 0.0, 0.45, 0, 0.3, 0.0)]}),
        P(SE, "Bubbles", "resonant filter stepped by a random LFO", fxs,
          {"up": {"res": 0.8, "vcflfo": 3, "lforate": 10, "lfowave": "random", "cutoff": 1200, "mix": 0.0},
           "fx": [comp(-30, 0.5, 0.3, 0.5), boost(6)]}),
        P(SE, "Drum Sequence", "held notes make a sixteenth pattern of percussive noise", perc,
          {"up": {"mix": 0.8, "hpf": 300}, "fx": [arp("updown", 2, "1/16", 0.3), boost(12)]}, tags=[SEQ]),
        P(SE, "Blip Sequence", "random-order blips with echo", perc,
          {"up": {"wave1": "square", "mix": 0.0, "cutoff": 3500, "res": 0.3},
           "fx": [arp("random", 3, "1/16", 0.3), delay("1/8.", 0.4, 0.25)]}, tags=[SEQ]),
        P(SE, "Split Kick & Hat", "split: kick below C3, hats above", perc,
          {"keymode": "split1", "split": 48,
           "lo": {"wave1": "tri", "wave2": "tri", "range1": "32", "vcoenv": 12, "d1": 60, "mix": 0.0,
                  "cutoff": 800, **PERC_ENV, "d2": 300},
           "up": {"mix": 1.0, "hpf": 1400, "cutoff": 12000, "d2": 80, "r2": 60},
           "fx": [eq(0, 0.3, 6, 0.7, 12, 0.2), boost(12)]}),
    ]


def wind_rows():
    flute = {"up": {"wave1": "tri", "wave2": "noise", "mix": 0.12, "cutoff": 2200, "res": 0.1, "envamt": 0.8,
                    "a1": 60, "d1": 400, "s1": 0.7, "r1": 150, "a2": 50, "d2": 800, "s2": 0.9, "r2": 150,
                    "vcolfo": 0.1, "lforate": 5, "lfodelay": 400}, "p": {"assign": "poly1"}}
    reed = merge(flute, {"up": {"wave1": "pulse", "pw": 20, "wave2": "saw", "mix": 0.2, "cutoff": 1400,
                                "res": 0.3, "hpf": 160}})
    return [
        P(WIND, "Flute", "triangle with breath noise and delayed vibrato", flute),
        P(WIND, "Pan Pipe", "breathy and soft, no vibrato, in a room", flute,
          {"up": {"mix": 0.6, "cutoff": 1000, "vcolfo": 0.0, "a2": 80}, "fx": [reverb("room", 1.5, 0.3)]}),
        P(WIND, "Piccolo", "flute an octave up", flute, {"up": {"range1": "4", "cutoff": 3500}}),
        P(WIND, "Clarinet", "square wave, hollow reed", flute,
          {"up": {"wave1": "square", "mix": 0.05, "cutoff": 1300, "res": 0.2}}),
        P(WIND, "Oboe", "narrow pulse through a resonant filter", reed),
        P(WIND, "Bassoon", "low reed, darker", reed, {"up": {"range1": "16", "cutoff": 700, "hpf": 60}}),
        P(WIND, "Dual Flute & Clarinet", "dual: flute over a clarinet an octave below", flute,
          {"keymode": "dual", "lp": {"octave": "-1"},
           "lo": {"wave1": "square", "wave2": "noise", "mix": 0.05, "cutoff": 1300,
                                     "res": 0.2, "a1": 60, "a2": 50, "d2": 800, "s2": 0.9, "r2": 150}}),
    ]


# The pitch column: the partial each patch is tuned by, as its frequency over the played note's
# (a harmonic patch may name any harmonic; a cross-modulated bell names the partial of its
# unmodulated VCO2, the partials around it are the bell's inharmonic ones). A pair gives the side
# below the split point and the side from it. Rows not named here are tuned by their fundamental.
PITCH_RATIOS = {"unpitched": None, "two octaves below": 0.25, "octave below": 0.5, "fundamental": 1.0, "octave": 2.0,
                "two octaves": 4.0, "three octaves": 8.0}
UNPITCHED_SE = ("Synth Kick", "Snare", "Closed Hat", "Open Hat", "Clap", "Tom", "Cowbell", "Rim Shot", "Zap", "Laser",
                "Noise Sweep", "Wind", "Surf", "Siren", "Computer Bleeps", "Metal Hit", "Alarm", "UFO", "Thunder",
                "Heartbeat", "Bubbles", "Drum Sequence", "Split Kick & Hat")
PITCHES = {
    **{name: "unpitched" for name in UNPITCHED_SE},
    "Acid Square": "octave below", "Cross Mod Bass": "octave below", "Wah Bass": "octave below",
    "Bass Arp 16ths": "two octaves", "Bass Random Steps": "two octaves", "Unison Monster": "octave",
    "Unison Brass": "octave", "Cross Mod Lead": "octave", "Whistle Lead": "octave",
    "Toy Piano": "octave", "Violin Section": "octave", "Piccolo": "octave", "Dual Choir & Glass": "octave",
    "Pitch Chorus Pad": "two octaves",
    "Xylophone": "octave", "Wood Block": "octave", "Steel Drum": "octave", "Glocken": "octave",
    "Tubular Bell": "octave", "Gamelan": "octave", "Chime": "octave", "Ring Bell": "octave", "Dark Bell": "octave",
    "Phased Bells": "octave", "Bright Bell": "two octaves", "Music Box": "three octaves",
    "Bell Cascade": "three octaves", "Drone": "octave", "Blip Sequence": "octave",
}


def pitch_of(row):
    """The row's pitch column: its text and its ratios (none: unpitched; two: below and from the split)."""
    name = PITCHES.get(row["name"], "fundamental")
    names = name if isinstance(name, tuple) else (name,)
    ratios = [PITCH_RATIOS[n] for n in names]
    text = names[0] if len(names) == 1 else f"{names[0]} below the split, {names[1]} from it"
    return text, [] if ratios[0] is None else ratios


def all_rows():
    rows = bass_rows() + brass_rows() + keys_rows() + lead_rows() + mallet_rows() + pad_rows() + se_rows() + wind_rows()
    unknown = set(PITCHES) - {r["name"] for r in rows}
    if unknown:
        raise ValueError(f"the pitch column names no row: {sorted(unknown)}")
    return rows
