#!/usr/bin/env bash
# The lab in qrishell's SDL2 window on a virtual X server (Xvfb) of 800x600,
# smaller than the phone's 640x1136 stage: the window opens scaled to fit
# (its height the screen's, its shape the stage's), and xdotool's clicks on
# the shelf button, where the scripted session taps it, open the shelf. A
# screenshot of the window (xwd) is then nearer, pixel for pixel, to the
# session's headless frame of the open shelf than to its frame of the welcome
# before it, both scaled to the window's size. The window runs on the wall
# clock, so each tap waits for what the window shows, not for a time: it
# comes once a screenshot is nearer to the session's frame just before that
# tap than to the frames around it. The content's trace lines go to the
# sandbox's log, not to the terminal; a Control-pinch released leaves the
# window as it was. Exit 77 (skipped) without Xvfb,
# xwininfo, xdotool, xwd or ImageMagick.
# Usage: window-shelf.sh QRISHELL BUNDLE LABSESSION SESSION_DIR
set -uo pipefail
qrishell="$1" bundle="$2" labsession="$3" here="$4"
for tool in Xvfb xwininfo xdotool xwd convert compare; do command -v "$tool" >/dev/null || exit 77; done
source "$here/../../shell/app/xvfb-start.sh"
start_xvfb 800x600x24
# The session's taps on the shelf button (stage pixels) and its frames of
# the welcome before them and of the open shelf (tests/lab/session.frames).
# session.input names them in lines "# window: first tap at MS X Y".
marker() { sed -n "s/^# window: $1 at //p" "$here/../session.input" | head -1; }
read -r first_ms x y <<<"$(marker 'first tap')"
read -r second_ms x2 y2 <<<"$(marker 'second tap')"
closed="$(awk '$2 == "welcome" { print $1 }' "$here/../session.frames")"
open="$(awk '$2 == "shelf" { print $1 }' "$here/../session.frames")"
[[ -n "$first_ms" && -n "$second_ms" && -n "$closed" && -n "$open" ]] || { echo "the session names no shelf taps or frames" >&2; exit 1; }
# The frames just before each tap, at the session's 30 frames a second.
before() { awk -v ms="$1" 'BEGIN { print int(ms * 30 / 1000) - 1 }'; }
first="$(before "$first_ms")" second="$(before "$second_ms")"
# And a frame some 0.4 s before the first tap, while the welcome banner has
# not yet come in: the window must be past it before the first tap.
early=$((first - 12))
"$labsession" "$bundle" --input "$here/../session.input" --sandbox "$work/headless" --restart-frames 0 \
  --png "$work/png" --snapshots "$closed,$early,$first,$second,$open" >/dev/null || exit 1

export DISPLAY="$display"
SDL_VIDEODRIVER=x11 "$qrishell" "$bundle" --sandbox "$work/sandbox" --seed 5 >"$work/window.log" 2>&1 &
run=$!
geometry=""
for _ in $(seq 150); do
  sleep 0.1
  geometry="$(xwininfo -name qrishell 2>/dev/null)" && break
done
[[ -n "$geometry" ]] || { echo "the window never appeared" >&2; cat "$work/window.log" >&2; exit 1; }
field() { sed -n "s/.*$1: *//p" <<<"$geometry"; }
left="$(field 'Absolute upper-left X')" top="$(field 'Absolute upper-left Y')" width="$(field Width)" height="$(field Height)"
# Scaled to fit: the screen's height, the stage's shape.
if (( height != 600 || width != 640 * 600 / 1136 )); then
  echo "the window is ${width}x${height}, not the stage scaled to the 800x600 screen" >&2
  exit 1
fi
click() {   # at a stage pixel, through the window's scale
  xdotool mousemove --sync $((left + $1 * width / 640)) $((top + $2 * height / 1136)) mousedown 1
  sleep 0.1
  xdotool mouseup 1
}
shoot() { xwd -root -silent | convert xwd:- -crop "${width}x${height}+${left}+${top}" +repage "$work/shot.png"; }
for frame in "$closed" "$early" "$first" "$second" "$open"; do   # the headless frames at the window's size
  convert "$work/png/$(printf 'frame-%04d.png' "$frame")" -resize "${width}x${height}!" "$work/scaled-$frame.png"
