#!/usr/bin/env bash
# Plays the demo in vesk's real window on an X server, with xdotool as the
# player: a picture of the window (xwd, as PNG in IMAGE_FOLDER) after each
# step of STEPS, then the quit keys. The program must end with exit code 0,
# every step's picture must show something other than the step before
# (unless the row says "any"), and the console must hold each step's text
# and the memory lines of start-up and shutdown. The program plays the demo
# folder itself; its user file is saved into a user folder of its own
# (VESK_USER_DIR), removed at the end.
# Usage: bash tests/x11/on_xvfb.sh --wm bash demo_xvfb_run.sh VESK DEMO_FOLDER IMAGE_FOLDER [LEVELS]
#   LEVELS: 1 when the program has every element type that the levels use
#   (the rows of LEVEL_STEPS run then); without it 1.
set -u
vesk="$1" demo="$2" images="$(mkdir -p "$3" && cd "$3" && pwd)" levels="${4:-1}"

# One row per step: name | xdotool's arguments (may be empty) | the longest
# wait in milliseconds | text that the console holds by then (may be empty)
# | "new", "any" or "play" picture. The step is reached once the window's
# picture shows something other than the step before ("new", "play") and
# the console holds the text; its picture is then the one that stays the
# same for a second, except in play ("play"), where the picture never stands
# still. "hold KEY" (alone in its row) holds the key down until the window
# changes: an arrow steps the menu at its next tick, however slow. "press
# KEY" holds the key down until the step is reached (a walk until a step's
# sound is loaded, the trigger until a shot's).
STEPS=(
  "title||60000|open a project file: option.vesk|new"
  # The title counts down 4 s of game time (a slow frame adds at most its
  # clock step: under ThreadSanitizer on a busy machine a minute); the menu
  # chain then shows "options" on "start level".
  "menu||120000||new"
  # "graphics options" is the line above "quit", the last one.
  "quit_line|key End|30000||new"
  "graphics_line|hold Up|30000||new"
  "graphics|key Return|30000||new"
  "back|key Escape|30000||new"
  # Home selects "start level": "select level" shows the demo's levels.
  "levels|key --delay 100 Home Return|30000||new"
)
# The first level, from its line, played with the first user's keys: the
# player walks forward (w) until the first step's sound is loaded, turns
# left (cursor left) until the view changes, fires the nail gun (control)
# until its sound is loaded; Escape then opens the menu again. The second
# level from its line in "select level" (the arrow down from the first):
# the player walks in it, and Escape opens the menu. Each picture in a level
# is the player's view, other than the one before.
LEVEL_STEPS=(
  "level1|key Return|60000|precalculate scene statics (level1.vesk) ... ready.|play"
  "walk|press w|60000|/ sound/hero_step_|play"
  "turn|press Left|30000||play"
  "fire|press Control_L|60000|sound/hero_nail.wav was loaded|play"
  "menu_again|key Escape|30000||new"
  "levels_again|key --delay 100 Home Return|30000||new"
  "level2_line|hold Down|30000||new"
  "level2|key Return|60000|precalculate scene statics (level2.vesk) ... ready.|play"
  "walk2|press w|60000||play"
  "menu_from_level2|key Escape|30000||new"
)
# The keys that end the program from the last step.
QUIT_KEYS="$(grep -v '^#' "$(dirname "$0")/../../tools/demo/quit_keys")"

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
for tool in xdotool xwd convert compare; do
  command -v "$tool" >/dev/null || { echo "FAILED: $tool is not installed"; exit 1; }
done
mkdir -p "$images"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export VESK_USER_DIR="$work/user" && cd "$demo" || exit 1
console="$work/console"
"$vesk" >"$console" 2>&1 &
pid=$!
fail() {
  echo "FAILED: $*"
  sed 's/^/  | /' "$console"
  kill -9 "$pid" 2>/dev/null
  exit 1
}

# A loaded machine (a sanitizer build beside other tests) may take long.
window=""
deadline=$((SECONDS + 120))
while [ "$SECONDS" -lt "$deadline" ]; do
  window="$(xdotool search --onlyvisible --name '^Vesk$' 2>/dev/null | head -1)"
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || fail "vesk ended before its window was shown"
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled Vesk is shown"
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window" \
  || fail "cannot give the window the focus"

