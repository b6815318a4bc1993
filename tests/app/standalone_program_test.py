#!/usr/bin/python3
"""The standalone programs as a user starts them, under a private X server, each run in a sandboxed
home: the screenshot option (size, opacity, the page's colours, the plug-in's values on the page;
exit codes 0 and 3), the page's state pushed once at its load at every start, a start without a
display (exit 1), the single-instance rule with real processes (a second start, the other
edition beside it, a restart after kill -9), options that are ignored, SIGTERM, the quit signals at
every moment of the start, and the editor's clipboard, file dialog and links reached from the page.

Usage: standalone_program_test.py BUILD_APP_DIR [CASE]...   (DISPLAY set by the runner)
Cases: screenshot-instrument, screenshot-fx, first-push, exit-codes, single-instance, quit-signals,
editor-platform
(all when none is named; editor-platform needs CV9_PAGE_DRIVER_MODULE, the page driver's GTK module).
"""
import json
import os
import re
import signal
import struct
import subprocess
import sys
import time
import zlib

from standalone_support import Sandbox, check, stop, wait_until

PAGE_COLOURS = {(0x60, 0x6F, 0x77), (0x25, 0x25, 0x25)}


def sandbox():
    """No MIDI system and no JACK server here: the devices fail as on a machine without them."""
    box = Sandbox()
    box.env.pop("JACK_DEFAULT_SERVER", None)
    box.env["CV9_MIDI_API"] = "jack"
    return box


