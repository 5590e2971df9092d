#!/usr/bin/env bash
# Makes the demo's screenshots in docs/screenshots/ again: the program itself
# (vesk_scripted: vesk with a script of keys and screenshots) runs headless
# on demo/ (its user file goes into a user folder of the run's own,
# VESK_USER_DIR), writes its screenshots (".raw" and ".bif"), and convert
# turns them into PNG.
#
#   tools/demo/screenshots.sh [BUILD_FOLDER]     (default: build)
#
# Each run is one row of RUNS: a name, the game folder it runs on ("demo",
# or "view SCENE CAMERA LOOK" for a folder whose start shows that scene from
# that camera place, see view.py, made in a copy of demo/), the script's
# steps, separated by ";",
# and a text that the run's console must hold (may be empty). A step
# "shot NAME" writes docs/screenshots/NAME.png. The demo's quit keys
# (quit_keys) end each run, which must end with exit code 0.
set -eu
VESK_ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$VESK_ROOT/$build" ;; esac
out="$VESK_ROOT/docs/screenshots"
quit_keys="$(grep -v '^#' "$VESK_ROOT/tools/demo/quit_keys")"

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
    read -r _ scene camera look <<<"$folder"
    python3 "$VESK_ROOT/tools/demo/view.py" "$game" "$scene" "$camera" "$look"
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
    # -strip: no dates in the file, so that the same picture gives the same bytes.
    convert -size "${width}x${height}" -depth 8 "rgb:${bif%.bif}.raw" -strip \
      -define png:compression-level=9 "$out/$shot.png"
    rm -f "$bif" "${bif%.bif}.raw"
    echo "$name: docs/screenshots/$shot.png (${width} x ${height})"
  done
done
exit $status
