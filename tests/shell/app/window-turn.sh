#!/usr/bin/env bash
# Ctrl with the arrows in qrishell's SDL2 window on a virtual X server
# (Xvfb): the hello bundle, launched with "orientation autoorients", hears
# the stand-in device turn left (landscape left: the stage rotatedRight)
# and back, and the window swaps its sides with the stage. Exit 77
# (skipped) without Xvfb, xwininfo or xdotool.
# Usage: window-turn.sh QRISHELL BUNDLE
set -uo pipefail
qrishell="$1" bundle="$2"
for tool in Xvfb xwininfo xdotool; do command -v "$tool" >/dev/null || exit 77; done
source "$(dirname "$0")/xvfb-start.sh"
start_xvfb 800x600x24
export DISPLAY="$display"
SDL_VIDEODRIVER=x11 "$qrishell" "$bundle" --trace -- orientation autoorients >"$work/window.log" 2>&1 &
run=$!
find_window qrishell
sleep 0.5
size() { xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
before="$(size)"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool key --window "$window" ctrl+Left
sleep 0.8
turned="$(size)"
xdotool key --window "$window" ctrl+Right
sleep 0.8
back="$(size)"
kill -TERM "$run"
wait_child 30 "$run" "qrishell to quit on its quit request"
run=""
[[ "$status" == "0" ]] || { echo "status $status" >&2; cat "$work/window.log" >&2; exit 1; }
grep -q '^orientationChange default rotatedRight ' "$work/window.log" \
  || { echo "no turn to rotatedRight" >&2; cat "$work/window.log" >&2; exit 1; }
grep -q '^orientationChange rotatedRight default ' "$work/window.log" \
  || { echo "no turn back" >&2; cat "$work/window.log" >&2; exit 1; }
IFS=x read -r w h <<<"$before"
[[ "$turned" == "${h}x${w}" && "$back" == "$before" ]] \
  || { echo "window sizes $before, $turned, $back" >&2; exit 1; }
echo "Ctrl with the arrows turned the stage and the window ($before, $turned, $back)"
