#!/bin/sh
# Instructions per screen pixel of one software-engine frame (640 x 480,
# 2 bytes a pixel, depth complexity about 3): runs the render benchmark's
# fixed-iteration frame under callgrind, collecting only inside
# vesk_bench_render_frame, and divides by frames x screen pixels.
# With "lit", the frame in which every polygon has two dynamic lights with
# shadow polygons (vesk_bench_render_frame_lit).
# Usage: bench/render_callgrind.sh [build folder] [lit]   (default: build)
set -eu
build=${1:-build}
function=vesk_bench_render_frame
filter=BM_Frame640x480_Fixed
if [ "${2:-}" = lit ]; then
  function=vesk_bench_render_frame_lit
  filter=BM_Frame640x480Lit_Fixed
fi
bench="$build/render/vesk_render_bench"
frames=10
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --toggle-collect=$function \
  --callgrind-out-file="$out/callgrind.out" \
  "$bench" --benchmark_filter="$filter" >"$out/log" 2>&1 ||
  { cat "$out/log"; exit 1; }
total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p; s/^summary: *\([0-9]*\).*/\1/p' "$out/callgrind.out" | head -n 1)
awk -v total="$total" -v frames="$frames" 'BEGIN {
  pixels = 640 * 480
  printf "instructions per frame: %.0f\n", total / frames
  printf "instructions per screen pixel: %.2f\n", total / frames / pixels
}'
