"""Effect-slot settings in the units of each effect (returns (type name, eight normalized values))."""

import math


def _db_gain(db):
    # The equaliser's gain knob: -36..0 dB on the lower half, 0..+12 dB on the upper half.
    return 0.5 - (-db) / 72.0 if db < 0 else 0.5 + db / 24.0


def chorus(model=0, mode=1, width=0.5, amount=1.0):
    return ("synthchorus", [model, mode / 2.0, width, amount, 0, 0, 0, 0])


def studio(mode=1, width=0.6):
    return ("studiochorus", [mode / 3.0, width, 0, 0, 0, 0, 0, 0])


def dchorus(rate=0.3, depth=0.3, width=0.7, fb=0.1, mix=0.4, voices=2, detune=0.3):
    return ("digitalchorus", [rate, depth, width, fb, mix, (voices - 1) / 3.0, detune, 0])


# Synced delay divisions, index 0..11: 1/64, 1/32, 1/16T, 1/16, 1/8T, 1/16., 1/8, 1/4T, 1/8., 1/4,
# 1/4., 1/2.
DIV = {"1/64": 0, "1/32": 1, "1/16T": 2, "1/16": 3, "1/8T": 4, "1/16.": 5, "1/8": 6, "1/4T": 7,
       "1/8.": 8, "1/4": 9, "1/4.": 10, "1/2": 11}


def delay(div="1/8.", fb=0.35, mix=0.22, pingpong=1, tone=0.55, width=0.8, free_ms=None):
    free = 0 if free_ms is None else 1
    ms = 0.0 if free_ms is None else math.log(free_ms) / math.log(2000.0)
    return ("delay", [free, DIV[div] / 11.0, ms, pingpong, fb / 0.95, tone, width, mix])


def phaser(rate=0.3, depth=0.7, fb=0.4, sections=2, centre=0.4, stereo=1, mix=0.5, sharp=0.3):
    return ("phaser", [rate, depth, fb, sections / 3.0, centre, stereo, mix, sharp])


def flanger(rate=0.2, depth=0.5, fb=0.5, manual=0.4, stereo=1, mix=0.5, colour=0, tz=0):
    return ("flanger", [rate, depth, fb, manual, stereo, mix, colour, tz])


def eq(low=0.0, lowf=0.3, mid=0.0, midf=0.5, high=0.0, highf=0.4):
    return ("eq", [_db_gain(low), lowf, _db_gain(mid), midf, _db_gain(high), highf, 0, 0])


def comp(threshold_db=-24.0, ratio=0.35, attack=0.4, release=0.45, mix=1.0, mode=0, knee=0.4):
    return ("compressor", [(threshold_db + 60.0) / 60.0, ratio, attack, release, mix, mode / 3.0, knee, 0])


def dist(curve=1, drive=0.3, out_db=-8.0, mix=1.0):
    out = (out_db + 24.0) / 48.0 if out_db < 0 else 0.5 + out_db / 24.0
    return ("distortion", [curve / 4.0, drive, out, mix, 0, 0, 0, 0])


def boost(db):
    # The drive slot at no drive: a clean gain for sounds that the patch volume alone cannot bring up
    # to the set's level (short noise hits).
    return dist(0, 0.0, db, 1.0)


REVERB_MODES = {"hall": 0.0, "plate": 0.5, "room": 1.0}


def reverb(mode="hall", seconds=2.0, mix=0.25, pre=0.1, damp=0.4, diff=0.7, tone=0.6, width=0.8):
    decay = math.log(seconds / 0.3) / math.log(100.0 / 3.0)
    return ("reverb", [REVERB_MODES[mode], pre, max(0.0, min(1.0, decay)), damp, diff, tone, width, mix])


def pchorus(a_cents=-7.0, b_cents=7.0, off_a=0.3, off_b=0.5, depth=0.3, rate=0.3, fb=0.1, mix=0.4):
    return ("pitchchorus", [0.5 + a_cents / 100.0, 0.5 + b_cents / 100.0, off_a, off_b, depth, rate, fb, mix])


ARP_MODES = {"up": 0, "down": 1, "updown": 2, "random": 3, "played": 4, "chord": 5}


def arp(mode="up", octaves=1, div="1/16", gate=0.55, swing=0.0, hold=0):
    return ("arp", [ARP_MODES[mode] / 5.0, (octaves - 1) / 3.0, DIV[div] / 11.0, (gate - 0.05) / 0.95,
                    swing, hold, 0, 0])
