#!/usr/bin/env bash
# vesk_scripted's own verdicts, on which the soak run and the screenshots
# rely: a script it cannot run is refused before the program starts, a
# program that ends before its script's last step is a failure, and a
# screenshot step writes the frame in the screenshot format.
# Usage: scripted_checks.sh VESK_SCRIPTED DEMO_FOLDER
set -u
scripted="$1" demo="$2"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
cd "$demo" || exit 1
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0

# One row per case: script (";" between lines) | exit code | text in the output.
CASES=(
  "jump 3|2|line 1 is no step: jump 3"
  "title;key NoSuchKey|2|line 2 is no step: key NoSuchKey"
  "frames -1|2|line 1 is no step"
  "random 5|2|line 1 is no step: random 5"
  "key Escape;wait 10000;key Escape|2|the program ended with 0 before its script"
  "title;frames 3;key Escape|0|the program ended with 0"
)
for row in "${CASES[@]}"; do
  IFS='|' read -r steps code text <<<"$row"
  tr ';' '\n' <<<"$steps" >"$work/script"
  timeout -s KILL 120 "$scripted" "$work/script" >"$work/log" 2>&1
  rc=$?
  if [ "$rc" -ne "$code" ] || ! grep -qF -- "$text" "$work/log"; then
    echo "FAILED: \"$steps\" gave $rc, expected $code and \"$text\":"; sed 's/^/  | /' "$work/log"; status=1
  else
    echo "ok: \"$steps\" -> $rc"
  fi
done

# A screenshot of the title: the header and the size of the raw file.
printf 'title\nshot %s/title\nkey Escape\n' "$work" >"$work/script"
if timeout -s KILL 120 "$scripted" "$work/script" >"$work/log" 2>&1 \
   && tr -d '\r' <"$work/title.bif" | grep -qx 'width 640' && tr -d '\r' <"$work/title.bif" | grep -qx 'height 480' \
   && [ "$(stat -c %s "$work/title.raw")" -eq $((640 * 480 * 3)) ] \
   && [ "$(tr -d '\0' <"$work/title.raw" | wc -c)" -gt 0 ]; then
  echo "ok: the title's screenshot is 640 x 480 and not black"
else
  echo "FAILED: the title's screenshot"; sed 's/^/  | /' "$work/log"; cat "$work/title.bif" 2>/dev/null; status=1
fi
exit $status
