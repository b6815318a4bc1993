#!/usr/bin/python3
"""cv9-mks against the private JACK server of the run: ports, a simulated MKS-80 in a process of
its own, and the plug-in's requested dump, dump file, sound and failures, with their exit codes.

Usage: mks_exchange_tool_test.py PATH/TO/cv9-mks WORK_DIR   (JACK_DEFAULT_SERVER names the server)
"""
import json
import os
import shutil
import subprocess
import sys
import threading
import time
import unittest

import mido

TOOL = None
WORK = None
ENV = None

# Ceilings for what the test waits for. Every wait ends as soon as its condition holds; these only
# bound a failing run, so they are generous: a loaded test machine can stall a process for seconds.
CEILING_S = 120


def dat(unit, fill):
    data = [(fill * 3 + i) % 128 for i in range(248)]
    return bytes([0xF0, 0x41, 0x42, unit, 0x20] + data + [(128 - sum(data) % 128) % 128, 0xF7])


def short(op, unit=0):
    return bytes([0xF0, 0x41, op, unit, 0x20, 0xF7])


BANK = b"".join(dat(0, k) for k in range(16))
EOF_MSG = short(0x45)


def path(name):
    return os.path.join(WORK, name)


def write(name, content):
    with open(path(name), "wb") as f:
        f.write(content)
    return path(name)


def run(*args, env=None, timeout=CEILING_S):
    return subprocess.run([TOOL, *args], capture_output=True, text=True, timeout=timeout, env=env or ENV)


class Unit:
    """`cv9-mks simulate --name NAME --once ...` in the background. It ends after its first transfer,
    or when the test stops it; its lines are read as they come."""

    count = 0
    running = []

    def __init__(self, *options):
        Unit.count += 1
        self.name = "PySim%d-%d" % (os.getpid(), Unit.count)
        # --seconds only bounds a simulator that a failing test leaves behind.
        self.proc = subprocess.Popen([TOOL, "simulate", "--name", self.name, "--once", "--seconds", "300", *options],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=ENV)
        Unit.running.append(self)
        self.lines = []
        self.err = []
        self.closed = False  # the simulator's output has ended
        self.changed = threading.Condition()
        self.readers = [threading.Thread(target=self._read, args=(stream, into), daemon=True)
                        for stream, into in ((self.proc.stdout, self.lines), (self.proc.stderr, self.err))]
        for reader in self.readers:
            reader.start()
        deadline = time.time() + CEILING_S
        while time.time() < deadline and self.proc.poll() is None:
            if ("in: %s:midi_out" % self.name) in run("ports").stdout:
                return
            time.sleep(0.05)
        self.proc.kill()
        code, _, err = self.finish()
        raise AssertionError("the simulator's ports did not appear (exit %s): %s" % (code, err))

    def _read(self, stream, into):
        for line in stream:
            with self.changed:
                into.append(line.rstrip("\n"))
                self.changed.notify_all()
        if into is self.lines:
            with self.changed:
                self.closed = True
                self.changed.notify_all()

    def ports(self):
        return ["--in", self.name + ":midi_out", "--out", self.name + ":midi_in"]

    def wait_for(self, condition, what):
        """Until condition(lines so far) holds; fails when the simulator ends first."""
        with self.changed:
            self.changed.wait_for(lambda: condition(self.lines) or self.closed, timeout=CEILING_S)
            if not condition(self.lines):
                raise AssertionError("the simulator never showed %s: %s" % (what, self.lines))

    def stop(self):
        self.proc.terminate()
        return self.finish()

    def finish(self):
        self.proc.wait(timeout=CEILING_S)
        for reader in self.readers:
            reader.join(timeout=CEILING_S)
        self.proc.stdout.close()
        self.proc.stderr.close()
        if self in Unit.running:
            Unit.running.remove(self)
        return self.proc.returncode, list(self.lines), "\n".join(self.err)


def page_replies(stdout):
    return [json.loads(line[len("page 203 "):]) for line in stdout.splitlines() if line.startswith("page 203 ")]


