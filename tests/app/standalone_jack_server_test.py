#!/usr/bin/python3
"""The instrument's standalone program on a JACK1 server of this test's own (dummy backend, 48 kHz),
worked from outside as a user does: a GTK module in the program (CV9_PREFS_DRIVER_MODULE) reports
and closes its message boxes and presses Preferences > Apply; a JACK client of this test is the
keyboard ("cv9-keys:keys", the stored MIDI input) and records the program's output.

Cases:
- server-restart: the server goes away under the running program: the loss is logged, its MIDI
  ports and the MKS-80 connection's are closed (logged) and "Please check the audio settings" is
  shown; a new server starts, the keyboard comes back, Apply: the stored input is ticked again, the
  MKS-80 connection's ports are made afresh (logged) and a note from the keyboard sounds.
- start-before-server: the program starts without a server ("Please check the audio settings"); a
  server starts, Apply: the keyboard is listed and ticked, the MKS-80 connection has ports (logged),
  and a note sounds.
After Apply the dialog shows the device, rate and buffer size in use in both cases.
- apply-cancel: the keyboard, not stored, is ticked, Apply, Cancel: "settings.ini" keeps it;
  Preferences opened again shows it ticked, and a note from it sounds.

Every wait has a deadline and ends as soon as its condition holds; a failure says what was awaited.

Usage: standalone_jack_server_test.py BUILD_APP_DIR SERVER_NAME FIXTURE_SCRIPT STATE_DIR [CASE]...
(DISPLAY set by the runner)
"""
import math
import os
import subprocess
import sys

from standalone_jack_test import RATE, Rig, running_ports
from standalone_support import JACK_EXIT_S, Sandbox, check, fail, stop, wait_until

DEADLINE_S = 60
KEYS = "cv9-keys"
OUTS = ["Corvel-9:outport 0", "Corvel-9:outport 1"]
NO_AUDIO = "Please check the audio settings"


class Server:
    """The test's own server, started and stopped by the JACK tests' fixture script."""

    def __init__(self, name, script, state):
        self.name, self.script, self.state = name, script, state

    def run(self, action):
        done = subprocess.run(["bash", self.script, action, self.name, self.state], capture_output=True, text=True)
        if done.returncode != 0:
            fail("the JACK server '%s' did not %s: %s" % (self.name, action, done.stdout + done.stderr))

    def start(self):
        self.run("start")

    def stop(self):
        self.run("stop")


