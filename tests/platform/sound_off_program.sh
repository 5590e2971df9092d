#!/usr/bin/env bash
# vesk without a sound device it can open: the console says once that the
# sound is off and why, ALSA's own failures stay off stderr, and the game
# runs (SIGTERM ends it with 0).
# Usage: sound_off_program.sh PROGRAM DEMO_FOLDER
set -u
program="$1" demo="$2"
name="$(basename "$program")"
cd "$demo" || exit 1
out="$(mktemp)" err="$(mktemp)" empty="$(mktemp)"
trap 'rm -f "$out" "$err" "$empty"' EXIT
status=0

# expect CASE PATTERN ENV...: one console line "sound is off: " matching
# PATTERN (grep -E), no line of ALSA's on stderr.
expect() {
  local case="$1" pattern="$2"; shift 2
  : >"$out"; : >"$err"
  env SDL_VIDEODRIVER=dummy "$@" "$program" >"$out" 2>"$err" &
  local pid=$!
  for _ in $(seq 1 600); do
    grep -q '^allocated memory size: ' "$out" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
  local rc=$?
  local off
  off="$(grep -c '^sound is off: ' "$out")"
  if [ "$rc" -ne 0 ]; then
    echo "FAILED: $name $case: exit code $rc"; status=1
  elif [ "$off" -ne 1 ] || ! grep -Eq "^sound is off: $pattern" "$out"; then
    echo "FAILED: $name $case: $off lines 'sound is off', expected one matching /$pattern/"; status=1
  elif grep -q 'ALSA' "$err"; then
    echo "FAILED: $name $case: ALSA's lines on stderr"; status=1
  else
    echo "$name $case: says once that the sound is off"
  fi
  sed 's/^/  | /' "$out" "$err"
}

expect "with an audio driver that does not exist" "no audio device could be opened: .*vesk_no_such_audio" \
  SDL_AUDIODRIVER=vesk_no_such_audio
# ALSA with a configuration that names no device.
if [ -e /usr/lib/x86_64-linux-gnu/libasound.so.2 ] || ldconfig -p 2>/dev/null | grep -q libasound.so.2; then
  expect "with ALSA and no device" "no audio device could be opened: " SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH="$empty"
fi
exit "$status"
