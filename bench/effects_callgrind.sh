#!/bin/sh
# Instructions per screen pixel of a software-engine frame of the demo
# game's first level at 640 x 480, 2 bytes a pixel, with three particle
# fountains of 200 living particles each and a lens flare in view
# (BM_EffectsFrame_Fixed), beside the same frame without them
# (BM_EffectsPlainFrame_Fixed): 10 frames of vesk_bench_effects_frame each,
# counted under callgrind inside the frame function only (the load, the
# set-up and the 2.1 s of game time that fill the fountains are left out)
# and divided by frames x screen pixels. The frame function's thread is
# counted, and the drawing threads (VESK_DRAW_THREADS=N, default 1 here)
# while they draw a frame's bands.
# Usage: bench/effects_callgrind.sh [build folder]   (default: build)
set -eu
build=${1:-build}
bench="$build/elements/generators/vesk_generators_bench"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
count() {
  VESK_DRAW_THREADS=${VESK_DRAW_THREADS:-1} \
  valgrind --tool=callgrind --toggle-collect=vesk_bench_effects_frame --toggle-collect='*draw_worker*' \
    --callgrind-out-file="$out/$1.out" \
    "$bench" --benchmark_filter="$2" >"$out/$1.log" 2>&1 ||
    { cat "$out/$1.log"; exit 1; }
  total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p; s/^summary: *\([0-9]*\).*/\1/p' "$out/$1.out" | head -n 1)
  if [ "${total:-0}" -eq 0 ]; then cat "$out/$1.log"; echo "no frame was counted for $2" >&2; exit 1; fi
  awk -v total="$total" -v which="$1" 'BEGIN {
    frames = 10
    pixels = 640 * 480
    printf "%s: %d frames, instructions per frame %.0f, per screen pixel %.2f\n", which, frames, total / frames,
      total / frames / pixels
  }'
}
count plain 'BM_EffectsPlainFrame_Fixed'
count effects 'BM_EffectsFrame_Fixed'
