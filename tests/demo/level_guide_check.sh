#!/usr/bin/env bash
# The examples of docs/levels.md work as the page says: its project file
# (the first "text" block), saved as level1.vesk in a copy of the demo, loads
# from the first line of "select level"; its level description (the first
# "python" block), added to a copy of the generator's description, gives
# level3.vesk and a line that loads it (made the first line here, so that
# no arrow has to reach it on a slow build), and view.py previews it from
# its markers (a picture that is not black). Each run has a user folder of
# its own.
# Usage: level_guide_check.sh VESK_SCRIPTED SOURCE_FOLDER
set -u
scripted="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")" root="$(cd "$2" && pwd)"
guide="$root/docs/levels.md"
quit_keys="$(grep -v '^#' "$root/tools/demo/quit_keys")"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export VESK_USER_DIR="$work/user"
status=0

# block LANGUAGE: the first fenced block of that language in the guide.
block() { awk -v open="\`\`\`$1" '$0 == open { on = 1; next } on && $0 == "```" { exit } on { print }' "$guide"; }

# play FOLDER TEXT: from the menu, the first level line, then the quit keys;
# the run must end with 0 and its console hold TEXT.
play() {
  local folder="$1" text="$2"
  printf 'title\nframes 10\nkey Return\nwait 1000\nframes 10\nhold Return 100\nwait 500\nframes 10\nhold Return 100\nframes 60\nkey %s\n' \
    "$quit_keys" >"$work/script"
  (cd "$folder" && timeout -s KILL 180 "$scripted" "$work/script") >"$work/log" 2>&1
  local rc=$?
  if [ "$rc" -ne 0 ] || ! grep -qF -- "$text" "$work/log"; then
    echo "FAILED: $folder gave $rc, expected 0 and \"$text\":"; grep -a "scripted:\|scene\|sound/option_select.wav was loaded" "$work/log" | sed 's/^/  | /'; status=1
  else
    echo "ok: $text"
  fi
}

# The project file.
mkdir "$work/text" && cp -r "$root/demo/." "$work/text/"
block text >"$work/text/level1.vesk"
[ -s "$work/text/level1.vesk" ] || { echo "FAILED: no text block in the guide"; exit 1; }
play "$work/text" "precalculate scene statics (level1.vesk) ... ready."

# The description, with the generator unchanged.
cp -r "$root/tools/demo" "$work/tools"
{ block python; echo 'LEVELS.insert(0, LEVELS.pop())'; } >>"$work/tools/levels.py"
if python3 -B "$work/tools/generate.py" "$work/game" >"$work/log" 2>&1 && [ -f "$work/game/level3.vesk" ]; then
  play "$work/game" "precalculate scene statics (level3.vesk) ... ready."
  cp -r "$work/game" "$work/view"
  python3 -B "$work/tools/view.py" "$work/view" level3.vesk view_cellar view_cellar_look
  printf 'title\nframes 10\nshot %s/cellar\nkey Escape\n' "$work" >"$work/script"
  if (cd "$work/view" && timeout -s KILL 120 "$scripted" "$work/script") >"$work/log" 2>&1 \
     && [ "$(tr -d '\0' <"$work/cellar.raw" | wc -c)" -gt 0 ]; then
    echo "ok: the preview of level3.vesk"
  else
    echo "FAILED: the preview of level3.vesk"; grep -a "scripted:\|scene\|sound/option_select.wav was loaded" "$work/log" | sed 's/^/  | /'; status=1
  fi
else
  echo "FAILED: the generator with the guide's level"; sed 's/^/  | /' "$work/log"; status=1
fi
exit $status
