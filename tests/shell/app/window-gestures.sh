#!/usr/bin/env bash
# Drags in qrishell's SDL2 window on a virtual X server (Xvfb), by xdotool,
# with Control held (a second finger mirrored about the press), with Shift
# held (a second finger moving along) and alone (a quick 70-pixel drag to
# the left), give the content the same traces as finger lines of the same
# moves in view points (the clicked stage pixel halved) played headless:
# in the hello bundle's gesture mode (zoom, pan, swipe) and in its touch
# point mode (both fingers' touches). Exit 77 (skipped) without Xvfb,
# xwininfo or xdotool.
# Usage: window-gestures.sh QRISHELL BUNDLE
set -uo pipefail
qrishell="$1" bundle="$2"
for tool in Xvfb xwininfo xdotool; do command -v "$tool" >/dev/null || exit 77; done
source "$(dirname "$0")/xvfb-start.sh"
start_xvfb 800x1200x24
export DISPLAY="$display"
# The moves as finger lines, in view points.
cat >"$work/fingers.txt" <<'LINES'
100 touch-begin 1 100 150
100 touch-begin 2 100 150
300 touch-move 1 100 100
300 touch-move 2 100 200
500 touch-end 1 100 100
500 touch-end 2 100 200
1200 touch-begin 1 50 300
1200 touch-begin 2 50 300
1400 touch-move 1 80 300
1400 touch-move 2 80 300
1600 touch-end 1 80 300
1600 touch-end 2 80 300
2300 touch-begin 1 150 400
2350 touch-move 1 80 400
2400 touch-end 1 80 400
LINES
# What the content heard, without the frame counter and the quit's exiting.
heard() { grep -v -e '^frame ' -e '^exiting$' "$1"; }
for mode in gestures touches; do
  "$qrishell" "$bundle" --headless --frames 200 --seed 5 --input "$work/fingers.txt" -- "$mode" >"$work/headless.log" 2>&1 || {
    echo "$mode: the headless run failed" >&2; cat "$work/headless.log" >&2; exit 1; }
  SDL_VIDEODRIVER=x11 "$qrishell" "$bundle" --trace --seed 5 -- "$mode" >"$work/window.log" 2>&1 &
  run=$!
  find_window qrishell
  stage_in_window 640 1136
  sleep 0.5
  stage_at 200 300; xdotool keydown ctrl mousedown 1; sleep 0.2; stage_at 200 200; sleep 0.2; xdotool mouseup 1 keyup ctrl
  sleep 0.7
  stage_at 100 600; xdotool keydown shift mousedown 1; sleep 0.2; stage_at 160 600; sleep 0.2; xdotool mouseup 1 keyup shift
  sleep 0.7
  stage_at 300 800; xdotool mousedown 1; sleep 0.05; stage_at 160 800; sleep 0.05; xdotool mouseup 1
  sleep 1
  kill -TERM "$run"
  wait_child 30 "$run" "qrishell to quit on its quit request"
  run=""
  [[ "$status" == "0" ]] || { echo "$mode: status $status" >&2; cat "$work/window.log" >&2; exit 1; }
  if ! diff <(heard "$work/headless.log") <(heard "$work/window.log") >"$work/diff.txt"; then
    echo "$mode: the window's traces differ from the headless ones (< headless, > window):" >&2
    cat "$work/diff.txt" >&2
    exit 1
  fi
  # The traces are there at all (not two runs alike in hearing nothing).
  case "$mode" in
    gestures) expected=("gestureZoom begin 200 300 scale 1 1 rotation 0 offset 0 0"
                        "gesturePan begin 100 600 scale 1 1 rotation 0 offset 30 0"
                        "gestureSwipe all 300 800 scale 1 1 rotation 0 offset -1 0") ;;
    touches) expected=("touchMove 1 200 400" "touchMove 3 160 600" "touchEnd 4 160 800 primary") ;;
  esac
  for line in "${expected[@]}"; do
    grep -qx "$line" "$work/window.log" || { echo "$mode: never heard: $line" >&2; cat "$work/window.log" >&2; exit 1; }
  done
done
echo "the window's Control, Shift and plain drags gave the headless traces"