# The step's state as a sentence, empty once it is reached.
step_missing() {
  local picture="$1" previous="$2" expected="$3" kind="$4" mean changed
  xwd -silent -id "$window" | convert xwd:- "$picture" || { echo "no picture of the window"; return; }
  mean="$(convert "$picture" -colorspace Gray -format '%[fx:mean]' info:)"
  awk "BEGIN { exit !($mean > 0.02) }" || { echo "the window is black"; return; }
  if [ -n "$previous" ] && [ "$kind" != any ]; then
    changed="$(compare -metric AE "$previous" "$picture" null: 2>&1)"
    [ "${changed%% *}" != 0 ] || { echo "the picture is the one of the step before"; return; }
  fi
  if [ -n "$expected" ] && ! grep -qF -- "$expected" "$console"; then
    echo "the console lacks \"$expected\""
  fi
}

rows=("${STEPS[@]}")
if [ "$levels" = 1 ]; then
  rows+=("${LEVEL_STEPS[@]}")
else
  echo "left out: the steps in the first level (the program lacks element types that the levels use)"
fi
previous=""
for row in "${rows[@]}"; do
  IFS='|' read -r name keys wait_ms expected kind <<<"$row"
  deadline=$((SECONDS + (wait_ms + 999) / 1000))
  pressed=""
  if [ "${keys%% *}" = press ]; then
    pressed="${keys#press }"
    xdotool keydown "$pressed" || fail "$name: cannot press $pressed"
  elif [ "${keys%% *}" = hold ]; then
    # Let go as soon as the window shows anything new (the menu stands
    # still between steps), before the held arrow repeats.
    held="${keys#hold }"
    xwd -silent -id "$window" >"$work/before.xwd" || fail "$name: no picture of the window"
    xdotool keydown "$held" || fail "$name: cannot press $held"
    while xwd -silent -id "$window" >"$work/now.xwd" && cmp -s "$work/before.xwd" "$work/now.xwd"; do
      kill -0 "$pid" 2>/dev/null || fail "$name: vesk ended"
      [ "$SECONDS" -lt "$deadline" ] || fail "$name: $held changed nothing"
    done
    xdotool keyup "$held" || fail "$name: cannot let go of $held"
  elif [ -n "$keys" ]; then
    # shellcheck disable=SC2086
    xdotool $keys || fail "$name: cannot press $keys"
  fi
  picture="$images/demo_xvfb_$name.png"
  while :; do
    kill -0 "$pid" 2>/dev/null || fail "$name: vesk ended"
    missing="$(step_missing "$picture" "$previous" "$expected" "$kind")"
    [ -z "$missing" ] && break
    [ "$SECONDS" -lt "$deadline" ] || fail "$name: $missing"
    sleep 0.25
  done
  if [ -n "$pressed" ]; then
    xdotool keyup "$pressed" || fail "$name: cannot let go of $pressed"
  fi
  # A slow build shows the keys' effects over several frames: the step's
  # picture is the one that stays the same for a second.
  while [ "$kind" != play ] && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 1
    xwd -silent -id "$window" | convert xwd:- "$work/settled.png" || break
    [ "$(compare -metric AE "$picture" "$work/settled.png" null: 2>&1 | cut -d' ' -f1)" = 0 ] && break
    mv "$work/settled.png" "$picture"
  done
  echo "$name: $picture"
  previous="$picture"
done

# shellcheck disable=SC2086
xdotool key --delay 100 $QUIT_KEYS || fail "cannot press $QUIT_KEYS"
deadline=$((SECONDS + 120))
while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "vesk did not end on $QUIT_KEYS"
wait "$pid"
rc=$?
echo "vesk ended with exit code $rc"
sed 's/^/  | /' "$console"
[ "$rc" -eq 0 ] || fail "exit code $rc"
grep -Eq '^allocated memory size: [1-9]' "$console" || fail "no start-up memory line"
grep -Eq 'system removed, still allocated memory size: 0([^0-9,]|$)' "$console" || fail "memory still allocated at the end"
exit 0
