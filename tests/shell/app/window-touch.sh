#!/usr/bin/env bash
# The mouse in qrishell's SDL2 window on a virtual X server (Xvfb): xdotool
# clicks and drags in the hello bundle's window, alone and with Control
# (a second finger mirrored about the first) and Shift (a second finger
# moving with it), on its stage, the phone's screen (640x1136, as large as
# the window). The first finger is the mouse,
# so the content hears each press and release on its stage at the clicked
# window pixel divided by the scale (less the stage's corner). Exit
# 77 (skipped) without Xvfb, xwininfo or xdotool. XVFB_SCREEN sets the
# screen (one smaller than the stage shows it scaled down); with RENDER
# (direct or gpu) the window is presented through GL.
# Usage: window-touch.sh QRISHELL BUNDLE [RENDER]
set -uo pipefail
qrishell="$1" bundle="$2"
render=()
if [[ $# -gt 2 ]]; then
  render=(--render "$3")
  export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=2 LP_NATIVE_VECTOR_WIDTH=128
fi
for tool in Xvfb xwininfo xdotool; do command -v "$tool" >/dev/null || exit 77; done
source "$(dirname "$0")/xvfb-start.sh"
start_xvfb "${XVFB_SCREEN:-800x1200x24}"
export DISPLAY="$display"
SDL_VIDEODRIVER=x11 "$qrishell" "$bundle" ${render[@]+"${render[@]}"} --trace --seed 5 >"$work/window.log" 2>&1 &
run=$!
find_window qrishell
stage_in_window 640 1136
at() { stage_at "$1" "$2"; }
sleep 0.5
at 100 120; xdotool mousedown 1; sleep 0.2; xdotool mouseup 1
at 200 100; xdotool keydown ctrl mousedown 1; sleep 0.2; at 260 100; sleep 0.2; xdotool mouseup 1 keyup ctrl
at 50 150; xdotool keydown shift mousedown 1; sleep 0.2; at 50 210; sleep 0.2; xdotool mouseup 1 keyup shift
sleep 1
kill -TERM "$run"
wait_child 30 "$run" "qrishell to quit on its quit request"
run=""
for line in "mouseDown 100 120" "mouseUp 100 120" "mouseDown 200 100" "mouseUp 260 100" "mouseDown 50 150" "mouseUp 50 210"; do
  grep -qx "$line" "$work/window.log" || { echo "never heard: $line" >&2; cat "$work/window.log" >&2; exit 1; }
done
[[ "$status" == "0" ]] || { echo "status $status" >&2; exit 1; }
echo "the window's mouse reached the content as its first finger"
