#!/usr/bin/env bash
# The host layer serves the platform: no file in platform/host/ includes a
# header of the platform outside platform/host/ (core's are allowed).
# Usage: bash host_layering.sh SOURCE_ROOT
set -u
root="$1"
found="$(grep -rn '#include "platform/' "$root/platform/host" | grep -v '#include "platform/host/')"
if [ -n "$found" ]; then
  echo "FAILED: the host layer reaches up:"
  echo "$found"
  exit 1
fi
echo "the host layer includes only its own and core's headers"
