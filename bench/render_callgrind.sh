#!/bin/sh
# Instructions per screen pixel of software-engine frames at 640 x 480,
# 2 bytes a pixel, counted under callgrind inside the frame function only
# (the load and the set-up are left out) and divided by frames x screen
# pixels. Three frame benchmarks:
#   synthetic  the render benchmark's fixed synthetic frame (depth complexity
#              about 3), BM_Frame640x480_Fixed, 10 frames of
#              vesk_bench_render_frame;
#   lit        the same frame with two dynamic lights and shadow polygons on
#              every polygon, BM_Frame640x480Lit_Fixed, 10 frames of
#              vesk_bench_render_frame_lit;
#   level1     the walk through the demo game's first level,
#              BM_Level1Walk_Fixed, 360 frames of vesk_bench_level1_frame
#              (camera, projection, clear, draw, copy to the present buffer);
#   grid KIND  10 frames of a generated grid of bench/render/scale_bench.cpp,
#              KIND as in its names (for instance 32x32/lit/cut3),
#              BM_GridFixed/KIND, vesk_bench_grid_frame.
# The frame function's thread is counted, and the drawing threads
# (VESK_DRAW_THREADS=N, default 1 here) while they draw a frame's bands.
# Usage: bench/render_callgrind.sh [build folder] [synthetic|lit|level1|grid KIND]
#        (defaults: build, synthetic)
set -eu
build=${1:-build}
which=${2:-synthetic}
case "$which" in
  synthetic) filter='BM_Frame640x480_Fixed' frame=vesk_bench_render_frame frames=10 ;;
  lit) filter='BM_Frame640x480Lit_Fixed' frame=vesk_bench_render_frame_lit frames=10 ;;
  level1) filter='BM_Level1Walk_Fixed' frame=vesk_bench_level1_frame frames=360 ;;
  grid) filter="BM_GridFixed/${3:?grid needs a kind, for instance 32x32/lit/cut3}/" frame=vesk_bench_grid_frame
    frames=10 which="grid $3" ;;
  *) echo "unknown frame benchmark: $which (synthetic, lit or level1)" >&2; exit 2 ;;
esac
bench="$build/render/vesk_render_bench"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
VESK_DRAW_THREADS=${VESK_DRAW_THREADS:-1} \
valgrind --tool=callgrind --toggle-collect="$frame" --toggle-collect='*draw_worker*' \
  --callgrind-out-file="$out/callgrind.out" \
  "$bench" --benchmark_filter="$filter" >"$out/log" 2>&1 ||
  { cat "$out/log"; exit 1; }
total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p; s/^summary: *\([0-9]*\).*/\1/p' "$out/callgrind.out" | head -n 1)
awk -v total="$total" -v frames="$frames" -v which="$which" 'BEGIN {
  pixels = 640 * 480
  printf "%s: %d frames\n", which, frames
  printf "instructions per frame: %.0f\n", total / frames
  printf "instructions per screen pixel: %.2f\n", total / frames / pixels
}'
