#!/usr/bin/env bash
# Runs vesk on an X server (started by xvfb-run): the window titled "Vesk"
# must appear, take the focus and end the program with exit code 0 on the
# option menu's quit line (Escape ends the title, End selects "quit", Enter
# opens "are you sure ?", y quits), while the close request of a window
# manager leaves it running. Its console shows the memory report lines of
# the game's start-up and shutdown.
# Usage: bash tests/x11/on_xvfb.sh bash xvfb_program.sh VESK X11_POKE DEMO_FOLDER
set -u
vesk="$1" poke="$2" demo="$3"
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
cd "$demo" || exit 1
console="$(mktemp)"
"$vesk" >"$console" &
pid=$!
fail() { echo "FAILED: $*"; kill -9 "$pid" 2>/dev/null; rm -f "$console"; exit 1; }
# Waits for a state while the program runs; a loaded machine (a sanitizer
# build beside other tests) may take long, the watchdog is generous.
wait_for() {
  local deadline=$((SECONDS + 120))
  until eval "$1"; do
    kill -0 "$pid" 2>/dev/null || return 1
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
wait_for 'xwininfo -name Vesk >/dev/null 2>&1' || fail "no window titled Vesk"
wait_for 'xwininfo -name Vesk 2>/dev/null | grep -q "Map State: IsViewable"' || fail "the window is not shown"
xwininfo -name Vesk | grep -E 'Width|Height|Map State'
"$poke" focus Vesk || fail "cannot focus the window"
sleep 0.5
"$poke" close Vesk || fail "cannot send the close request"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the close request ended the program"
# The keys in rounds until the program has ended: those that come before
# the menu is up do nothing, and a slow machine takes more rounds.
deadline=$((SECONDS + 240))
while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
  for key in Escape End Return y; do
    "$poke" key Vesk "$key" || { kill -0 "$pid" 2>/dev/null && fail "cannot send $key"; }
    sleep 0.2
  done
  for _ in $(seq 1 20); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
done
kill -0 "$pid" 2>/dev/null && fail "vesk did not end on the menu's quit line"
wait "$pid"
rc=$?
echo "vesk ended with exit code $rc"
sed 's/^/  | /' "$console"
grep -Eq '^allocated memory size: [1-9][0-9]{0,2}(,[0-9]{3})*' "$console" || fail "no start-up memory line"
grep -q '^system removed, still allocated memory size: 0' "$console" || fail "no shutdown memory line"
rm -f "$console"
exit "$rc"
