#!/usr/bin/env bash
# Runs a command against a private X server (Xvfb, 1920x1200, 24 bits), as `xvfb-run -a` does,
# but lets the server pick a free display number itself (-displayfd), so that tests started in
# parallel never race for one. The server is ended by its process id when the command ends; the
# command's exit code is returned. It never resets (-noreset): by default an X server resets when
# its last client leaves, and a program that connects during the reset (a restart right after a
# kill, while the killed program's web process is still leaving) fails to open the display.
set -uo pipefail
if [ "$#" -eq 0 ]; then
  echo "usage: run-with-display.sh COMMAND [ARG]..." >&2
  exit 2
fi
dir="$(mktemp -d)"
fifo="$dir/display"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>"$fifo" 2>"$dir/xvfb.log" &
xvfb=$!
display=""
read -r -t 30 display <"$fifo" || true
if [ -z "$display" ]; then
  echo "run-with-display: Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  kill "$xvfb" 2>/dev/null
  rm -rf "$dir"
  exit 1
fi
DISPLAY=":$display" "$@"
status=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
rm -rf "$dir"
exit "$status"
