#!/usr/bin/env bash
# vesk and vesk_release start without a display and keep running; SIGTERM
# and SIGINT end them as the menu's quit line does: the game's shutdown runs
# (its last console line) and the exit code is 0.
# Usage: headless_program.sh PROGRAM DEMO_FOLDER
set -u
# Job control, so that a background job keeps the default action of SIGINT.
set -m
program="$1" demo="$2"
name="$(basename "$program")"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# Whatever the game writes goes to a user folder of this run's own.
user="$(mktemp -d)"
export VESK_USER_DIR="$user"
cd "$demo" || exit 1
console="$(mktemp)"
trap 'rm -rf "$user" "$console"' EXIT
for signal in TERM INT; do
  : >"$console"
  "$program" >"$console" 2>&1 &
  pid=$!
  # Running once the game's start-up has written its memory line; a loaded
  # machine (a sanitizer build) may take many seconds.
  for _ in $(seq 1 600); do
    grep -q '^allocated memory size: ' "$console" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    status=$?
    echo "FAILED: $name ended by itself with $status"
    sed 's/^/  | /' "$console"
    exit 1
  fi
  grep -q '^allocated memory size: ' "$console" || { kill -9 "$pid"; echo "FAILED: $name did not start its game"; exit 1; }
  kill -s "$signal" "$pid"
  for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid"
    echo "FAILED: SIG$signal did not end $name"
    exit 1
  fi
  wait "$pid"
  status=$?
  echo "$name ended by SIG$signal with status $status"
  [ "$status" -eq 0 ] || { echo "FAILED: expected status 0"; sed 's/^/  | /' "$console"; exit 1; }
  grep -q '^system removed, still allocated memory size: 0' "$console" ||
    { echo "FAILED: no shutdown line after SIG$signal"; sed 's/^/  | /' "$console"; exit 1; }
done
exit 0
