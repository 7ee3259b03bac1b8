#!/usr/bin/env bash
# The motion keys in qrishell's SDL2 window on a virtual X server (Xvfb):
# the hello bundle, launched with "sensors", traces its accelerometer; the
# right arrow tilts the stand-in device (the event's x grows above 0, one
# small step a sample) and S shakes it (a jolt of more than a g). Exit 77
# (skipped) without Xvfb, xwininfo or xdotool.
# Usage: window-tilt.sh QRISHELL BUNDLE
set -uo pipefail
qrishell="$1" bundle="$2"
for tool in Xvfb xwininfo xdotool; do command -v "$tool" >/dev/null || exit 77; done
source "$(dirname "$0")/xvfb-start.sh"
start_xvfb 800x1200x24
export DISPLAY="$display"
SDL_VIDEODRIVER=x11 "$qrishell" "$bundle" --trace --seed 5 -- sensors interval=50 >"$work/window.log" 2>&1 &
run=$!
find_window qrishell
sleep 0.5
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
for _ in 1 2 3; do xdotool key --window "$window" Right; sleep 0.2; done
sleep 0.5
# A shake jolts the samples of 200 ms, so the script's timer reads at
# least one of them (see below): three shakes, at least one heard.
for _ in 1 2 3; do xdotool key --window "$window" s; sleep 0.3; done
sleep 0.2
kill -TERM "$run"
wait_child 30 "$run" "qrishell to quit on its quit request"
run=""
[[ "$status" == "0" ]] || { echo "status $status" >&2; cat "$work/window.log" >&2; exit 1; }
# "accelerometer <timestamp> <x> <y> <z> at <getTimer>". The script's 50 ms
# timer, served at frames the 1/60 s display ticks place 33 or 50 ms apart,
# now and then reads a sample late, when the next has replaced it: a tilt
# step is measured per 50 ms of the samples' own time stamps.
awk '$1 == "accelerometer" && $2 ~ /^[0-9]/ { n++; d = ($3 - x) ^ 2 + ($4 - y) ^ 2 + ($5 - z) ^ 2; steps = ($2 - t) / 50
                                              if (n > 1 && d > 1) jolts++;
                                              else if (n > 1 && steps > 0 && d / (steps * steps) >= 0.01) big++;
                                              if ($3 > max) max = $3; x = $3; y = $4; z = $5; t = $2 }
     END { if (n < 5) { print "too few samples: " n; exit 1 }
           if (max < 0.5) { print "the arrows never tilted the device: largest x " max; exit 1 }
           if (big > 0) { print big " tilt steps of 0.1 g or more"; exit 1 }
           if (jolts < 1) { print "the shake never came"; exit 1 } }' "$work/window.log" \
  || { cat "$work/window.log" >&2; exit 1; }
echo "the window's arrows tilted the device and S shook it"
