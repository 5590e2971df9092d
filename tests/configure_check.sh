#!/usr/bin/env bash
# The build's configure step: with the tests off it needs none of the test
# packages (GoogleTest, Google Benchmark, X11 headers) and still makes both
# programs; without the Dear ImGui backends it stops with a text that names
# the package to reinstall.
# Usage: configure_check.sh SOURCE_FOLDER SCRATCH_FOLDER
set -u
source_folder="$1" scratch="$2"
status=0
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

if cmake -S "$source_folder" -B "$scratch/programs" -G Ninja -DVESK_TESTS=OFF \
     -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
     -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON >"$scratch/programs.log" 2>&1; then
  targets="$(ninja -C "$scratch/programs" -t targets all 2>/dev/null)"
  for program in vesk vesk_release; do
    echo "$targets" | grep -q "^$program:" || { echo "FAILED: no target $program with the tests off"; status=1; }
  done
  if echo "$targets" | grep -Eq '^[a-z_]+_(tests|bench):'; then
    echo "FAILED: test or benchmark targets with the tests off"; status=1
  fi
  [ $status -eq 0 ] && echo "the programs configure without the test packages"
else
  echo "FAILED: configure with the tests off needs a test package:"; tail -20 "$scratch/programs.log"; status=1
fi

if cmake -S "$source_folder" -B "$scratch/imgui" -G Ninja -DVESK_TESTS=OFF \
     -DVESK_IMGUI_BACKENDS="$scratch/no_backends" >"$scratch/imgui.log" 2>&1; then
  echo "FAILED: configure without the ImGui backends succeeded"; status=1
elif tr -s ' \n' '  ' <"$scratch/imgui.log" | grep -q 'reinstall the package libimgui-dev'; then
  echo "without the ImGui backends the configure names libimgui-dev"
else
  echo "FAILED: the configure's text does not name libimgui-dev:"; tail -20 "$scratch/imgui.log"; status=1
fi
exit $status
