#!/usr/bin/env bash
# Makes the demo's screenshots in docs/screenshots/ again: the program itself
# (vesk_scripted: vesk with a script of keys and screenshots) runs headless
# in demo/, writes its screenshots (".raw" and ".bif"), and convert turns
# them into PNG.
#
#   tools/demo/screenshots.sh [BUILD_FOLDER]     (default: build)
#
# Each shot is one row of SHOTS: a name, the game folder it runs in ("demo",
# or "view SCENE CAMERA LOOK" for a folder whose start shows that scene from
# that camera place, see view.py), and the script's steps before the
# screenshot, separated by ";". The demo's quit keys (quit_keys) end each run.
set -eu
VESK_ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$VESK_ROOT/$build" ;; esac
out="$VESK_ROOT/docs/screenshots"
quit_keys="$(grep -v '^#' "$VESK_ROOT/tools/demo/quit_keys")"

SHOTS=(
  # The title is drawn from its first frame on.
  "title|demo|title; frames 10"
  # The title counts down 4 s, then the menu chain shows the menu scene.
  # With the menus, the menu's lines are drawn there.
  "menu|demo|title; wait 4500; frames 10"
  # The first level from its entry. Until the program has every element
  # type that the level uses, it cannot load it: the shot is then left out.
  # Played through the menus (when they and the player exist) this row
  # becomes "level1|demo|title; key Return; ...".
  "level1|view level1.vesk view_entry view_entry_look|title; frames 10"
)

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$VESK_ROOT" -B "$build" -G Ninja -DVESK_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target vesk_scripted >/dev/null
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

status=0
for row in "${SHOTS[@]}"; do
  IFS='|' read -r name folder steps <<<"$row"
  if [ "$folder" = demo ]; then
    game="$VESK_ROOT/demo"
  else
    read -r _ scene camera look <<<"$folder"
    game="$work/game_$name"
    mkdir -p "$game"
    for f in "$VESK_ROOT"/demo/*; do
      [ "$(basename "$f")" = game.vesk ] || ln -s "$f" "$game/"
    done
    python3 "$VESK_ROOT/tools/demo/view.py" "$game" "$scene" "$camera" "$look"
  fi
  { tr ';' '\n' <<<"$steps"; echo "shot $work/$name"; echo "key $quit_keys"; } >"$work/$name.script"
  if (cd "$game" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        "$build/vesk_scripted" "$work/$name.script") >"$work/$name.log" 2>&1; then
    # The header's lines end with CR LF.
    width="$(tr -d '\r' <"$work/$name.bif" | sed -n 's/^width //p')"
    height="$(tr -d '\r' <"$work/$name.bif" | sed -n 's/^height //p')"
    # -strip: no dates in the file, so that the same picture gives the same bytes.
    convert -size "${width}x${height}" -depth 8 "rgb:$work/$name.raw" -strip \
      -define png:compression-level=9 "$out/$name.png"
    echo "$name: docs/screenshots/$name.png (${width} x ${height})"
  elif grep -q 'undefined_active_type' "$work/$name.log"; then
    echo "$name: left out, the program does not load the scene yet:"
    grep 'undefined_active_type' "$work/$name.log" | sed 's/^/  /'
  else
    echo "$name: FAILED"; sed 's/^/  | /' "$work/$name.log"; status=1
  fi
done
exit $status