done
distance() {   # root-mean-square difference of the screenshot to a headless frame
  compare -metric RMSE "$work/shot.png" "$work/scaled-$1.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/'
}
# Screenshots until one is nearer to the frame TARGET than RATIO times its
# distance to each OTHER frame; a window that never gets there fails after
# some 300 screenshots.
show() {   # RATIO TARGET OTHER...
  local ratio="$1" target="$2" shots near other d
  shift 2
  for shots in $(seq 300); do
    kill -0 "$run" 2>/dev/null || { echo "qrishell ended before it showed frame $target" >&2; cat "$work/window.log" >&2; exit 1; }
    sleep 0.1
    shoot
    near="$(distance "$target")"
    for other in "$@"; do
      d="$(distance "$other")"
      awk -v n="$near" -v d="$d" -v r="$ratio" 'BEGIN { exit !(n < d * r) }' || continue 2
    done
    return 0
  done
  echo "the window never showed the session's frame $target" >&2
  cp "$work/shot.png" "${TMPDIR:-/tmp}/lab-window-shot.png"
  exit 1
}
# The first tap once the vessel fades behind the risen button and the
# welcome banner is in (nearer the session's frame before the tap than the
# welcome, the frame before the banner, or the corner); the second
# once the button has come to rest in its corner (well nearer that frame
# than the others, which a button still on its way is not).
show 1 "$first" "$closed" "$early" "$second"
# A Control-drag is a pinch of two fingers; once it is released the window
# shows what it showed before it (the stage where it was, no band). The
# picture before it is taken once two screenshots in a row agree (the
# button's last steps and the welcome's fades may still be on their way),
# at most some 150 tries (a loaded machine paints late).
shoot
cp "$work/shot.png" "$work/before-pinch.png"
for tries in $(seq 150); do
  sleep 0.1
  shoot
  d="$(compare -metric RMSE "$work/shot.png" "$work/before-pinch.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')"
  cp "$work/shot.png" "$work/before-pinch.png"
  awk -v d="$d" 'BEGIN { exit !(d < 0.002) }' && break
done
xdotool mousemove --sync $((left + 320 * width / 640)) $((top + 560 * height / 1136)) keydown ctrl mousedown 1
for step in $(seq 12); do
  xdotool mousemove --sync $((left + (320 + 10 * step) * width / 640)) $((top + (560 + 25 * step) * height / 1136))
  sleep 0.03
done
xdotool mouseup 1 keyup ctrl
# The window comes back to what it showed within some 10 seconds (a loaded
# machine paints late); a stage left shifted never does.
for tries in $(seq 100); do
  sleep 0.1
  shoot
  pinched="$(compare -metric RMSE "$work/shot.png" "$work/before-pinch.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')"
  awk -v p="$pinched" 'BEGIN { exit !(p < 0.02) }' && break
done
echo "the window after a pinch and its release: ${pinched} from before it"
awk -v p="$pinched" 'BEGIN { exit !(p < 0.02) }' || { echo "the pinch left the window changed" >&2; cp "$work/shot.png" "${TMPDIR:-/tmp}/lab-window-pinch.png"; exit 1; }
click "$x" "$y"
show 0.25 "$second" "$first" "$open"
click "$x2" "$y2"
# The shelf slides in: wait until it is well nearer the open shelf than the welcome.
show 0.5 "$open" "$closed" "$second"
kill -TERM "$run"
wait_child 30 "$run" "qrishell to quit on its quit request"
run=""
to_open="$(distance "$open")" to_closed="$(distance "$closed")"
echo "the window's screenshot: ${to_open} from the open shelf, ${to_closed} from the welcome"
awk -v o="$to_open" -v c="$to_closed" 'BEGIN { exit !(o < c / 2) }' || { echo "the window does not show the open shelf" >&2; cp "$work/shot.png" "${TMPDIR:-/tmp}/lab-window-shot.png"; exit 1; }
[[ "$status" == "0" ]] || { echo "qrishell ended with status $status" >&2; exit 1; }
# The content's trace lines go to the sandbox's log, not to the window's
# terminal: the first tap traces the welcome's progress, 1.
trace="$work/sandbox/Documents/Logs/trace.txt"
grep -qx '1' "$trace" 2>/dev/null || { echo "$trace does not hold the first tap's trace line" >&2; exit 1; }
if grep -qx '1' "$work/window.log"; then echo "the window's terminal shows the content's trace lines" >&2; exit 1; fi
