#!/usr/bin/env bash
# Installs what is missing, builds the test suite twice (plain, and under
# AddressSanitizer + UndefinedBehaviorSanitizer), runs both, then runs each
# fuzz target for a bounded time.
set -u
VESK_ROOT="$(cd "$(dirname "$0")" && pwd)"
source "$VESK_ROOT/scripts_common.sh"
vesk_install "${VESK_BUILD_PACKAGES[@]}" libgl1 libgl1-mesa-dri clang libclang-rt-14-dev xvfb xauth x11-utils x11-apps imagemagick sox libsox-fmt-all sndfile-programs valgrind || exit 1

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
jobs="$(nproc)"
status=0

run_suite() {
  local dir="$1"; shift
  echo "== build $dir"
  vesk_build "$dir" "$@" || { status=1; return; }
  echo "== test $dir"
  (cd "$VESK_ROOT/$dir" && ctest --output-on-failure -j "$jobs" --timeout 300) || status=1
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
# What SDL's X11 side (D-Bus, Xlib) keeps until the end is not ours.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$VESK_ROOT/tests/platform/x11_leaks.supp" \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DVESK_SANITIZE=ON -DVESK_BENCHMARKS=OFF

# Fuzz targets: fuzz/<name>.cpp with a seed corpus in fuzz/corpus/<name>/.
if ls "$VESK_ROOT"/fuzz/*.cpp >/dev/null 2>&1; then
  echo "== build fuzz"
  if vesk_build build-fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
       -DVESK_FUZZ=ON -DVESK_BENCHMARKS=OFF; then
    seconds="${VESK_FUZZ_SECONDS:-60}"
    pids=()
    names=()
    for src in "$VESK_ROOT"/fuzz/*.cpp; do
      name="$(basename "$src" .cpp)"
      corpus="$VESK_ROOT/build-fuzz/corpus/$name"
      mkdir -p "$corpus"
      cp -r "$VESK_ROOT/fuzz/corpus/$name/." "$corpus/" 2>/dev/null || true
      "$VESK_ROOT/build-fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$VESK_ROOT/build-fuzz/$name-" "$corpus" >"$VESK_ROOT/build-fuzz/$name.log" 2>&1 &
      pids+=($!)
      names+=("$name")
    done
    for i in "${!pids[@]}"; do
      if wait "${pids[$i]}"; then
        echo "fuzz ${names[$i]}: no crash, hang or leak in ${seconds} s"
      else
        echo "fuzz ${names[$i]}: FAILED"; tail -40 "$VESK_ROOT/build-fuzz/${names[$i]}.log"; status=1
      fi
    done
  else
    status=1
  fi
fi

[ $status -eq 0 ] && echo "vesk: all suites passed" || echo "vesk: FAILURES above"
exit $status
