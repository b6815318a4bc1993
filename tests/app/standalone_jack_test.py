#!/usr/bin/python3
"""The standalone programs' real audio path on a private JACK1 server (dummy backend, 48 kHz).

For each edition the program runs in a sandboxed home with driver JACK and the MIDI input "all
inputs (merged)". A JACK client of this test offers a MIDI output before the program starts (so the
program opens it) and captures "<client>:outport 0/1":
- the instrument plays a chord of three notes for one second: the capture is finite and sounds
  during the notes; then a keyboard of its own (another client) leaves and comes back under the
  same names, as a USB keyboard plugged back in: the program connects it again by itself (no
  Preferences > Apply) and its chord sounds;
- the effect-only edition gets a 440 Hz sine on "inport 0/1": its output carries the sine.
Each program then ends on SIGTERM with exit code 0 (within JACK_EXIT_S, see standalone_support.py).

Nothing here waits for a time that assumes the machine's speed: the test waits (with a deadline) for
the program's stream to run, which shows as RtAudio's connections of its ports to the "system"
device, and measures the capture by the server's frame count, which load does not change.

Usage: standalone_jack_test.py BUILD_APP_DIR   (JACK_DEFAULT_SERVER and DISPLAY set by the runner)
"""
import array
import math
import os
import subprocess
import sys
import threading

import jack

from standalone_support import JACK_EXIT_S, Sandbox, check, fail, stop, wait_until

RATE = 48000
DEADLINE_S = 60


def wait_for(what, condition, seconds=DEADLINE_S):
    if not wait_until(condition, seconds):
        fail("timed out waiting for " + what)


class Rig:
    """One JACK client: a MIDI output, a stereo sine output and a stereo capture."""

    def __init__(self, name):
        self.client = jack.Client(name, no_start_server=True)
        if self.client.samplerate != RATE:
            fail("the server runs at %d Hz" % self.client.samplerate)
        self.midi = self.client.midi_outports.register("keys")
        self.sine_out = [self.client.outports.register("sine_%d" % i) for i in range(2)]
        self.capture_in = [self.client.inports.register("in_%d" % i) for i in range(2)]
        # One second of the sine: 440 whole periods, so that it repeats seamlessly.
        self.sine_table = array.array("f", (0.5 * math.sin(2 * math.pi * 440 * i / RATE) for i in range(RATE)))
        self.silence = bytes(4 * self.client.blocksize)
        self.sine_pos = 0
        self.lock = threading.Lock()
        self.recording = False
        self.frame = 0
        self.notes = []
        self.sine = False
        self.captured = [array.array("f"), array.array("f")]
        self.client.set_process_callback(self.process)
        self.client.activate()

    def process(self, nframes):
        self.midi.clear_buffer()
        block = self.silence[:4 * nframes]
        if self.sine:
            start = self.sine_pos
            block = self.sine_table[start:start + nframes]
            if len(block) < nframes:
                block += self.sine_table[:nframes - len(block)]
            self.sine_pos = (start + nframes) % RATE
            block = block.tobytes()
        for port in self.sine_out:
            port.get_buffer()[:] = block
        if not self.recording:
            return
        start = self.frame
        for when, message in self.notes:
            if start <= when < start + nframes:
                self.midi.write_midi_event(when - start, message)
        for i, port in enumerate(self.capture_in):
            self.captured[i].frombytes(bytes(port.get_buffer()))
        self.frame += nframes

    def record(self, seconds, notes=(), sine=False):
        with self.lock:
            self.notes = list(notes)
            self.sine = sine
            self.frame = 0
            self.recording = True
        wait_for("the capture", lambda: self.frame >= seconds * RATE)
        self.recording = False

    def close(self):
        self.client.deactivate()
        self.client.close()


class Keys:
    """A keyboard: a JACK client with one MIDI output that plays what it is given at its next cycle."""

    def __init__(self, name):
        self.client = jack.Client(name, no_start_server=True)
        self.out = self.client.midi_outports.register("out")
        self.name = self.out.name
        self.pending = []
        self.client.set_process_callback(self.process)
        self.client.activate()

    def process(self, nframes):
        self.out.clear_buffer()
        events, self.pending = self.pending, []
        for message in events:
            self.out.write_midi_event(0, message)

    def play(self, messages):
        self.pending = self.pending + list(messages)

    def close(self):
        self.client.deactivate()
        self.client.close()


