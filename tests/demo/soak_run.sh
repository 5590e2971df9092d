#!/usr/bin/env bash
# The soak run: vesk (as vesk_scripted) plays the demo headless while random
# keys, mouse movements and buttons go in through the window's event path,
# then the demo's quit keys (tools/demo/quit_keys) end it. It must end by
# itself with exit code 0, without a sanitizer report, with its memory back
# to 0 ("system removed, still allocated memory size: 0").
# Usage: soak_run.sh VESK_SCRIPTED DEMO_FOLDER [SECONDS]
#   SECONDS: the random input's length; without it VESK_SOAK_SECONDS, else 60.
#   VESK_SOAK_SEED: the random input's seed (a new one each run otherwise;
#   the run prints it).
set -u
scripted="$1" demo="$2"
quit_keys="$(grep -v '^#' "$(dirname "$0")/../../tools/demo/quit_keys")"
seconds="${3:-${VESK_SOAK_SECONDS:-60}}"
seed="${VESK_SOAK_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
cd "$demo" || exit 1
echo "soak: $seconds s of random input, seed $seed (VESK_SOAK_SEED=$seed repeats its order)"
log="$(mktemp)"
# The start-up under a sanitizer, the input and the shutdown; the program's
# own watchdogs end it sooner when it stops presenting frames or ending.
timeout -s KILL "$((seconds + 180))" "$scripted" - >"$log" 2>&1 <<EOF
title
random $seconds $seed
key $quit_keys
EOF
rc=$?
fail() {
  echo "FAILED: $*"
  tail -60 "$log" | sed 's/^/  | /'
  rm -f "$log"
  exit 1
}
grep -E '^scripted: [0-9]+ random events' "$log"
[ "$rc" -ne 137 ] || fail "the program did not end within $((seconds + 180)) s"
[ "$rc" -eq 0 ] || fail "exit code $rc"
if grep -Eq 'ERROR: (Address|Leak)Sanitizer|runtime error:|WARNING: ThreadSanitizer' "$log"; then
  fail "a sanitizer report"
fi
grep -Eq '^scripted: [1-9][0-9]* random events' "$log" || fail "no random input went in"
grep -Eq 'system removed, still allocated memory size: 0([^0-9,]|$)' "$log" || fail "memory still allocated at the end"
grep -q 'scripted: the program ended with 0$' "$log" || fail "the program did not end after its script"
rm -f "$log"
echo "soak: no report, no leak, memory back to 0"
exit 0
