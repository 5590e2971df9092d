#!/usr/bin/env bash
# vesk and vesk_release without a display: with no video driver asked for
# they say that no display was found and end with exit code 1 at once; with
# a driver that SDL cannot start the report carries SDL's own text.
# Usage: no_display_program.sh PROGRAM DEMO_FOLDER
set -u
program="$1" demo="$2"
name="$(basename "$program")"
# Whatever the game writes goes to a user folder of this run's own.
user="$(mktemp -d)"
trap 'rm -rf "$user"' EXIT
export VESK_USER_DIR="$user"
cd "$demo" || exit 1
status=0

# expect CASE TITLE PATTERN ENV...: runs the program under env ENV..., which
# must end it within 10 s with exit code 1, the report's TITLE and PATTERN
# (grep -E) on stderr.
expect() {
  local case="$1" title="$2" pattern="$3"; shift 3
  local err
  err="$(mktemp)"
  env "$@" timeout 10 "$program" 2>"$err" >/dev/null
  local rc=$?
  if [ "$rc" -ne 1 ]; then
    echo "FAILED: $name $case: exit code $rc, expected 1"; status=1
  elif ! grep -Fxq "$title" "$err" || ! grep -Eq "$pattern" "$err"; then
    echo "FAILED: $name $case: stderr lacks '$title' or /$pattern/"; status=1
  elif grep -q 'invalid window handle' "$err"; then
    echo "FAILED: $name $case: the report hides the cause"; status=1
  elif grep -q 'RegisterClass' "$err"; then
    echo "FAILED: $name $case: the report names an inner call"; status=1
  else
    echo "$name $case: ends with 1 and says why"
  fi
  sed 's/^/  | /' "$err"
  rm -f "$err"
}

expect "with no display" 'Vesk cannot open its window' 'no display found.*SDL_VIDEODRIVER=dummy' \
  -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy
# SDL's text names the driver.
expect "with a video driver that fails" 'Vesk cannot open its window' 'vesk_no_such_driver' \
  -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=vesk_no_such_driver SDL_AUDIODRIVER=dummy
exit "$status"
