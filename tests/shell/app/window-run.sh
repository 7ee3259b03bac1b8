#!/usr/bin/env bash
# Runs the hello bundle in qrishell's SDL2 window on a virtual X server
# (Xvfb) until a screenshot of the window equals the headless frame 1 of
# the same seed as the window shows it (on the default 800x1200 screen the
# phone's 640x1136 stage is as large as the window, every pixel exact),
# then asks it to quit (SIGTERM, which the window system turns into a quit
# request): the application hears "exiting" and the run ends with status
# 0. Exit 77 (skipped) without Xvfb, xwd, xwininfo or ImageMagick. With
# RENDER (direct or gpu) both runs take that render mode: the window is
# then presented through GL (Mesa's software rasteriser). The words after
# RENDER go to both runs (an input file, the content's arguments).
# XVFB_SCREEN sets the screen (a screen the stage does not fit shows it
# scaled down), WINDOW_FRAME the headless frame the window must show,
# WINDOW_SIZE (WIDTHxHEIGHT) the size the window must have then.
# Usage: window-run.sh QRISHELL BUNDLE [RENDER [WORDS...]]
set -uo pipefail
qrishell="$1" bundle="$2"
render=()
if [[ $# -gt 2 ]]; then
  render=(--render "$3")
  export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=2 LP_NATIVE_VECTOR_WIDTH=128
fi
words=("${@:4}")
frame="${WINDOW_FRAME:-1}"
for tool in Xvfb xwd xwininfo convert compare identify; do command -v "$tool" >/dev/null || exit 77; done
source "$(dirname "$0")/xvfb-start.sh"
start_xvfb "${XVFB_SCREEN:-800x1200x24}"
"$qrishell" "$bundle" ${render[@]+"${render[@]}"} --headless --frames $((frame + 1)) --seed 5 --png "$work/headless" --snapshots "$frame" \
  ${words[@]+"${words[@]}"} >/dev/null 2>&1 || exit 1
DISPLAY="$display" SDL_VIDEODRIVER=x11 "$qrishell" "$bundle" ${render[@]+"${render[@]}"} --trace --seed 5 ${words[@]+"${words[@]}"} \
  >"$work/window.log" 2>&1 &
run=$!
shown=""
window_shows qrishell "$(printf '%s/headless/frame-%04d.png' "$work" "$frame")" && shown=1
if [[ -z "$shown" ]]; then
  echo "the window never showed the headless frame $frame (last difference: $differing pixels)" >&2
  cat "$work/window.log" >&2
  exit 1
fi
if [[ -n "${WINDOW_SIZE:-}" ]]; then
  window_geometry qrishell
  [[ "${width}x${height}" == "$WINDOW_SIZE" ]] || { echo "the window is ${width}x${height}, not $WINDOW_SIZE" >&2; exit 1; }
fi
kill -TERM "$run"
wait_child 30 "$run" "qrishell to quit on its quit request"
run=""
grep -qx "exiting" "$work/window.log" || { echo "no exiting event:" >&2; cat "$work/window.log" >&2; exit 1; }
[[ "$status" == "0" ]] || { echo "status $status" >&2; exit 1; }
head -n 2 "$work/window.log" | tr '\n' ' '
echo "the window showed the frame and quit on request"