class Dialogs:
    """The GTK module's commands: one at a time, each answered by lines ending in '<n> done'."""

    def __init__(self, box):
        self.commands = box.path("driver-commands")
        self.report = box.path("driver-report")
        self.number = 0
        self.box = box

    def env(self):
        return dict(GTK_MODULES=os.environ["CV9_PREFS_DRIVER_MODULE"], CV9_PREFS_DRIVER_COMMANDS=self.commands,
                    CV9_PREFS_DRIVER_REPORT=self.report)

    def lines(self):
        try:
            with open(self.report, encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def run(self, command):
        self.number += 1
        prefix = "%d " % self.number
        with open(self.commands + ".tmp", "w") as f:
            f.write(prefix + command + "\n")
        os.replace(self.commands + ".tmp", self.commands)
        done = wait_until(lambda: prefix + "done" in self.lines(), DEADLINE_S)
        check(done, "the program did not carry out '%s' within %d s" % (command, DEADLINE_S), self.box)
        return [line[len(prefix):] for line in self.lines() if line.startswith(prefix) and line != prefix + "done"]

    def wait_message(self, text):
        """Closes the message boxes shown until one says `text`."""
        seen = []
        found = wait_until(lambda: seen.extend(self.run("messages")) or "message " + text in seen, DEADLINE_S)
        check(found, "no message box said '%s' (seen: %s)" % (text, seen), self.box)

    def apply(self):
        """Preferences > Apply, then OK; what the dialog showed after Apply."""
        shown = self.run("apply")
        self.run("ok")
        print("after Apply: " + "; ".join(shown))
        return shown


def settings_path(box):
    return box.path("state", "Corvel-9", "settings.ini")


def start_program(app_dir, box, dialogs, server, midi_in=KEYS + ":keys"):
    os.makedirs(os.path.dirname(settings_path(box)))
    with open(settings_path(box), "w") as f:
        f.write("[audio]\ndriver=0\n[midi]\nindev=%s\n" % midi_in)
    env = dict(box.env, CV9_MIDI_API="jack", JACK_DEFAULT_SERVER=server.name, **dialogs.env())
    return subprocess.Popen([os.path.join(app_dir, "Corvel9")], env=env)


def note_sounds(rig, proc, box):
    """The program's stream runs and has our keyboard: a note of one second sounds on its output."""
    started = wait_until(lambda: running_ports(rig.client, OUTS) or proc.poll() is not None, DEADLINE_S)
    check(started and proc.poll() is None, "the program's stream did not run on the new server", box)
    keyboard = wait_until(lambda: rig.client.get_all_connections(rig.midi), DEADLINE_S)
    check(keyboard, "the program did not open the keyboard '%s:keys' again" % KEYS, box)
    rig.client.connect(OUTS[0], rig.capture_in[0])
    rig.record(1, notes=[(0, (0x90, 60, 100)), (RATE // 2, (0x80, 60, 0))])
    left = rig.captured[0]
    check(all(math.isfinite(x) for x in left), "the output is not finite", box)
    peak = max(abs(x) for x in left[:RATE // 2])
    print("peak %.3f while the note sounds" % peak)
    check(peak > 0.01, "silent while the note sounds (peak %.5f)" % peak, box)


def run_case(app_dir, server, server_at_start):
    """server_at_start: the server runs when the program starts and goes away under it; otherwise
    the program starts without one. Either way a server then starts and Apply is pressed."""
    box = Sandbox()
    dialogs = Dialogs(box)
    if server_at_start:
        server.start()
    else:
        server.stop()
    rig = Rig(KEYS) if server_at_start else None
    proc = start_program(app_dir, box, dialogs, server)
    try:
        if server_at_start:
            started = wait_until(lambda: running_ports(rig.client, OUTS) and rig.client.get_all_connections(rig.midi),
                                 DEADLINE_S)
            check(started, "the program's stream and keyboard did not start", box)
            rig.close()
            rig = None
            server.stop()
            for line in ("Audio: the JACK stream to", "MIDI: the ports of the JACK server that went away are closed",
                         "MidiPortIo: the ports of the JACK server that went away are closed"):
                check(box.wait_log(line, DEADLINE_S), "not logged after the server went away: " + line, box)
        dialogs.wait_message(NO_AUDIO)

        server.start()
        rig = Rig(KEYS)
        shown = dialogs.apply()
        expected = ["input 1 %s:keys" % KEYS, "combo Audio Device Settings/Output Device=system",
                    "combo Audio Device Settings/Sampling Rate=%d" % RATE,
                    # The server's period, whatever size the program asked for.
                    "combo Audio Device Settings/Buffer Size=%d" % rig.client.blocksize]
        check(all(line in shown for line in expected),
              "Preferences does not show the keyboard ticked and the device, rate and buffer size in use: %s" % shown,
              box)
        check("MidiPortIo: port objects made afresh (jack)" in box.log(),
              "the MKS-80 connection's ports were not made afresh on the new server", box)
        note_sounds(rig, proc, box)
        stop(proc, "Corvel9", box, JACK_EXIT_S)
    finally:
        if proc.poll() is None:
            proc.kill()
        if rig:
            rig.close()
        server.stop()


def run_apply_cancel(app_dir, server):
    box = Sandbox()
    dialogs = Dialogs(box)
    server.start()
    rig = Rig(KEYS)
    keys = KEYS + ":keys"
    proc = start_program(app_dir, box, dialogs, server, midi_in="off")
    try:
        check(wait_until(lambda: running_ports(rig.client, OUTS), DEADLINE_S), "the program's stream did not start", box)
        dialogs.run("tick " + keys)
        check("input 1 " + keys in dialogs.run("apply"), "the ticked keyboard is not shown ticked after Apply", box)
        dialogs.run("cancel")
        with open(settings_path(box)) as f:
            check("indev=%s\n" % keys in f.read(), "Cancel after Apply took the keyboard out of settings.ini", box)
        shown = dialogs.run("open")
        dialogs.run("ok")
        print("opened again: " + "; ".join(shown))
        check("input 1 " + keys in shown, "opened again, Preferences does not show the applied keyboard ticked", box)
        note_sounds(rig, proc, box)
        stop(proc, "Corvel9", box, JACK_EXIT_S)
    finally:
        if proc.poll() is None:
            proc.kill()
        rig.close()
        server.stop()


CASES = {"server-restart": lambda app, server: run_case(app, server, True),
         "start-before-server": lambda app, server: run_case(app, server, False),
         "apply-cancel": run_apply_cancel}


def main():
    if len(sys.argv) < 5 or any(c not in CASES for c in sys.argv[5:]):
        print(__doc__)
        return 2
    app_dir, name, script, state = sys.argv[1:5]
    # This test's clients and the program's reach this server only.
    os.environ["JACK_DEFAULT_SERVER"] = name
    server = Server(name, script, state)
    for case in sys.argv[5:] or list(CASES):
        print("case " + case)
        CASES[case](app_dir, server)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
