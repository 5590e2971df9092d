#!/usr/bin/env bash
# Installs what is missing, builds vesk and starts it on the demo game.
set -eu
VESK_ROOT="$(cd "$(dirname "$0")" && pwd)"
source "$VESK_ROOT/scripts_common.sh"
vesk_install "${VESK_BUILD_PACKAGES[@]}"
vesk_build build -DVESK_BENCHMARKS=OFF
if [ -x "$VESK_ROOT/build/vesk" ]; then
  cd "$VESK_ROOT/demo"
  exec "$VESK_ROOT/build/vesk"
fi
echo "built the engine libraries and their tests; there is no program to start yet"
