#!/usr/bin/python3
"""cv9-mks from the outside: the bulk-dump MIDI file read back by mido, and the exit codes.

Usage: mks_tool_test.py PATH/TO/cv9-mks WORK_DIR
"""
import os
import subprocess
import sys
import unittest

import mido

TOOL = None
WORK = None


def dat(unit, fill, checksum=None):
    data = [(fill + i) % 128 for i in range(248)]
    if checksum is None:
        checksum = (128 - sum(data) % 128) % 128
    return bytes([0xF0, 0x41, 0x42, unit, 0x20] + data + [checksum, 0xF7])


def short(op, unit):
    return bytes([0xF0, 0x41, op, unit, 0x20, 0xF7])


def file_name_message(op, unit):
    return bytes([0xF0, 0x41, op, unit, 0x20]) + b"MKS-80" + bytes([0x00, 0xF7])


def write(name, content):
    path = os.path.join(WORK, name)
    with open(path, "wb") as f:
        f.write(content)
    return path


def run(*args):
    return subprocess.run([TOOL, *args], capture_output=True, text=True, timeout=30)


class SmfCommand(unittest.TestCase):
    def test_capture_on_unit_5_reads_back_with_mido(self):
        dats = [dat(5, 1), dat(5, 2), dat(5, 3)]
        # A capture as the unit sends it: WSF, the DATs, EOF, with a stray active-sensing byte.
        capture = file_name_message(0x40, 5) + dats[0] + b"\xFE" + dats[1] + dats[2] + short(0x45, 5)
        src = write("capture.syx", capture)
        out = os.path.join(WORK, "capture.mid")
        result = run("smf", src, out)
        self.assertEqual(result.returncode, 0, result.stderr)

        mid = mido.MidiFile(out)
        self.assertEqual(mid.type, 0)
        self.assertEqual(mid.ticks_per_beat, 480)
        self.assertEqual(len(mid.tracks), 1)
        track = list(mid.tracks[0])
        self.assertEqual([m.time for m in track], [0, 0, 192, 192, 192, 192, 0])
        self.assertEqual(track[0].type, "set_tempo")
        self.assertEqual(track[0].tempo, 500000)
        self.assertEqual(track[1].type, "sysex")
        self.assertEqual(bytes(track[1].data), file_name_message(0x40, 5)[1:-1])
        for i, d in enumerate(dats):
            self.assertEqual(track[2 + i].type, "sysex")
            self.assertEqual(bytes(track[2 + i].data), d[1:-1])
        self.assertEqual(bytes(track[5].data), short(0x45, 5)[1:-1])
        self.assertEqual(track[6].type, "end_of_track")

        with open(out, "rb") as f:
            raw = f.read()
        self.assertIn(b"\x81\x40\xF0", raw)  # delta 192 as a variable-length quantity

    def test_bad_input_exits_2_with_a_message(self):
        bad_checksum = write("bad.syx", dat(0, 0, checksum=0x11))
        no_dat = write("nodat.syx", short(0x43, 0))
        cases = [
            (["smf", os.path.join(WORK, "missing.syx"), os.path.join(WORK, "x.mid")], "Failed to open file"),
            (["smf", bad_checksum, os.path.join(WORK, "x.mid")], "DAT checksum mismatch"),
            (["smf", no_dat, os.path.join(WORK, "x.mid")], "no DAT message"),
            (["smf", write("ok.syx", dat(0, 0)), os.path.join(WORK, "no-such-dir", "x.mid")],
             "cannot write"),
            (["frobnicate"], "usage"),
        ]
        for args, text in cases:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn(text, result.stderr)
        self.assertFalse(os.path.exists(os.path.join(WORK, "x.mid")))


class ParseCommand(unittest.TestCase):
    def test_one_line_per_message(self):
        content = (file_name_message(0x40, 5) + dat(5, 7) + short(0x45, 5)
                   + bytes([0xF0, 0x41, 0x36, 0x00, 0x20, 0x20, 0x02, 0x18, 0x40, 0xF7])
                   + bytes([0xF0, 0x41, 0x34, 0x00, 0x20, 0x30, 0x00, 0x00, 0x05, 0x00, 0xF7]))
        result = run("parse", write("mixed.syx", content))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual(len(lines), 5)
        self.assertEqual(lines[0], "WSF unit=5 ok")
        self.assertTrue(lines[1].startswith("DAT unit=5 ok"))
        self.assertEqual(lines[2], "EOF unit=5 ok")
        self.assertEqual(lines[3], "IPR unit=0 ok changes=1 78=0.640000")
        self.assertEqual(lines[4], "PGR unit=0 ok program=5")

    def test_malformed_messages_print_the_error_and_exit_2(self):
        content = (dat(0, 0, checksum=0x11) + bytes([0xF0, 0x41, 0x36, 0x00, 0x20, 0x50, 0x01, 0x00, 0x00, 0xF7])
                   + bytes([0xF0, 0x43, 0x10, 0x00, 0x20, 0xF7]))
        result = run("parse", write("malformed.syx", content))
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stdout.splitlines(), [
            "DAT unit=0 error: DAT checksum mismatch",
            "IPR unit=0 error: IPR: unknown level byte (want 0x20/0x30/0x40)",
            "UNKNOWN error: non-Roland manufacturer ID",
        ])

    def test_no_sysex_exits_2(self):
        result = run("parse", write("empty.syx", b"\x00\x01"))
        self.assertEqual(result.returncode, 2)
        self.assertIn("no complete SysEx message", result.stderr)


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv[1])
    WORK = sys.argv[2]
    os.makedirs(WORK, exist_ok=True)
    unittest.main(argv=sys.argv[:1], verbosity=1)
