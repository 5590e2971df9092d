#!/usr/bin/env bash
# vesk_scripted's own verdicts, on which the soak run and the screenshots
# rely: a script it cannot run is refused before the program starts, a
# program that ends before its script's last step is a failure, the demo's
# quit keys end it from every place, and a screenshot step writes the frame
# in the screenshot format. The runs play the demo folder itself, each with
# a user folder of its own (VESK_USER_DIR); the demo folder must be the same
# afterwards, file for file.
# Usage: scripted_checks.sh VESK_SCRIPTED DEMO_FOLDER
set -u
scripted="$1" demo="$(cd "$2" && pwd)"
quit_keys="$(grep -v '^#' "$(dirname "$0")/../../tools/demo/quit_keys")"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$demo" || exit 1
export VESK_USER_DIR="$work/user"
# Every name and every file's bytes below the demo folder.
demo_digest() { (cd "$demo" && find . -printf '%y %p\n' | LC_ALL=C sort && find . -type f -exec sha256sum {} + | LC_ALL=C sort); }
demo_digest >"$work/before"
status=0

# One row per case: script (";" between lines) | exit code | text in the output.
CASES=(
  "jump 3|2|line 1 is no step: jump 3"
  "title;key NoSuchKey|2|line 2 is no step: key NoSuchKey"
  "frames -1|2|line 1 is no step"
  "random 5|2|line 1 is no step: random 5"
  "panel|2|line 1 is no step: panel"
  "title;step Up 150|2|line 2 is no step: step Up 150"
  "title;key $quit_keys;console still allocated memory size: 0;key Escape|2|the program ended with 0 before its script"
  "title;frames 3;key $quit_keys|0|the program ended with 0"
)
for row in "${CASES[@]}"; do
  IFS='|' read -r steps code text <<<"$row"
  tr ';' '\n' <<<"$steps" >"$work/script"
  timeout -s KILL 600 "$scripted" "$work/script" >"$work/log" 2>&1
  rc=$?
  if [ "$rc" -ne "$code" ] || ! grep -qF -- "$text" "$work/log"; then
    echo "FAILED: \"$steps\" gave $rc, expected $code and \"$text\":"; sed 's/^/  | /' "$work/log"; status=1
  else
    echo "ok: \"$steps\" -> $rc"
  fi
done

# The quit keys end the program from every place of the demo. One row per
# place: name | the steps that reach it after the title, each waiting for
# the state it leads to | text that the console holds (may be empty) | a
# file that the run leaves in the user folder (may be empty). A row whose
# level uses element types that the program lacks is left out.
PLACES=(
  "the title|frames 3||"
  "options|key Return;panel options||"
  "the keys panel|key Return;panel options;key F1;panel option panel keys||"
  "a key capture in moving controls|key Return;panel options;key End;selected quit;step Up;selected graphics options;step Up;selected customize controls;key Return;panel customize controls;step Down;selected moving controls;key Return;panel moving controls;key Return;capture||"
  "the name editor|key Return;panel options;key Home;selected start level;step Down;selected customize player;key Return;panel customize player;key Return;editing;key A B;frames 5||user_playerab.vesk"
  "the first level|key Return;panel options;key Return;panel select level;key Return;console precalculate scene statics (level1.vesk) ... ready.;frames 60|precalculate scene statics (level1.vesk)|"
)
# Each place is ended twice: by the quit keys, and by the script's "quit",
# which presses what the shown state asks for. The name editor opened from a
# level is a place for the script's "quit" only: the quit keys' Esc there
# goes back to the level.
for row in "${PLACES[@]}" "the name editor opened from the first level|key Return;panel options;key Return;panel select level;key Return;console precalculate scene statics (level1.vesk) ... ready.;frames 30;key Escape;panel options;key Home;selected start level;step Down;selected customize player;key Return;panel customize player;key Return;editing|precalculate scene statics (level1.vesk)||quit only"; do
  IFS='|' read -r place steps text file only <<<"$row"
  for ending in "key $quit_keys" quit; do
    [ -n "$only" ] && [ "$ending" != quit ] && continue
    [ "$ending" = quit ] && how="the script's quit" || how="the quit keys"
    rm -rf "$work/user"
    { echo title; tr ';' '\n' <<<"$steps"; echo "$ending"; } >"$work/script"
    timeout -s KILL 600 "$scripted" "$work/script" >"$work/log" 2>&1
    rc=$?
    if grep -q 'undefined_active_type' "$work/log"; then
      echo "left out: $how from $place (the program lacks the level's element types)"
    elif [ "$rc" -ne 0 ] || ! grep -q 'scripted: the program ended with 0$' "$work/log" \
         || { [ -n "$text" ] && ! grep -qF -- "$text" "$work/log"; } || { [ -n "$file" ] && [ ! -f "$work/user/$file" ]; }; then
      echo "FAILED: $how from $place gave $rc${text:+, \"$text\"}${file:+, $file}:"; sed 's/^/  | /' "$work/log"
      status=1
    else
      echo "ok: $how from $place"
    fi
  done
done

# A screenshot of the title: the header and the size of the raw file.
printf 'title\nshot %s/title\nkey %s\n' "$work" "$quit_keys" >"$work/script"
if timeout -s KILL 600 "$scripted" "$work/script" >"$work/log" 2>&1 \
   && tr -d '\r' <"$work/title.bif" | grep -qx 'width 640' && tr -d '\r' <"$work/title.bif" | grep -qx 'height 480' \
   && [ "$(stat -c %s "$work/title.raw")" -eq $((640 * 480 * 3)) ] \
   && [ "$(tr -d '\0' <"$work/title.raw" | wc -c)" -gt 0 ]; then
  echo "ok: the title's screenshot is 640 x 480 and not black"
else
  echo "FAILED: the title's screenshot"; sed 's/^/  | /' "$work/log"; cat "$work/title.bif" 2>/dev/null; status=1
fi

demo_digest >"$work/after"
if diff "$work/before" "$work/after"; then
  echo "ok: the demo folder is unchanged"
else
  echo "FAILED: the runs changed the demo folder"; status=1
fi
exit $status
