"""What the standalone programs' tests share: a sandboxed home per run, the program's log, waiting
with a deadline, and the end by SIGTERM."""
import atexit
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def check(condition, message, box=None):
    """Fails with the message (and the end of the sandbox's log, when given)."""
    if not condition:
        if box:
            print("\n".join(box.log().splitlines()[-40:]))
        fail(message)


def wait_until(condition, seconds=60):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


class Sandbox:
    """Settings, state, runtime, temporary and home folders of one run, under a fresh folder that
    goes when the test ends (a failing test prints the log's end first)."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="cv9-app-")
        atexit.register(shutil.rmtree, self.root, ignore_errors=True)
        self.env = dict(os.environ)
        for name in ("state", "config", "run", "tmp", "home"):
            os.makedirs(self.path(name), mode=0o700, exist_ok=True)
        self.env.update(XDG_STATE_HOME=self.path("state"), XDG_CONFIG_HOME=self.path("config"),
                        XDG_RUNTIME_DIR=self.path("run"), TEMP=self.path("tmp"), HOME=self.path("home"))

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def log(self):
        """Both logs: every start keeps the previous run's log once as corvel9-prev.log."""
        text = ""
        for name in ("corvel9-prev.log", "corvel9.log"):
            try:
                with open(self.path("tmp", name), encoding="utf-8", errors="replace") as f:
                    text += f.read()
            except FileNotFoundError:
                pass
        return text

    def wait_log(self, text, seconds=60):
        return wait_until(lambda: text in self.log(), seconds)


# On the JACK tests' servers a program's exit may wait once for the server's client time-out (10 s,
# tests/support/jack/jackd-fixture.sh): under load the server can lose the end of a cycle while the
# program's clients close ("subgraph starting at RtMidi Input Client timed out" in its log) and waits
# that long before it goes on.
JACK_EXIT_S = 20


def stop(proc, program, box=None, seconds=5):
    """SIGTERM: the program must end with 0 within `seconds` (5; JACK_EXIT_S on a JACK server)."""
    proc.send_signal(signal.SIGTERM)
    try:
        code = proc.wait(seconds)
    except subprocess.TimeoutExpired:
        proc.kill()
        check(False, "%s did not end within %d s of SIGTERM" % (program, seconds), box)
    check(code == 0, "%s ended with %d on SIGTERM" % (program, code), box)
