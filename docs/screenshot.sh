#!/bin/sh
# Remakes docs/screenshot.png: two mervolat windows on a private Xvfb under
# openbox (so each has its title bar with the command text), a build log
# streaming on the left and a Python prompt on the right.
#
#   docs/screenshot.sh          after building (build/mervolat)
#
# Needs Xvfb, openbox, xdotool, xprop (x11-utils) and import (imagemagick).
# The build in the left window is a fresh one of this tree in a scratch
# directory, so the build tree is left alone.  Every wait polls a condition;
# everything started here is ended when the script ends.
set -eu
cd "$(dirname "$0")/.."
top=$PWD
program=$top/build/mervolat
[ -x "$program" ] || { echo "build first: $program is missing" >&2; exit 1; }

. docs/script_support.sh

Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids="$! $pids"
until_true 30 "Xvfb" test -s "$work/display"
DISPLAY=:$(cat "$work/display")
export DISPLAY
openbox >/dev/null 2>&1 &
pids="$! $pids"
until_true 30 "openbox" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'

export USER_INI="$work/user.ini"
cmake -S "$top" -B "$work/build" -DMERVOLAT_BENCHMARKS=OFF >/dev/null

# place TITLE X: waits for the window titled TITLE and puts it at X, half the screen wide.
place() {
  until_true 30 "the window $1" xdotool search --name "^$1\$"
  window=$(xdotool search --name "^$1\$" | head -n 1)
  xdotool windowsize "$window" 624 660 windowmove "$window" "$2" 16
}

(cd "$work" && exec "$program" cmake --build build -j4) &
pids="$! $pids"
place "cmake --build build -j4" 8

(cd "$work" && exec "$program" python3 -i) &
pids="$! $pids"
place "python3 -i" 648
xdotool windowactivate --sync "$window"
# "Show sent lines", the last item of the input line's context menu, so the
# pane reads as a transcript.
xdotool key shift+F10 Up Return
for line in 'import platform' 'print("Python", platform.python_version(), "on", platform.system())' \
            'print("squares:", [n * n for n in range(1, 11)])' \
            'print("their sum:", sum(n * n for n in range(1, 11)))' \
            'print("wrote", open("notes.txt", "w").write("a note\n"), "bytes")'; do
  xdotool type --delay 20 "$line"
  xdotool key Return
done

# The prompt has answered everything, and the build is well under way.
until_true 60 "the prompt's answers" test -s "$work/notes.txt"
until_true 600 "the build to get going" sh -c \
  '[ "$(find "$1/build" -name "*.o" | wc -l)" -ge 40 ]' sh "$work"
import -window root "$top/docs/screenshot.png"
echo "wrote $top/docs/screenshot.png"
