#!/usr/bin/env bash
# The hello bundle's own NativeWindow ("secondwindow") in a second SDL2
# window of qrishell on a virtual X server (Xvfb): the window, titled
# "second", is its bounds' 320x200 and a screenshot of it comes to equal the
# headless run's window-1 frame 1 (every pixel exact); a quit request
# (SIGTERM) closes both windows ("close" on each) before "exiting", and the
# run ends with status 0. Exit 77 (skipped) without Xvfb, xwd, xwininfo or
# ImageMagick.
# Usage: window-second.sh QRISHELL BUNDLE
set -uo pipefail
qrishell="$1" bundle="$2"
for tool in Xvfb xwd xwininfo convert compare identify; do command -v "$tool" >/dev/null || exit 77; done
source "$(dirname "$0")/xvfb-start.sh"
start_xvfb 800x1200x24
"$qrishell" "$bundle" --headless --frames 2 --png "$work/headless" --snapshots 1 -- secondwindow >/dev/null 2>&1 || exit 1
DISPLAY="$display" SDL_VIDEODRIVER=x11 "$qrishell" "$bundle" --trace -- windowevents secondwindow >"$work/window.log" 2>&1 &
run=$!
quit_once_shown second "$work/headless/window-1-frame-0001.png"
[[ "$width" == "320" && "$height" == "200" ]] || { echo "the second window is ${width}x${height}" >&2; exit 1; }
closes="$(grep -c '^window close cancelable false closed true$' "$work/window.log")"
[[ "$closes" == "2" ]] || { echo "$closes windows closed:" >&2; cat "$work/window.log" >&2; exit 1; }
grep -qx "exiting" "$work/window.log" || { echo "no exiting event:" >&2; cat "$work/window.log" >&2; exit 1; }
[[ "$status" == "0" ]] || { echo "status $status" >&2; exit 1; }
echo "the second window showed its frame at ${width}x${height} and closed with the stage's on the quit"
