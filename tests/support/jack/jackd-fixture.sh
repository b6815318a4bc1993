#!/usr/bin/env bash
# Starts or stops the private JACK1 server of one test run (the ctest fixture cv9_jackd):
#   jackd-fixture.sh start NAME STATE_DIR   starts `jackd -n NAME` on the dummy backend and waits for it
#   jackd-fixture.sh stop NAME STATE_DIR    stops that server by its process id
# The server's process id and output are kept in STATE_DIR. A server left over from an interrupted
# run of the same build is stopped before a new one starts.
set -euo pipefail
action="${1:?start or stop}"
name="${2:?server name}"
state="${3:?state folder}"
pidfile="$state/jackd-$name.pid"
logfile="$state/jackd-$name.log"
# JACK1 keeps its folders here; a named server crashes when a client leaves unless "default" exists.
shmdir="/dev/shm/jack-$(id -u)"
# A client that has not finished its cycle within this many milliseconds is thrown out of the server
# (JACK1's default is 500). On a loaded test machine every thread can stall for hundreds of
# milliseconds at a time (whole scheduler periods of a CPU quota): a test server waits for them.
client_timeout_ms=10000
# How long the server may take to come up: the wait ends as soon as it is up, so this only bounds a
# server that never comes (a loaded machine can take seconds to start one).
start_ceiling_s=60

# Whether process $1 still runs (a zombie no longer does).
running() {
  [ -r "/proc/$1/status" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status" 2>/dev/null
}

# Waits up to $2 tenths of a second for process $1 to end; fails if it still runs.
wait_gone() {
  for _ in $(seq "$2"); do
    running "$1" || return 0
    sleep 0.1
  done
  ! running "$1"
}

stop_server() {
  [ -f "$pidfile" ] || return 0
  local pid
  pid="$(cat "$pidfile")"
  rm -f "$pidfile"
  # Only a jackd of this name is ours to stop: the id may have been reused since.
  if [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "-n $name "; then
    kill -TERM "$pid" 2>/dev/null || return 0
    # On SIGTERM the server waits for its clients to leave, each for up to the client timeout (a
    # slow program, an instrumented build, takes seconds); a server killed before it has gone
    # stays registered under its name until it has, and a new server of that name refuses to start
    # ("server already active").
    wait_gone "$pid" $((client_timeout_ms / 100 + 20)) && return 0
    kill -KILL "$pid" 2>/dev/null || true
    wait_gone "$pid" 50 || true
  fi
}

case "$action" in
start)
  command -v jackd >/dev/null || { echo "jackd-fixture: jackd (JACK1) is not installed" >&2; exit 1; }
  mkdir -p "$state"
  stop_server
  install -d -m 700 "$shmdir/default"
  rm -rf "${shmdir:?}/$name"
  launch() {
    jackd -n "$name" --no-realtime -t "$client_timeout_ms" -d dummy -r 48000 -p 256 >"$logfile" 2>&1 </dev/null &
    echo $! >"$pidfile"
  }
  launch
  # Ready once the server's socket exists and it has its (dummy) driver, while its process still runs.
  # A server of this name still on its way out (stopped by another process of the test) keeps the
  # name for a moment: the start is tried again while it does, within the same ceiling.
  for _ in $(seq $((start_ceiling_s * 20))); do
    if ! running "$(cat "$pidfile")"; then
      if grep -q "server already active" "$logfile"; then
        sleep 0.2
        launch
        continue
      fi
      echo "jackd-fixture: jackd -n $name exited at start:" >&2
      cat "$logfile" >&2
      exit 1
    fi
    if [ -S "$shmdir/$name/jack_0" ] && grep -q "^creating dummy driver" "$logfile"; then
      echo "jackd-fixture: JACK server '$name' running (pid $(cat "$pidfile"))"
      exit 0
    fi
    sleep 0.05
  done
  echo "jackd-fixture: JACK server '$name' did not come up within $start_ceiling_s s" >&2
  cat "$logfile" >&2
  stop_server
  exit 1
  ;;
stop)
  stop_server
  echo "jackd-fixture: JACK server '$name' stopped"
  ;;
*)
  echo "jackd-fixture: unknown action '$action'" >&2
  exit 2
  ;;
esac
