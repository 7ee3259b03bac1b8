#!/usr/bin/env bash
# Plays the demo movie in an SDL2 window on a virtual X server (Xvfb) of the
# stage's size and takes screenshots (xwd) while it plays, until the parts of
# the scene that never change (the colour discs, the emblem, the button)
# equal those of the headless frame 1. The last screenshot is left as OUT.
# Exit 77 (skipped) without Xvfb, xwd or ImageMagick.
# Usage: window-screenshot.sh QVXRUN MOVIE OUT.png
set -uo pipefail
source "$(dirname "$0")/../../shell/app/xvfb-start.sh"
qvxrun="$1" movie="$2" out="$3"
for tool in Xvfb xwd convert compare; do command -v "$tool" >/dev/null || exit 77; done
start_xvfb 1024x768x24
"$qvxrun" "$movie" --frames 2 --png "$work/headless" --snapshots 1 --summary >/dev/null 2>&1 || exit 1
DISPLAY="$display" SDL_VIDEODRIVER=x11 "$qvxrun" "$movie" --window --frames 3000 --summary >"$work/window.log" 2>&1 &
run=$!
regions=(190x180+110+150 128x128+868+40 120x56+60+670)
for _ in $(seq 150); do
  sleep 0.1
  xwd -display "$display" -root -silent 2>/dev/null | convert xwd:- "$out" 2>/dev/null || continue
  same=1
  for region in "${regions[@]}"; do
    convert "$out" -crop "$region" +repage "$work/shot.png"
    convert "$work/headless/frame-0001.png" -crop "$region" +repage "$work/frame.png"
    differing="$(compare -metric AE "$work/shot.png" "$work/frame.png" null: 2>&1)"
    [[ "$differing" == "0" ]] || { same=""; break; }
  done
  if [[ -n "$same" ]]; then
    echo "the window shows the scene: $out"
    exit 0
  fi
done
echo "the window never showed the scene; last screenshot: $out" >&2
cat "$work/window.log" >&2
exit 1
