# shellcheck shell=bash
# shellcheck disable=SC2034  # the lists are read by the scripts that source this file
# Sourced by the build scripts: makes sure the Debian packages the build and
# the tests need are installed, through apt-get (with sudo when not root).
# The window's tests type under live keymaps (setxkbmap of x11-xkb-utils,
# xdotool) and read the window's properties (xprop of x11-utils).
KESTRANE_PACKAGES=(cmake ninja-build g++ pkg-config libsdl2-dev libpng-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev libboost-dev xvfb xauth socat telnet busybox
  xdotool x11-xkb-utils x11-utils)
# What the browser edition needs besides: Debian's Emscripten (its optimiser
# wants acorn), and for its tests headless Chromium driven by Selenium,
# websockify to bridge a duel to a native player, and xdotool (with
# setxkbmap's layouts) to type into Chromium's real window under Xvfb.
KESTRANE_WEB_PACKAGES=(emscripten node-acorn chromium chromium-driver python3-selenium websockify
  xdotool x11-xkb-utils)
# What scripts/package and scripts/package-test need besides: CPack's DEB
# generator (dpkg-shlibdeps, file), the checkers of the packages' files, and
# python3 to find a free port for the installed exchange.
KESTRANE_PACKAGING_PACKAGES=(dpkg-dev file lintian desktop-file-utils appstream groff-base man-db python3)
# What scripts/lint needs besides: Clang, clang-tidy with run-clang-tidy (a
# python3 script), and shellcheck.
KESTRANE_LINT_PACKAGES=(clang clang-tidy python3 shellcheck)

# Installs the packages named, by default KESTRANE_PACKAGES.
kestrane_install_deps() {
  local wanted=("$@")
  [ ${#wanted[@]} -eq 0 ] && wanted=("${KESTRANE_PACKAGES[@]}")
  local missing=()
  local p
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local cmd=(apt-get install -y --no-install-recommends "${missing[@]}")
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get update -qq && DEBIAN_FRONTEND=noninteractive "${cmd[@]}"
  elif command -v sudo >/dev/null 2>&1; then
    echo "Installing: ${missing[*]}" >&2
    sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive "${cmd[@]}"
  else
    echo "Missing packages. Run as root:  apt-get update && ${cmd[*]}" >&2
    return 1
  fi
}

# Configures and builds into $1 (extra CMake arguments follow).
kestrane_build() {
  local dir=$1
  shift
  cmake -S "$KESTRANE_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" --parallel "${KESTRANE_JOBS:-$(nproc)}"
}
