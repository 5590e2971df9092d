#!/usr/bin/env bash
# The soak run: vesk (as vesk_scripted) plays the demo headless while random
# keys, mouse movements and buttons go in through the window's event path,
# then the script's "quit" ends it through the menu. It must end by
# itself with exit code 0, without a sanitizer report, with its memory back
# to 0 ("system removed, still allocated memory size: 0"). A run that the
# random keys end through the game's own quit (a menu's line) is checked the
# same way, and the next run takes the time that is left; so is a run whose
# random keys chose a level that uses an element type the program does not
# have yet (its report "undefined_active_type"). Every run plays the demo
# folder itself with a user folder of its own (VESK_USER_DIR, removed at the
# end); the demo folder must be the same afterwards, file for file.
# Usage: soak_run.sh VESK_SCRIPTED DEMO_FOLDER [SECONDS]
#   SECONDS: the random input's length; without it VESK_SOAK_SECONDS, else 60.
#   VESK_SOAK_SEED: the random input's seed (a new one each run otherwise;
#   the run prints it).
set -u
# Both made absolute: every run plays in a folder of its own.
scripted="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")" demo="$(cd "$2" && pwd)"
seconds="${3:-${VESK_SOAK_SECONDS:-60}}"
seed="${VESK_SOAK_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
echo "soak: $seconds s of random input, seed $seed (VESK_SOAK_SEED=$seed repeats its order)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
log="$work/log"
# Every name and every file's bytes below the demo folder.
demo_digest() { (cd "$demo" && find . -printf '%y %p\n' | LC_ALL=C sort && find . -type f -exec sha256sum {} + | LC_ALL=C sort); }
demo_digest >"$work/before"
fail() {
  echo "FAILED: $*"
  # The sound lines have no line end: the tool's own lines start a line.
  sed 's/scripted:/\nscripted:/g' "$log" | grep -v -E 'wav was (un)?loaded|buffer (destroyed|recycled)' | grep -v '^$' \
    | tail -60 | sed 's/^/  | /'
  exit 1
}
left="$seconds" runs=0
while :; do
  runs=$((runs + 1))
  rm -rf "$work/user" && export VESK_USER_DIR="$work/user" && cd "$demo" || fail "no demo folder"
  # The start-up under a sanitizer, the input and the shutdown; the
  # program's own watchdogs end it sooner when it stops presenting frames or
  # ending. The quit goes in 60 frames after the random input, once a level
  # that its last keys started has loaded: the script's "quit" presses what
  # the shown state asks for (the random keys may leave the name editor, a
  # key capture, any panel or the player's death) until the menu's "quit"
  # ends the program.
  printf 'title\nrandom %s %s\nmay-end\nframes 60\nquit\n' "$left" "$((seed + runs - 1))" >"$work/script"
  timeout -s KILL "$((left + 300))" "$scripted" "$work/script" >"$log" 2>&1
  rc=$?
  grep -Eo 'scripted: [0-9]+ random events.*' "$log"
  [ "$rc" -ne 137 ] || fail "the program did not end within $((left + 300)) s"
  if grep -Eq 'ERROR: (Address|Leak)Sanitizer|runtime error:|WARNING: ThreadSanitizer' "$log"; then
    fail "a sanitizer report"
  fi
  if grep -q 'undefined_active_type' "$log"; then
    spent="$(sed -n 's/.*scripted: [0-9]* random events in \([0-9.]*\) s.*/\1/p' "$log")"
    [ -n "$spent" ] || spent="$(awk "BEGIN { print $left / 2 }")"
    left="$(awk "BEGIN { printf \"%d\", $left - $spent }")"
    echo "soak: run $runs chose a level whose element types the program lacks (left out), $left s left"
    [ "$left" -ge 1 ] || break
    continue
  fi
  grep -Eq 'system removed, still allocated memory size: 0([^0-9,]|$)' "$log" || fail "memory still allocated at the end"
  if grep -q 'scripted: the program ended during the random input' "$log"; then
    { [ "$rc" -eq 2 ] && grep -q 'the program ended with 0 before its script' "$log"; } || fail "exit code $rc"
    spent="$(sed -n 's/.*scripted: [0-9]* random events in \([0-9.]*\) s.*/\1/p' "$log")"
    left="$(awk "BEGIN { printf \"%d\", $left - $spent }")"
    echo "soak: run $runs ended by the game's own quit, $left s left"
    [ "$left" -ge 1 ] || break
    continue
  fi
  [ "$rc" -eq 0 ] || fail "exit code $rc"
  grep -Eq 'scripted: [1-9][0-9]* random events' "$log" || fail "no random input went in"
  grep -q 'scripted: the program ended with 0$' "$log" || fail "the program did not end after its script"
  break
done
demo_digest >"$work/after"
diff "$work/before" "$work/after" >"$log" || fail "the game changed its own folder"
echo "soak: no report, no leak, memory back to 0 in $runs run(s), the demo folder unchanged"
exit 0
