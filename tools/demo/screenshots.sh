#!/usr/bin/env bash
# Makes the demo's screenshots in docs/screenshots/ again: the program itself
# (vesk_scripted: vesk with a script of keys and screenshots) runs headless
# on demo/ (its user file goes into a user folder of the run's own,
# VESK_USER_DIR), writes its screenshots (".raw" and ".bif"), and convert
# turns them into PNG.
#
#   tools/demo/screenshots.sh [BUILD_FOLDER]     (default: build)
#
# Each run is one row of RUNS: a name, the game folder it runs on ("demo";
# "view SCENE CAMERA LOOK" for a folder whose start shows that scene from
# that camera place, see view.py, made in a copy of demo/; "place SCENE ROOM
# START LOOK" for a copy of demo/ whose level SCENE places the player at
# START facing LOOK, "x,y,z" in the room of chunk id ROOM), the script's
# steps, separated by ";",
# and a text that the run's console must hold (may be empty). A step
# "shot NAME" writes docs/screenshots/NAME.png. The pictures in play are of
# one run each: the creatures and the shots move with the frames' times, so
# a rerun shows the same places with the creatures a little elsewhere. The demo's quit keys
# (quit_keys) end each run, which must end with exit code 0.
set -eu
VESK_ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$VESK_ROOT/$build" ;; esac
out="$VESK_ROOT/docs/screenshots"
quit_keys="$(grep -v '^#' "$VESK_ROOT/tools/demo/quit_keys")"

# From the title to "select level" with the camera behind the player
# ("graphics options", "camera view": "third person"), so that the pictures
# in play show the player.
third_person="title; panel options; key End; selected quit; step Up; selected graphics options; key Return; panel graphics options; step Down; step Down; step Down; step Down; step Down; selected camera view; key Right; key Escape; panel options; key Home; selected start level; key Return; panel select level"
level1_ready="console precalculate scene statics (level1.vesk) ... ready."
level2_ready="console precalculate scene statics (level2.vesk) ... ready."

RUNS=(
  # The demo played through its menus, each key after the state it needs:
  # the title is drawn from its first frame on; it counts down 4 s, then the
  # menu chain shows "options". "graphics options" is the line above "quit"
  # (End, Up); Escape goes back, Home and Return show "select level", Return
  # loads the first level, and Escape there opens the menu again.
  "played|demo|title; frames 10; shot title; panel options; frames 10; shot menu; key End; selected quit; step Up; selected graphics options; key Return; panel graphics options; key Escape; panel options; key Home; selected start level; key Return; panel select level; key Return; console precalculate scene statics (level1.vesk) ... ready.; frames 30; key Escape; frames 10|precalculate scene statics (level1.vesk) ... ready."
  # The levels from their camera places (docs/levels.md): nothing is drawn
  # in play before the player has a camera, so the pictures come from a
  # start that shows the level as the title shows its scene.
  "level1|view level1.vesk view_entry view_entry_look|title; frames 10; shot level1|"
  "level2|view level2.vesk view_gate view_gate_look|title; frames 10; shot level2|"
  # In play. Level 1: the player turns from the annex to the court; the
  # library's lanternhead comes through the court to meet it, and the player
  # holds the nail gun's trigger.
  "play1|demo|$third_person; key Return; $level1_ready; frames 30; hold Left 1500; frames 3; shot player_level1; frames 60; down Left_Ctrl; frames 10; shot fight; up Left_Ctrl|${level1_ready#console }"
  # The display: the energy, and the rocket count once the drum has turned
  # to the rockets (3) and the trigger is pulled (none picked up yet: 0).
  "hud|demo|$third_person; key Return; $level1_ready; frames 30; hold W 1300; frames 3; key 3; frames 30; hold Left_Ctrl 300; frames 30; shot hud|${level1_ready#console }"
  # Level 2: the player at the gate, the nave and its creatures ahead.
  "play2|demo|$third_person; step Down; key Return; $level2_ready; frames 30; shot player_level2|${level2_ready#console }"
  # Level 1's lamp room (the player placed there, in room 11): the spark
  # fountain over the crate and the lens flare on the red lamp.
  "effect|place level1.vesk 11 1090,61,700 1050,61,900|$third_person; key Return; $level1_ready; frames 90; shot effect|${level1_ready#console }"
)

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$VESK_ROOT" -B "$build" -G Ninja -DVESK_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target vesk_scripted >/dev/null
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

status=0
for row in "${RUNS[@]}"; do
  IFS='|' read -r name folder steps expected <<<"$row"
  game="$VESK_ROOT/demo"
  if [ "$folder" != demo ]; then
    game="$work/game_$name"
    mkdir -p "$game"
    cp -r "$VESK_ROOT/demo/." "$game/"
    read -r kind scene a b c <<<"$folder"
    if [ "$kind" = view ]; then
      python3 "$VESK_ROOT/tools/demo/view.py" "$game" "$scene" "$a" "$b"
    else
      # The markers' lines: name, room chunk id, position.
      python3 - "$game/$scene" "$a" "$b" "$c" <<'PLACE'
import re, sys
path, room, start, look = sys.argv[1:]
with open(path, encoding="utf-8") as f:
    text = f.read()
for name, position in (("player_start", start), ("player_look", look)):
    text, n = re.subn(r"(\nname=%s\nroomchunkid=)[^\n]*(\nposition=)[^\n]*" % name,
                      lambda m: m.group(1) + room + m.group(2) + position, text)
    if n != 1:
        sys.exit("%s: no marker %s" % (path, name))
with open(path, "w", encoding="utf-8") as f:
    f.write(text)
PLACE
    fi
  fi
  { tr ';' '\n' <<<"$steps" | sed "s|^ *shot |shot $work/shot_|"; echo "key $quit_keys"; } >"$work/$name.script"
  if (cd "$game" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy VESK_USER_DIR="$work/user_$name" \
        "$build/vesk_scripted" "$work/$name.script") >"$work/$name.log" 2>&1; then
    if [ -n "$expected" ] && ! grep -qF -- "$expected" "$work/$name.log"; then
      echo "$name: FAILED, the console lacks \"$expected\""; sed 's/^/  | /' "$work/$name.log"; status=1
    fi
  elif grep -q 'undefined_active_type' "$work/$name.log"; then
    echo "$name: the rest left out, the program does not load the scene yet:"
    grep 'undefined_active_type' "$work/$name.log" | sed 's/^/  /'
  else
    echo "$name: FAILED"; sed 's/^/  | /' "$work/$name.log"; status=1
  fi
  for bif in "$work"/shot_*.bif; do
    [ -f "$bif" ] || continue
    shot="$(basename "$bif" .bif)" && shot="${shot#shot_}"
    # The header's lines end with CR LF.
    width="$(tr -d '\r' <"$bif" | sed -n 's/^width //p')"
    height="$(tr -d '\r' <"$bif" | sed -n 's/^height //p')"
    # -strip: no dates in the file, so that the same picture gives the same
    # bytes; 256 colours without dithering keep each file near 100 KB.
    convert -size "${width}x${height}" -depth 8 "rgb:${bif%.bif}.raw" +dither -colors 256 -strip \
      -define png:compression-level=9 "$out/$shot.png"
    rm -f "$bif" "${bif%.bif}.raw"
    echo "$name: docs/screenshots/$shot.png (${width} x ${height})"
  done
done
exit $status
