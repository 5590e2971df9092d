#!/usr/bin/env bash
# Runs a command on the X server that xvfb-run started, under the openbox
# window manager; the command's exit code is the script's.
# Usage: xvfb-run -a bash xvfb_with_wm.sh COMMAND [ARGUMENTS...]
set -u
# The server may still be starting.
for _ in $(seq 1 100); do
  xwininfo -root >/dev/null 2>&1 && break
  sleep 0.1
done
command -v openbox >/dev/null || { echo "FAILED: openbox is not installed"; exit 1; }
wm_log="$(mktemp)"
openbox >"$wm_log" 2>&1 &
wm=$!
# The window manager runs once it has set its check window on the root.
up=0
for _ in $(seq 1 300); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then up=1; break; fi
  sleep 0.1
done
if [ "$up" != 1 ]; then
  echo "FAILED: openbox did not start on $DISPLAY"
  kill -0 "$wm" 2>/dev/null || echo "openbox has ended"
  sed 's/^/  | /' "$wm_log"
  kill "$wm" 2>/dev/null
  rm -f "$wm_log"
  exit 1
fi
rm -f "$wm_log"
"$@"
rc=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit "$rc"
