#!/bin/sh
# Sets mervolat up on a fresh Debian machine: installs what is missing,
# builds, and then either opens the window on a demo command (default) or
# runs every test (--test).
#
#   ./setup.sh            build and open the demo window (without a display:
#                         build, and say how to run it)
#   ./setup.sh --test     build and run all tests (unit, headless, Xvfb), then
#                         the builds of CMakePresets.json: the SDL2 host, again
#                         under AddressSanitizer+UndefinedBehaviorSanitizer and
#                         under ThreadSanitizer, and the fuzz targets on their
#                         corpus.  Every build treats warnings as errors, and
#                         .ci/lint checks the formatting and clang-tidy.
#
# It exits non-zero only when something failed: installing, building, a test,
# or the demo window.
set -eu
cd "$(dirname "$0")"

mode=run
case "${1:-}" in
  --test) mode=test ;;
  "" ) ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

packages="build-essential cmake pkg-config libx11-dev libxext-dev libwayland-dev wayland-protocols libxkbcommon-dev
  xkb-data libfreetype-dev libfontconfig-dev
  libsqlite3-dev libharfbuzz-dev libicu-dev libatk-bridge2.0-dev libdbus-1-dev fonts-dejavu-core libgtest-dev libgmock-dev libbenchmark-dev coreutils python3"
if [ "$mode" = test ]; then
  packages="$packages xvfb xauth xdotool libxtst-dev xclip x11-utils x11-xkb-utils imagemagick man-db groff-base
    desktop-file-utils dpkg-dev file lintian appstream libsdl2-dev openbox openssh-client git dbus at-spi2-core python3-pyatspi orca clang libclang-rt-dev clang-format clang-tidy fonts-noto-color-emoji fonts-lohit-deva
    sway weston grim wtype wl-clipboard foot util-linux dunst xsettingsd"
fi

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
fi

jobs=$(nproc 2>/dev/null || echo 2)
if [ "$mode" = test ]; then
  cmake --preset normal
  cmake --build --preset normal -j "$jobs"
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build -j "$jobs"
fi
cat <<EOF

The build succeeded.  The program is $PWD/build/mervolat.
Run it on a command from here:   build/mervolat CMD ...   (for example: build/mervolat python3 -i)
Run every test:                  ./setup.sh --test
EOF

if [ "$mode" = test ]; then
  # The formatting and clang-tidy, on the normal build's compile commands.
  .ci/lint build
  ctest --preset normal -j "$jobs"
  # The other desktop host against the host tests, the suites under the
  # sanitizers (the end-to-end and packaging tests run on the normal build
  # only), and the libFuzzer binaries on their corpus: see CMakePresets.json.
  for preset in sdl asan-ubsan tsan fuzz; do
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
  done
  echo
  echo "Every test passed."
elif [ -z "${DISPLAY:-}" ]; then
  echo
  echo "There is no display here (DISPLAY is not set), so no demo window: run the program from a desktop session."
else
  exec build/mervolat 'echo "mervolat demo: type a line and press Enter; cat numbers it."; cat -n'
fi