def read_png(path):
    """(width, height, rows of RGBA tuples) of an 8-bit RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", path + " is not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour = header[:4]
    check(depth == 8 and colour == 6, "%s is not 8-bit RGBA (depth %d, colour type %d)" % (path, depth, colour))
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, rows


# What the program logs when the page had not shown its editor by its capture's deadline, or showed
# a picture of one colour twice: it then writes nothing and ends with 3.
PAGE_LATE = "Screenshot: the page had not shown its editor"

# How many programs take their screenshot at once: each loads the display server and the machine
# for the others, as a busy desktop does.
TOGETHER = 3


def check_screenshot(app_dir, program, size, min_readouts):
    """Runs several screenshots at once on the one display server. Every run writes a picture of the
    editor, or writes nothing and ends with 3 saying the page had not shown its editor (a machine
    under heavy load can start the web process too late for the deadline); never a picture of one
    colour with 0. At least one run in three rounds shows the editor."""
    for attempt in range(3):
        runs = []
        for _ in range(TOGETHER):
            box = sandbox()
            # GTK takes the process locale from the environment; the program's numbers stay C-locale.
            box.env["LC_ALL"] = "de_DE.UTF-8"
            out = box.path("shots folder", "shot one.png")
            os.makedirs(os.path.dirname(out))
            proc = subprocess.Popen([os.path.join(app_dir, program), "--screenshot", out], env=box.env)
            runs.append((box, out, proc, time.monotonic()))
        shown = 0
        for box, out, proc, start in runs:
            code = proc.wait(timeout=90)
            shown += check_screenshot_run(program, box, out, code, time.monotonic() - start, size, min_readouts)
        if shown > 0:
            return
        print("%s: no run showed the editor (a loaded machine); once more" % program)
    check(False, "%s: the page was late in every run of three rounds" % program)


def editor_problem(width, height, rows):
    """Why the picture does not hold the editor page, or None: the page's background and its panels
    each cover a good part, and no colour covers nearly all (a splash or a blank view is one colour)."""
    counts = {}
    opaque = True
    for line in rows:
        for x in range(0, len(line), 4):
            opaque = opaque and line[x + 3] == 255
            colour = bytes(line[x:x + 3])
            counts[colour] = counts.get(colour, 0) + 1
    if not opaque:
        return "the PNG is not opaque everywhere"
    total = width * height
    top, most = max((n, c) for c, n in counts.items())
    if top >= 0.9 * total:
        return "one colour (#%s) covers %.0f %% of the picture" % (most.hex(), 100 * top / total)
    page = sum(counts.get(bytes(c), 0) for c in PAGE_COLOURS) / total
    if page <= 0.3:
        return "the page's colours cover only %.0f %% (an empty window?)" % (100 * page)
    if len(counts) < 50:
        return "only %d colours: no text or control drawn" % len(counts)
    return None


def check_screenshot_run(program, box, out, code, took, size, min_readouts):
    """Checks one run; whether it showed the editor (False: it said the page was late, with 3)."""
    log = box.log()
    if code == 3 and PAGE_LATE in log:
        check(not os.path.exists(out), "%s: a run that ended with 3 wrote a picture" % program, box)
        print("%s: the page was late after %.0f s (a loaded machine)" % (program, took))
        return False
    check(code == 0, "%s --screenshot ended with %d" % (program, code), box)
    check(took < 60, "%s --screenshot took %.0f s" % (program, took))
    width, height, rows = read_png(out)
    check((width, height) == size, "%s: the PNG is %dx%d, not %dx%d" % (program, width, height, *size))
    problem = editor_problem(width, height, rows)
    check(problem is None, "%s: the picture does not hold the editor: %s" % (program, problem), box)
    print("%s: %dx%d in %.1f s" % (program, width, height, took))
    shown = re.search(r"Screenshot: the page shows its values \((\d+) readouts\)", log)
    check(shown is not None and int(shown.group(1)) >= min_readouts,
          "%s: the picture's page showed no values of the plug-in (%s)" % (program, shown and shown.group(0)), box)
    check("InitMidi: OK" not in log and "InitMidi: RtMidiIn" not in log, program + ": --screenshot opened MIDI")
    check("(DPI 1.00)" in log and "(DPI 1,00)" not in log, program + ": the log's fractions are not C-locale", box)
    return True


def check_first_push(app_dir, starts=6):
    """The page gets the plug-in's state once, at its load, at every start: WebKit may report the load
    before the page's script has defined its receivers, and a push then would be lost until the page
    asks again ("RequestInit") a second and a half later."""
    for start in range(starts):
        box = sandbox()
        proc = subprocess.run([os.path.join(app_dir, "Corvel9"), "--screenshot", box.path("shot.png")],
                              env=box.env, timeout=90)
        check(proc.returncode == 0, "start %d: Corvel9 --screenshot ended with %d" % (start, proc.returncode), box)
        log = box.log()
        pushes = log.count("OnWebContentLoaded")
        check(pushes == 1 and "RequestInit" not in log and "Can't find variable" not in log,
              "start %d: %d pushes at load, the page asked again: %s" % (start, pushes, "RequestInit" in log), box)
        check("a script failed in the page" not in log, "start %d: a script of the program threw in the page" % start,
              box)
    print("first push: %d starts, each page took its state at its load" % starts)


def check_failed_screenshot_and_no_display(app_dir):
    box = sandbox()
    proc = subprocess.run([os.path.join(app_dir, "Corvel9"), "--screenshot", box.path("missing", "x.png")],
                          env=box.env, timeout=90)
    check(proc.returncode == 3, "a PNG that cannot be written gives %d, not 3" % proc.returncode)
    check("Screenshot: FAILED to write" in box.log(), "the failed write is not logged")

    env = dict(box.env)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    proc = subprocess.run([os.path.join(app_dir, "Corvel9")], env=env, timeout=30, capture_output=True, text=True)
    check(proc.returncode == 1, "without a display the exit code is %d, not 1" % proc.returncode)
    check("Corvel-9 needs a display; on a machine without one run it under xvfb-run" in proc.stderr,
          "without a display: " + proc.stderr)


# Logged by the editor's first step on the main loop: from then on the program answers signals.
RUNNING = "LoadIndexHtml"


def check_single_instance(app_dir):
    box = sandbox()
    corvel9 = os.path.join(app_dir, "Corvel9")
    # A trailing "--screenshot" and unknown words change nothing: the devices are looked for.
    first = subprocess.Popen([corvel9, "--verbose", "--screenshot"], env=box.env)
    check(box.wait_log(RUNNING), "the first start did not get through its start-up", box)
    check("InitMidi: RtMidiIn creation FAILED" in box.log(), "the devices were not looked for")
    time.sleep(1)

    start = time.monotonic()
    second = subprocess.run([corvel9], env=box.env, timeout=30)
    check(second.returncode == 0 and time.monotonic() - start < 5, "a second start did not end at once with 0")
    check(box.wait_log("SingleInstance: brought to front by a second start", 10), "the first was not presented", box)
    check(first.poll() is None, "the first start ended")

    fx = subprocess.Popen([os.path.join(app_dir, "Corvel9FX"), "--no-io"], env=box.env)
    check(box.wait_log("ctor: Corvel-9 FX") and box.wait_log("module " + os.path.join(app_dir, "Corvel9FX")),
          "Corvel9FX did not start beside Corvel9", box)
    check(fx.poll() is None, "Corvel9FX ended beside Corvel9 with %s" % fx.returncode)
    stop(fx, "Corvel9FX")

    # Both starts beside the first joined its log instead of moving it aside.
    check(not os.path.exists(box.path("tmp", "corvel9-prev.log")), "a start beside the first rotated its log away")
    first.kill()
    first.wait()
    os.remove(box.path("tmp", "corvel9.log"))
    again = subprocess.Popen([corvel9, "--no-io"], env=box.env)
    # A start that ends (no display, a lock still held) fails at once, not after the whole wait.
    wait_until(lambda: RUNNING in box.log() or again.poll() is not None)
    check(RUNNING in box.log(), "no new start after kill -9 (exit code %s)" % again.poll(), box)
    check(again.poll() is None, "the new start ended with %s" % again.returncode)
    stop(again, "Corvel9")


def check_quit_signals(app_dir):
    """SIGTERM, SIGINT and SIGHUP end the program with 0 at any moment of its start, also while its
    libraries still load (which takes longer the busier the machine is) and before its window."""
    corvel9 = os.path.join(app_dir, "Corvel9")
    for delay, sig in ((0.1, signal.SIGTERM), (0.2, signal.SIGINT), (0.4, signal.SIGHUP), (0.7, signal.SIGTERM)):
        box = sandbox()
        proc = subprocess.Popen([corvel9, "--no-io"], env=box.env)
        time.sleep(delay)
        proc.send_signal(sig)
        try:
            code = proc.wait(60)
        except subprocess.TimeoutExpired:
            proc.kill()
            check(False, "%s %.2f s after the start: the program did not end" % (sig.name, delay), box)
        check(code == 0, "%s %.2f s after the start: exit %d" % (sig.name, delay, code), box)
    print("quit signals: every start ended with 0")


# What the page driver (tests/app/PageDriverModule.cpp) copies and opens.
DRIVER_TEXT = "Corvel-9 clipboard \u00fc \u266a"
DRIVER_LINK = "https://example.org/corvel-9?a=1&b=two words"
# A MIDI map with two parameters and one action.
MIDI_MAP = {"assignments": [{"cc": 74, "paramIdx": 29}, {"cc": 71, "paramIdx": 78},
                            {"action": "patchNext", "cc": 20}],
            "format": "com.corvel9.midi-map", "kind": "midi-map", "version": 1}


def check_editor_platform(app_dir):
    """The page's copy reaches the X clipboard and its paste reads it back, its open-file operation
    shows a modal GTK dialog owned by the main window whose answer goes back to the page, and its
    link goes to the desktop's handler as one argument. The page's messages come from inside the
    page (a GTK module loaded into the unchanged program); everything after them is the program's."""
    box = sandbox()
    recorder = box.path("bin", "recorder.sh")
    args = box.path("link-args")
    os.makedirs(os.path.dirname(recorder))
    with open(recorder, "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\0' \"$@\" > '%s.tmp'\nmv '%s.tmp' '%s'\n" % (args, args, args))
    os.chmod(recorder, 0o700)
    os.makedirs(box.path("data", "applications"))
    with open(box.path("data", "applications", "cv9-test-browser.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Recorder\nExec=%s %%u\n"
                "MimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n" % recorder)
    with open(box.path("config", "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\nx-scheme-handler/http=cv9-test-browser.desktop\n"
                "x-scheme-handler/https=cv9-test-browser.desktop\n")
    map_path = box.path("maps folder", "Live Keys.cvm")
    os.makedirs(os.path.dirname(map_path))
    with open(map_path, "w") as f:
        json.dump(MIDI_MAP, f)
    report = box.path("driver-report")
    box.env.update(XDG_DATA_HOME=box.path("data"), XDG_DATA_DIRS="/usr/share", XDG_CONFIG_DIRS=box.path("none"),
                   GTK_MODULES=os.environ["CV9_PAGE_DRIVER_MODULE"], CV9_PAGE_DRIVER_REPORT=report,
                   CV9_PAGE_DRIVER_MAP=map_path)

    def lines():
        try:
            with open(report, encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    proc = subprocess.Popen([os.path.join(app_dir, "Corvel9"), "--no-io"], env=box.env)
    try:
        check(wait_until(lambda: "done" in lines() or any(l.startswith("stuck") for l in lines()), 180),
              "the page driver did not finish: %s" % lines(), box)
        check("done" in lines(), "the page driver got stuck: %s" % lines(), box)
        got = lines()
        print("\n".join("driver: " + l for l in got))
        clip = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True, timeout=10)
        check(clip.stdout.decode("utf-8") == DRIVER_TEXT, "the X clipboard holds %r" % clip.stdout)
        check("clipboard read " + DRIVER_TEXT in got, "the page's paste did not get the clipboard's text")
        dialogs = [l for l in got if l.startswith("dialog '")]
        check(len(dialogs) == 1 and dialogs[0].endswith(" owner main modal open"),
              "the open-file dialog: %s" % dialogs)
        replies = [json.loads(l[len("dialog reply "):]) for l in got if l.startswith("dialog reply ")]
        check(replies == [{"op": "load", "status": "ok", "filePath": map_path}],
              "the page's answer to the load: %s" % replies)
        check(wait_until(lambda: os.path.exists(args), 30), "the link handler was not started", box)
        with open(args, "rb") as f:
            check(f.read().split(b"\0")[:-1] == [DRIVER_LINK.encode()], "the link handler got other arguments")
    finally:
        if proc.poll() is None:
            stop(proc, "Corvel9", box)
    check(proc.returncode == 0, "Corvel9 ended with %s" % proc.returncode)


CASES = {
    "screenshot-instrument": lambda app: check_screenshot(app, "Corvel9", (1180, 760), 20),
    "screenshot-fx": lambda app: check_screenshot(app, "Corvel9FX", (900, 200), 1),
    "first-push": check_first_push,
    "exit-codes": check_failed_screenshot_and_no_display,
    "single-instance": check_single_instance,
    "quit-signals": check_quit_signals,
    "editor-platform": check_editor_platform,
}


def main():
    if len(sys.argv) < 2 or any(c not in CASES for c in sys.argv[2:]):
        print(__doc__)
        return 2
    for case in sys.argv[2:] or CASES:
        CASES[case](sys.argv[1])
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