class Exchange(unittest.TestCase):
    def tearDown(self):
        # A failed test can leave its simulator running: its client would stay on the server.
        for unit in list(Unit.running):
            unit.proc.kill()
            unit.finish()

    def test_ports_list_the_simulator(self):
        unit = Unit()
        result = run("ports")
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual(lines[0], "api: jack")
        self.assertIn("in: %s:midi_out" % unit.name, lines)
        self.assertIn("out: %s:midi_in" % unit.name, lines)
        self.assertFalse([l for l in lines if ":Corvel-9" in l or l.split(" ", 1)[-1].startswith("Corvel-9")])
        code, out, _ = unit.stop()
        self.assertEqual(code, 0)
        self.assertEqual(out[-1], "simulate: received 0 DATs, sent 0 DATs")

    def test_a_requested_bank_arrives_and_goes_back_to_a_unit(self):
        bank = write("bank.syx", BANK)
        unit = Unit("--bank", bank)
        result = run("request", *unit.ports(), "--mid", path("got.mid"), path("got.syx"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        replies = page_replies(result.stdout)
        self.assertEqual(replies[0], {"operation": "mksBulkDumpAvailable", "status": "ok", "datMessages": 16,
                                      "sourceName": "MKS-80 MIDI dump"})
        self.assertEqual(replies[1], {"operation": "mksBulkDumpFormatChoice", "status": "ok",
                                      "filePath": path("got.mid"), "datMessages": 16})
        with open(path("got.syx"), "rb") as f:
            self.assertEqual(f.read(), BANK)
        code, out, _ = unit.finish()
        self.assertEqual(code, 0)
        self.assertIn("rx EOF unit=0 len=6", out)  # ours, after the 16th DAT
        self.assertEqual(out[-1], "simulate: received 0 DATs, sent 16 DATs")

        mid = mido.MidiFile(path("got.mid"))
        self.assertEqual((mid.type, mid.ticks_per_beat, len(mid.tracks)), (0, 480, 1))
        track = list(mid.tracks[0])
        self.assertEqual(track[0].type, "set_tempo")
        self.assertEqual(track[0].tempo, 500000)
        self.assertEqual(bytes(track[1].data), bytes([0x41, 0x40, 0x00, 0x20]) + b"MKS-80" + b"\x00")
        for i in range(16):
            self.assertEqual(track[2 + i].time, 192)
            self.assertEqual(bytes(track[2 + i].data), BANK[i * 255 + 1:(i + 1) * 255 - 1])
        self.assertEqual((track[18].time, bytes(track[18].data)), (192, EOF_MSG[1:-1]))

        # The MIDI file goes back to a unit, which loads exactly the bank.
        unit = Unit("--request-after", "200", "--record", path("record.syx"))
        result = run("dump", *unit.ports(), path("got.mid"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(page_replies(result.stdout), [{"operation": "dumpMidFileStart", "status": "ok",
                                                        "datMessages": 16}])
        code, out, _ = unit.finish()
        self.assertEqual(out[-1], "simulate: received 16 DATs, sent 0 DATs")
        with open(path("record.syx"), "rb") as f:
            self.assertEqual(f.read(), BANK + EOF_MSG)

    def test_the_sound_goes_out_as_ipr_pgr_and_four_apr(self):
        unit = Unit()
        result = run("sound", "--out", unit.name + ":midi_in", "--set", "78=0.5")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(page_replies(result.stdout), [{"operation": "dumpCurrentToMidi", "status": "ok",
                                                        "sysexMessages": 5}])
        unit.wait_for(lambda lines: len([l for l in lines if l.startswith("rx ")]) >= 6, "six messages")
        _, out, _ = unit.stop()
        self.assertEqual([l for l in out if l.startswith("rx ")], [
            "rx IPR unit=0 len=10", "rx PGR unit=0 len=11", "rx APR unit=0 len=23", "rx APR unit=0 len=23",
            "rx APR unit=0 len=56", "rx APR unit=0 len=56"])

    def test_a_stall_and_a_lost_ack_fail_within_seconds(self):
        # The time-outs' exact ticks are the bulk-dump machines' unit tests; here the failure must come
        # from them, well before the commands' own ceilings (120 s and 150 s).
        stall = Unit("--bank", write("bank2.syx", BANK), "--fault", "stall@5")
        started = time.time()
        result = run("request", *stall.ports(), "--timeout-ms", "120000", path("stalled.syx"), timeout=180)
        self.assertEqual(result.returncode, 1)
        self.assertLess(time.time() - started, 60)
        self.assertIn("Timed out waiting for MKS-80 data (5s); partial dump discarded", result.stderr)
        self.assertFalse(os.path.exists(path("stalled.syx")))
        stall.finish()

        lost = Unit("--request-after", "200", "--fault", "no-ack@3")
        started = time.time()
        result = run("dump", *lost.ports(), write("bank3.syx", BANK), timeout=180)
        self.assertEqual(result.returncode, 1)
        self.assertLess(time.time() - started, 60)
        self.assertEqual(page_replies(result.stdout)[-1]["message"], "Timed out waiting for MKS-80 acknowledgement (5s)")
        self.assertIn("the dump was not sent (Timed out waiting for MKS-80 acknowledgement (5s)); the unit "
                      "acknowledged 2 of 16 DATs", result.stderr)
        lost.finish()

    def test_a_unit_that_refuses_a_dump_halfway_is_told_as_refusing(self):
        unit = Unit("--request-after", "200", "--fault", "rjc@3")
        result = run("dump", *unit.ports(), write("bank4.syx", BANK), timeout=180)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertEqual(page_replies(result.stdout)[-1]["message"],
                         "MKS-80 refused the dump after acknowledging 2 of 16 DATs")
        self.assertIn("the MKS-80 refused the dump (RJC); it had acknowledged 2 of 16 DATs", result.stderr)
        self.assertNotIn("communication error", result.stderr)
        unit.finish()

    def test_a_refusing_unit_ends_the_request_at_once(self):
        # A unit without a bank to give answers our RQF with RJC, as one with its memory protected
        # does: the refusal ends the request, well before the 5 s wait for an answer would.
        unit = Unit()
        started = time.time()
        result = run("request", *unit.ports(), "--timeout-ms", "120000", path("refused.syx"), timeout=180)
        elapsed = time.time() - started
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("MKS-80 refused the transfer; check its memory protect and MIDI settings", result.stderr)
        self.assertLess(elapsed, 5)
        self.assertFalse(os.path.exists(path("refused.syx")))
        code, out, _ = unit.finish()
        self.assertIn("rejected: no bank to send", out)

    def test_exit_codes_for_bad_arguments_input_and_environment(self):
        elsewhere = dict(ENV, JACK_DEFAULT_SERVER="cv9-no-such-server", CV9_MIDI_API="jack")
        # One data byte of DAT 3 flipped: refused before the (missing) ports are even looked at.
        damaged = bytearray(BANK)
        damaged[2 * 255 + 10] ^= 0x01
        cases = [
            (["request", "--in", "x", "out.syx"], None, 2, "request needs"),
            (["sound", "--out", "x", "--set", "999=0.5"], None, 2, "bad --set"),
            (["simulate", "--name", "S", "--fault", "wobble@2"], None, 2, "unknown fault"),
            (["simulate", "--name", "S", "--bank", path("missing.syx")], None, 2, "Failed to open file"),
            (["dump", "--in", "a", "--out", "b", path("missing.syx")], None, 2, "Failed to open file"),
            (["dump", "--in", "a", "--out", "b", write("junk.mid", b"MThd\x00")], None, 2, "junk.mid"),
            (["dump", "--in", "Nope:out", "--out", "Nope:in", write("bad3.syx", bytes(damaged))], None, 2,
             "bad3.syx: DAT 3 of 16 is damaged (DAT checksum mismatch); nothing was sent"),
            (["dump", "--in", "Nope:out", "--out", "Nope:in", write("apr.syx", short(0x43))], None, 2,
             "apr.syx holds no DAT messages"),
            (["ports"], elsewhere, 1, "no MIDI API (JACK server 'cv9-no-such-server': not running)"),
            (["simulate", "--name", "S"], elsewhere, 1, "JACK server not running"),
            (["request", "--in", "Nope:out", "--out", "Nope:in", path("x.syx")], None, 1, "did not open"),
        ]
        for args, env, code, text in cases:
            with self.subTest(args=args):
                result = run(*args, env=env)
                self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                self.assertIn(text, result.stderr)
        # A unit name that is taken.
        unit = Unit()
        taken = run("simulate", "--name", unit.name, "--seconds", "1")
        self.assertEqual(taken.returncode, 1)
        self.assertIn("is taken", taken.stderr)
        unit.stop()

    def test_the_log_shows_the_default_map_and_the_probe(self):
        run("request", "--in", "Nope:out", "--out", "Nope:in", path("none.syx"))  # one instance, at least
        log = os.path.join(ENV["TEMP"], "corvel9.log")
        with open(log) as f:
            text = f.read()
        self.assertIn("MidiMap: applied default map (2 assignments) from ", text)
        self.assertIn("MidiStack: JACK server '%s': running (48000 Hz)" % ENV["JACK_DEFAULT_SERVER"], text)
        self.assertIn("MidiStack: hardware MIDI ports use ", text)


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv[1])
    WORK = os.path.abspath(sys.argv[2])
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    # The settings, state and temporary folders in the scratch folder; a default map to start with.
    ENV = dict(os.environ)
    for var, sub in (("TEMP", "tmp"), ("XDG_CONFIG_HOME", "config"), ("XDG_STATE_HOME", "state"),
                     ("HOME", "home"), ("XDG_DOCUMENTS_DIR", "documents")):
        ENV[var] = os.path.join(WORK, sub)
        os.makedirs(ENV[var])
    os.makedirs(os.path.join(ENV["XDG_CONFIG_HOME"], "Corvel-9"))
    with open(os.path.join(ENV["XDG_CONFIG_HOME"], "Corvel-9", "default-midi-map.cvm"), "w") as f:
        f.write('{"kind":"midi-map","assignments":[{"paramIdx":29,"cc":74},{"action":"patchNext","cc":20}]}')
    unittest.main(argv=sys.argv[:1], verbosity=2)
