#!/usr/bin/env bash
# The whole game's frame in a fight, headless: vesk_scripted plays the demo's
# first level from the menu, turns the player from the annex to the court
# while the library's lanternhead comes to meet it, then walks forward with
# the nail gun's trigger held, and measures the frames meanwhile: every
# frame with the creatures, their brains, the shots, the effects and the
# head-up display, the game's ticks and the present beside the drawing.
# Prints the frames' median and 90th percentile (frames per second), then,
# under callgrind, the instructions per screen pixel of the measured frames
# alone (all threads; the start and the level's load are not counted).
#
#   bench/program/fight_walk.sh [BUILD_FOLDER] [FRAMES] [CALLGRIND_FRAMES]
#                               (build, 2000, 60; CALLGRIND_FRAMES 0 skips it)
set -eu
VESK_ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-build}"
frames="${2:-2000}"
callgrind_frames="${3:-60}"
case "$build" in /*) ;; *) build="$VESK_ROOT/$build" ;; esac
cmake --build "$build" --target vesk_scripted >/dev/null
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export VESK_USER_DIR="$work/user"
quit_keys="$(grep -v '^#' "$VESK_ROOT/tools/demo/quit_keys")"

script() {
  cat <<EOF
title
panel options
key Home
selected start level
key Return
panel select level
key Return
console precalculate scene statics (level1.vesk) ... ready.
frames 30
hold Left 1500
frames 60
down Left_Ctrl
down W
measure $1
up W
up Left_Ctrl
may-end
key $quit_keys
EOF
}

cd "$VESK_ROOT/demo"
script "$frames" >"$work/script"
"$build/vesk_scripted" "$work/script" 2>&1 >/dev/null | sed 's/scripted:/\nscripted:/g' | grep 'frames measured' |
  sed 's/^scripted: /walk in a fight, 640 x 480: /'
[ "$callgrind_frames" -gt 0 ] || exit 0
script "$callgrind_frames" >"$work/script"
valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$work/callgrind.out" \
  "$build/vesk_scripted" "$work/script" >/dev/null 2>"$work/log" || { tail -20 "$work/log"; exit 1; }
total="$(callgrind_annotate "$work/callgrind.out" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')"
awk -v ir="$total" -v n="$callgrind_frames" \
  'BEGIN { printf "walk in a fight: %.2f instructions per screen pixel (%d frames under callgrind)\n", ir / (n * 640 * 480), n }'
