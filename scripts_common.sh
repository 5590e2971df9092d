# Shared by run.sh and test.sh: install what is missing, then build.
# Usage: source it, then call vesk_install PKG... and
# vesk_build DIR [cmake args] [--targets TARGET...].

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

# Tests: at most 8 at once, the machine may be shared.
vesk_jobs() {
  local n
  n="$(nproc)"
  [ "$n" -gt 8 ] && n=8
  echo "$n"
}

# Builds: one compile per core (about half a gigabyte each at most).
vesk_build_jobs() {
  nproc
}

vesk_build() {
  local dir="$1"; shift
  local args=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--targets" ]; do args+=("$1"); shift; done
  [ $# -gt 0 ] && { shift; targets=("$@"); }
  cmake -S "$VESK_ROOT" -B "$VESK_ROOT/$dir" -G Ninja "${args[@]}" >/dev/null || return 1
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$VESK_ROOT/$dir" -j "$(vesk_build_jobs)" --target "${targets[@]}" || return 1
  else
    cmake --build "$VESK_ROOT/$dir" -j "$(vesk_build_jobs)" || return 1
  fi
}

# What the programs need to build.
# libx11-dev: the picture of an 8-bit X display goes through Xlib.
# libgl-dev: our Glide library is drawn with OpenGL.
VESK_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libsdl2-dev libimgui-dev libx11-dev libgl-dev)

# What the tests need besides, and who uses it.
VESK_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev  # the test and benchmark programs
  libx11-dev                                  # x11_poke and the tests of real windows and boxes
  xvfb                                        # Xvfb, started by tests/x11/on_xvfb.sh
  openbox                                     # the window manager of the maximise tests
  python3                                     # the texture converter and the tests' scripts
  xfonts-base                                 # the fonts of SDL's message boxes under Xvfb
  x11-utils                                   # xwininfo, xprop
  x11-apps                                    # xwd
  xdotool                                     # the keys of the demo played under Xvfb
  libgl1 libgl1-mesa-dri                      # Mesa's OpenGL under Xvfb (both engines)
  imagemagick                                 # convert: rendered pictures as PNG
  sox libsox-fmt-all sndfile-programs         # sox, sndfile-metadata-set: WAVE files
  valgrind                                    # the memory managers under memcheck
  clang libclang-rt-14-dev                    # the libFuzzer targets
  libccd-dev                                  # the collision tests' second opinion on overlap (GJK)
)
