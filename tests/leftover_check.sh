#!/usr/bin/env bash
# Runs a test program and fails when it leaves anything in the temporary
# folder. As root the program gets a /tmp of its own (a private mount), so
# that even paths written as /tmp are seen; otherwise TMPDIR points to a
# fresh folder (also when the program or the working folder lies under
# /tmp, which the private mount would hide).
# Usage: leftover_check.sh PROGRAM [ARGUMENTS...]
set -u
fresh="$(mktemp -d)" || exit 1
under_tmp() { case "$(readlink -f "$1")/" in /tmp/*) return 0 ;; esac; return 1; }
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null 2>&1 && ! under_tmp "$1" && ! under_tmp "$PWD"; then
  unshare -m sh -c 'mount --bind "$0" /tmp && exec env TMPDIR=/tmp "$@"' "$fresh" "$@"
else
  env TMPDIR="$fresh" "$@"
fi
rc=$?
left="$(ls -A "$fresh")"
rm -rf "$fresh"
if [ -n "$left" ]; then
  echo "FAILED: $(basename "$1") left in the temporary folder:"
  echo "$left" | sed 's/^/  /'
  exit 1
fi
[ "$rc" -eq 0 ] || { echo "FAILED: $(basename "$1") ended with $rc"; exit 1; }
echo "$(basename "$1"): nothing left in the temporary folder"
