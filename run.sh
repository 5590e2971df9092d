#!/usr/bin/env bash
# Installs what is missing, builds the two programs (not the tests) and
# starts vesk on the demo game.
set -eu
VESK_ROOT="$(cd "$(dirname "$0")" && pwd)"
source "$VESK_ROOT/scripts_common.sh"
vesk_install "${VESK_BUILD_PACKAGES[@]}"
# A build folder that test.sh made keeps its settings; a new one has no tests.
args=()
[ -f "$VESK_ROOT/build/CMakeCache.txt" ] || args+=(-DVESK_TESTS=OFF)
vesk_build build "${args[@]}" --targets vesk vesk_release
cd "$VESK_ROOT/demo"
exec "$VESK_ROOT/build/vesk"
