#!/bin/sh
# Remakes docs/scale-1x.png and docs/scale-2x.png: one mervolat window under
# openbox with its output scrolled, its context menu open and a submenu
# beside it, at 96 dpi and at 192 dpi (Xft.dpi, as a desktop's scaling sets it).
#
#   docs/scale_screenshots.sh   after building (build/mervolat)
#
# Needs Xvfb, openbox, xdotool, xrdb, xprop and import.  Every wait polls a
# condition; everything started here is ended when the script ends.
set -eu
cd "$(dirname "$0")/.."
program=$PWD/build/mervolat
[ -x "$program" ] || { echo "build first: $program is missing" >&2; exit 1; }

. docs/script_support.sh

# shot SCALE WIDTH HEIGHT: one picture at SCALE (1 or 2) on a screen of that size.
shot() {
  scale=$1
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "$2x$3x24" -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
  server=$!
  pids="$server $pids"
  until_true 30 "Xvfb" test -s "$work/display"
  DISPLAY=:$(cat "$work/display")
  export DISPLAY
  echo "Xft.dpi: $((96 * scale))" | xrdb -merge
  openbox >/dev/null 2>&1 &
  manager=$!
  pids="$manager $pids"
  until_true 30 "openbox" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
  USER_INI="$work/user-$scale.ini" "$program" 'seq -f "line %g of a long output, wider than the pane is" 1 80; cat' &
  window_pid=$!
  pids="$window_pid $pids"
  until_true 30 "the window" xdotool search --onlyvisible --pid "$window_pid"
  window=$(xdotool search --onlyvisible --pid "$window_pid" | head -n 1)
  xdotool windowsize "$window" $((360 * scale)) $((240 * scale)) windowmove "$window" $((40 * scale)) $((60 * scale))
  sleep 0.5
  # The context menu at the input line, then the pointer resting on "Text colour".
  xdotool mousemove $((40 * scale + 120 * scale)) $((60 * scale + 240 * scale - 6 * scale)) click 3
  sleep 0.5
  xdotool mousemove_relative -- $((20 * scale)) -$((48 * scale))
  sleep 0.3
  xdotool mousemove_relative -- 0 -$((80 * scale))
  sleep 0.8
  import -window root "docs/scale-${scale}x.png"
  kill "$window_pid" "$manager" "$server" 2>/dev/null || true
  wait "$window_pid" "$manager" "$server" 2>/dev/null || true
}

shot 1 960 600
shot 2 1920 1200
echo "wrote docs/scale-1x.png and docs/scale-2x.png"
