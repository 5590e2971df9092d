#!/usr/bin/env bash
# Runs a command on an X server of its own. Xvfb chooses a free display
# itself and writes its number back once it takes connections (-displayfd),
# so runs at the same time never pick the same one. With --wm the openbox
# window manager runs on it too. Every wait is for a state (the display's
# number, the manager's check window on the root) with a generous watchdog
# (VESK_X_WATCHDOG_SECONDS, 120 by default), never for a fixed time. The
# command's exit code is the script's; the server and the manager end with it.
# Usage: bash on_xvfb.sh [--wm] [-s "SERVER ARGUMENTS"] COMMAND [ARGUMENTS...]
#   SERVER ARGUMENTS: Xvfb's own; "-screen 0 1280x1024x24" without them.
set -u
with_wm=0
server_args="-screen 0 1280x1024x24"
while [ $# -gt 0 ]; do
  case "$1" in
    --wm) with_wm=1; shift ;;
    -s) server_args="$2"; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: on_xvfb.sh [--wm] [-s \"SERVER ARGUMENTS\"] COMMAND [ARGUMENTS...]"; exit 2; }
watchdog="${VESK_X_WATCHDOG_SECONDS:-120}"
command -v Xvfb >/dev/null || { echo "FAILED: Xvfb is not installed"; exit 1; }
if [ "$with_wm" = 1 ]; then
  for tool in openbox xprop; do
    command -v "$tool" >/dev/null || { echo "FAILED: $tool is not installed"; exit 1; }
  done
fi

work="$(mktemp -d)"
server="" wm=""
finish() {
  if [ -n "$wm" ]; then kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; fi
  if [ -n "$server" ]; then kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; fi
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 143' TERM INT HUP
fail() {
  echo "FAILED: $*"
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "$(basename "$log" .log):"; sed 's/^/  | /' "$log"; }
  done
  exit 1
}
# Waits until the condition holds while the process lives; 1 after the watchdog.
wait_for() {
  local condition="$1" pid="$2" what="$3" deadline=$((SECONDS + watchdog))
  until eval "$condition"; do
    kill -0 "$pid" 2>/dev/null || fail "$what ended before it was up"
    [ "$SECONDS" -lt "$deadline" ] || fail "$what was not up after $watchdog s"
    sleep 0.1
  done
}

# -noreset: the server keeps running between clients, none of which may
# otherwise find it in the middle of its reset after another one left.
# shellcheck disable=SC2086
Xvfb -displayfd 3 -nolisten tcp -noreset $server_args 3>"$work/display" >"$work/Xvfb.log" 2>&1 &
server=$!
wait_for 'grep -qE "^[0-9]+$" "$work/display" 2>/dev/null' "$server" "Xvfb"
DISPLAY=":$(head -1 "$work/display")"
export DISPLAY
# No session bus: without an address, libdbus (under SDL's video start and
# the boxes) forks an autolaunch, which was seen to hang a ThreadSanitizer
# run; an address that names nothing fails at once.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no_session_bus"

if [ "$with_wm" = 1 ]; then
  openbox >"$work/openbox.log" 2>&1 &
  wm=$!
  # The manager runs once it has set its check window on the root.
  wait_for 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' "$wm" "openbox on $DISPLAY"
fi

"$@"
rc=$?
exit "$rc"
