# Shared by run.sh and test.sh: install what is missing, then build.
# Usage: source it, then call vesk_install PKG... and vesk_build DIR [cmake args].

vesk_install() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq || return 1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || return 1
}

vesk_build() {
  local dir="$1"; shift
  cmake -S "$VESK_ROOT" -B "$VESK_ROOT/$dir" -G Ninja "$@" >/dev/null || return 1
  cmake --build "$VESK_ROOT/$dir" -j "$(nproc)" || return 1
}

VESK_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libgtest-dev libbenchmark-dev libsdl2-dev libimgui-dev libx11-dev libgl-dev)
