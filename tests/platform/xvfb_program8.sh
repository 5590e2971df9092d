#!/usr/bin/env bash
# Runs vesk on an 8-bit X server with a window manager: no window can use
# that depth, so the mode dialog opens at start-up; Down and Enter choose a
# fullscreen mode, the window fills the screen, and the option menu's quit
# line ends the program with exit code 0 (Escape ends the title, End selects
# "quit", Enter opens "are you sure ?", y quits).
# Usage: bash tests/x11/on_xvfb.sh --wm -s "-screen 0 1024x768x8" bash xvfb_program8.sh VESK X11_POKE DEMO_FOLDER
set -u
vesk="$1" poke="$2" demo="$3"
export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
cd "$demo" || exit 1
"$vesk" &
pid=$!
fail() { echo "FAILED: $*"; kill -9 "$pid" 2>/dev/null; exit 1; }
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
screen_size="$(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')"
# The dialog: the one window titled Vesk that is shown (the main window is hidden).
wait_for '"$poke" shown Vesk && [ "$("$poke" size Vesk 2>/dev/null)" != "$screen_size" ]' ||
  fail "the mode dialog did not open"
"$poke" key Vesk Down || fail "cannot send Down"
"$poke" key Vesk Return || fail "cannot send Enter"
wait_for '[ "$("$poke" size Vesk 2>/dev/null)" = "$screen_size" ]' || fail "the chosen mode is not fullscreen"
echo "fullscreen at $screen_size"
# Keys that arrive while the game thread is still held by the switch are
# not the game's, nor those before the menu is up: the keys in rounds until
# the program has ended, as a player would; a slow machine takes more rounds.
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
exit "$rc"
