#!/usr/bin/env bash
# Start-up time of vesk on the demo, headless: from the process's start to
# the first presented frame that shows the title. vesk_scripted (vesk with a
# script) reports the time from its main and ends the process right there;
# the wall time of the whole process (exec to that exit) is taken beside it.
# Prints the median and the spread of RUNS runs (after one warm-up run).
#
#   bench/program/first_frame.sh [BUILD_FOLDER] [RUNS]    (build, 11)
set -eu
VESK_ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-build}"
runs="${2:-11}"
case "$build" in /*) ;; *) build="$VESK_ROOT/$build" ;; esac
cmake --build "$build" --target vesk_scripted >/dev/null
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# Whatever the game writes goes to a user folder of this run's own.
user="$(mktemp -d)"
trap 'rm -rf "$user"' EXIT
export VESK_USER_DIR="$user"
cd "$VESK_ROOT/demo"
inner=() outer=()
for i in $(seq 0 "$runs"); do
  start=$(date +%s%N)
  line="$(printf 'title\nexit-now\n' | "$build/vesk_scripted" - 2>&1 >/dev/null | grep 'first picture presented')"
  end=$(date +%s%N)
  [ "$i" -eq 0 ] && continue
  inner+=("$(sed 's/.*presented \([0-9.]*\) ms.*/\1/' <<<"$line")")
  outer+=("$(awk "BEGIN { printf \"%.1f\", ($end - $start) / 1e6 }")")
done
summary() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { printf "median %.1f ms (min %.1f, max %.1f, %d runs)", a[int((NR + 1) / 2)], a[1], a[NR], NR }'; }
echo "first title frame after main:   $(summary "${inner[@]}")"
echo "process start to that frame:    $(summary "${outer[@]}")"