def running_ports(client, names):
    """True when every named port exists and is connected: RtAudio connects the stream's ports to
    the device once the stream runs (a port can exist before its client is active, and an inactive
    client's ports refuse connections)."""
    existing = {p.name for p in client.get_ports()}
    return all(name in existing and client.get_all_connections(name) for name in names)


def run_edition(app_dir, program, client_name, fx):
    box = Sandbox()
    env = dict(box.env, CV9_MIDI_API="jack")
    settings = box.path("state", client_name)
    os.makedirs(settings)
    with open(os.path.join(settings, "settings.ini"), "w") as f:
        f.write("[audio]\ndriver=0\n[midi]\nindev=all inputs (merged)\n")
    rig = Rig("cv9-test-" + program)
    keys = None if fx else Keys("cv9-test-keys")
    proc = subprocess.Popen([os.path.join(app_dir, program)], env=env)
    try:
        outs = [client_name + ":outport 0", client_name + ":outport 1"]
        ins = [client_name + ":inport 0", client_name + ":inport 1"] if fx else []
        started = wait_until(lambda: running_ports(rig.client, outs + ins) or proc.poll() is not None, DEADLINE_S)
        check(started, "%s's stream did not start: ports %s not running" % (program, outs + ins), box)
        check(proc.poll() is None, "%s ended at start with %s" % (program, proc.returncode), box)
        rig.client.connect(outs[0], rig.capture_in[0])
        rig.client.connect(outs[1], rig.capture_in[1])
        if fx:
            rig.client.connect(rig.sine_out[0], ins[0])
            rig.client.connect(rig.sine_out[1], ins[1])
            rig.record(2, sine=True)
        else:
            opened = wait_until(lambda: rig.client.get_all_connections(rig.midi), DEADLINE_S)
            check(opened, program + " did not open our MIDI output", box)
            chord = [(0, (0x90, n, 100)) for n in (60, 64, 67)] + [(RATE, (0x80, n, 0)) for n in (60, 64, 67)]
            rig.record(2, notes=chord)

            # The keyboard leaves and comes back: connected again by the program's own check.
            keys.close()
            keys = Keys("cv9-test-keys")
            back = wait_until(lambda: rig.client.get_all_connections(keys.name), DEADLINE_S)
            check(back, program + " did not connect the keyboard that came back", box)
            # The connection can show before the program listens on it (a slow build): a few tries.
            again = 0.0
            for _ in range(5):
                before = len(rig.captured[0])
                keys.play([(0x90, n, 100) for n in (60, 64, 67)])
                rig.record(1)
                keys.play([(0x80, n, 0) for n in (60, 64, 67)])
                again = max(abs(x) for x in rig.captured[0][before:])
                if again > 0.01:
                    break
            print("%s: peak %.3f from the keyboard that came back" % (program, again))
            check(again > 0.01, "%s: silent from the keyboard that came back (peak %.5f)" % (program, again), box)

        stop(proc, program, box, JACK_EXIT_S)
    finally:
        if proc.poll() is None:
            proc.kill()
        rig.close()
        if keys:
            keys.close()

    for ch, samples in enumerate(rig.captured):
        if len(samples) < 2 * RATE:
            fail("%s: %d samples captured on channel %d" % (program, len(samples), ch))
        if not all(math.isfinite(x) for x in samples):
            fail("%s: channel %d is not finite" % (program, ch))
    left = rig.captured[0]
    if fx:
        # The last second, long after the sine reached the program: its level, and its frequency
        # from the zero crossings (440 Hz within 2 %).
        tail = left[RATE:2 * RATE]
        peak = max(abs(x) for x in tail)
        crossings = sum(1 for a, b in zip(tail, tail[1:]) if a < 0 <= b)
        print("%s: output peak %.3f, %d rising zero crossings in 1 s" % (program, peak, crossings))
        check(peak >= 0.01 and abs(crossings - 440) <= 9,
              "%s: the output does not carry the 440 Hz input (peak %.4f, %d crossings)" % (program, peak, crossings), box)
    else:
        during = max(abs(x) for x in left[:RATE])
        print("%s: peak %.3f while the chord sounds" % (program, during))
        check(during > 0.01, "%s: silent while the chord sounds (peak %.5f)" % (program, during), box)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    app_dir = sys.argv[1]
    run_edition(app_dir, "Corvel9", "Corvel-9", fx=False)
    run_edition(app_dir, "Corvel9FX", "Corvel-9-FX", fx=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
