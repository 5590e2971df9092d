#!/usr/bin/env bash
# vesk started many times on a virtual X server under the openbox window
# manager: every start shows its window, runs its game and ends with exit
# code 0 when SIGTERM asks it to, with no X error on stderr. (The window is
# placed while the window manager frames it; a placement at the wrong moment
# made X fail a request and Xlib end the program.)
# Usage: window_manager_starts.sh PROGRAM DEMO_FOLDER [STARTS]
set -u
program="$1" demo="$2" starts="${3:-30}"
for tool in Xvfb openbox xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "FAILED: $tool is not installed"; exit 1; }
done
work="$(mktemp -d)"
xvfb="" wm="" pid=""
cleanup() {
  for p in $pid $wm $xvfb; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*"
  for f in out err; do [ -f "$work/$f" ] && sed "s/^/  $f | /" "$work/$f"; done
  exit 1
}

# The server chooses its display and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 1 300); do
  [ "$(wc -l <"$work/display")" -ge 1 ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
[ "$(wc -l <"$work/display")" -ge 1 ] || { sed 's/^/  | /' "$work/xvfb.log"; fail "Xvfb did not start"; }
export DISPLAY=":$(head -n 1 "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 1 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || fail "openbox did not start on $DISPLAY"

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
cd "$demo" || exit 1
for i in $(seq 1 "$starts"); do
  "$program" >"$work/out" 2>"$work/err" &
  pid=$!
  # Running once the game's start-up is done and the window is shown.
  ready=0
  for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || break
    if grep -q '^allocated memory size: ' "$work/out" &&
      xwininfo -name Vesk 2>/dev/null | grep -q 'Map State: IsViewable'; then
      ready=1
      break
    fi
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    xwininfo -root -tree 2>/dev/null | grep -E '"' | sed 's/^/  window | /'
    kill -9 "$pid"
    fail "start $i: SIGTERM did not end it (ready: $ready)"
  fi
  wait "$pid"
  rc=$?
  pid=""
  [ "$ready" = 1 ] || fail "start $i: no shown window and running game (exit code $rc)"
  [ "$rc" -eq 0 ] || fail "start $i: exit code $rc"
  grep -qi 'X error' "$work/err" && fail "start $i: an X error"
done
echo "$starts starts under openbox, each ended with 0"
exit 0
