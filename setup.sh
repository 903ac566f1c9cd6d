#!/bin/sh
# Sets mervolat up on a fresh Debian machine: installs what is missing,
# builds, and then either opens the window on a demo command (default) or
# runs every test (--test).
#
#   ./setup.sh            build and open the demo window (without a display:
#                         build, and say how to run it)
#   ./setup.sh --test     build and run all tests (unit, headless, Xvfb), then
#                         again under AddressSanitizer+UndefinedBehaviorSanitizer
#                         and under ThreadSanitizer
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

packages="build-essential cmake pkg-config libx11-dev libfreetype-dev libfontconfig-dev
  libsqlite3-dev libharfbuzz-dev libicu-dev fonts-dejavu-core libgtest-dev libgmock-dev libbenchmark-dev coreutils python3"
if [ "$mode" = test ]; then
  packages="$packages xvfb xauth xdotool xclip x11-utils x11-xkb-utils imagemagick man-db groff-base
    desktop-file-utils dpkg-dev file lintian appstream libsdl2-dev openbox fonts-noto-color-emoji fonts-lohit-deva"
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
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
cat <<EOF

The build succeeded.  The program is $PWD/build/mervolat.
Run it on a command from here:   build/mervolat CMD ...   (for example: build/mervolat python3 -i)
Run every test:                  ./setup.sh --test
EOF

if [ "$mode" = test ]; then
  ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600
  # The other desktop host, SDL2, against the same host tests.
  cmake -S . -B build-sdl -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMERVOLAT_HOST=sdl -DMERVOLAT_BENCHMARKS=OFF
  cmake --build build-sdl -j "$jobs" --target host_desktop_test
  ctest --test-dir build-sdl --output-on-failure -j "$jobs" --timeout 600 -R Desktop
  # The same suites under the sanitizers; the end-to-end and packaging tests
  # run on the normal build only.
  for sanitizer in address,undefined thread; do
    dir=build-$(echo "$sanitizer" | tr , -)
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMERVOLAT_SANITIZE="$sanitizer" -DMERVOLAT_BENCHMARKS=OFF
    cmake --build "$dir" -j "$jobs"
    LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
      ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 -LE whole-program
  done
  echo
  echo "Every test passed."
elif [ -z "${DISPLAY:-}" ]; then
  echo
  echo "There is no display here (DISPLAY is not set), so no demo window: run the program from a desktop session."
else
  exec build/mervolat 'echo "mervolat demo: type a line and press Enter; cat numbers it."; cat -n'
fi
