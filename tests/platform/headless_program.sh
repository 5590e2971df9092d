#!/usr/bin/env bash
# vesk and vesk_release start without a display and keep running; SIGTERM
# and SIGINT end them (SDL does not turn the signals into quit events that
# the program would ignore).
# Usage: headless_program.sh PROGRAM DEMO_FOLDER
set -u
# Job control, so that a background job keeps the default action of SIGINT.
set -m
program="$1" demo="$2"
name="$(basename "$program")"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# Whatever the game writes goes to a user folder of this run's own.
user="$(mktemp -d)"
trap 'rm -rf "$user"' EXIT
export VESK_USER_DIR="$user"
cd "$demo" || exit 1
for signal in TERM INT; do
  "$program" &
  pid=$!
  sleep 1
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    status=$?
    echo "FAILED: $name ended by itself with $status"
    exit 1
  fi
  kill -s "$signal" "$pid"
  for _ in $(seq 1 50); do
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
  expected=$((128 + $(kill -l "$signal")))
  [ "$status" -eq "$expected" ] || { echo "FAILED: expected status $expected"; exit 1; }
done
exit 0
