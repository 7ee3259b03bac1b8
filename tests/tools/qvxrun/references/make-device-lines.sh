#!/usr/bin/env bash
# Makes the reference pictures of device-lines.qvx's first three lines
# (examples/movies/DeviceLinesBodies.cpp): each line's text in Liberation
# Sans at its size and colour on white, shaped by HarfBuzz and drawn by
# cairo (hb-view, no margin: the picture's top is the face's ascender above
# the baseline, its left the pen's start). MovieRun.DeviceLinesMatchTheir
# References compares the movie's frame with them.
# Usage: tests/tools/qvxrun/references/make-device-lines.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
font=$(fc-match -f '%{file}' LiberationSans)
draw() {
  hb-view --font-file="$font" --font-size="$2" --margin=0 --foreground="$3" --background=ffffff \
    -O png -o "$1" "$4"
}
draw device-lines-1.png 20 000000 "Device glyphs 20 px"
draw device-lines-2.png 28 cc0000 "Red at 28 pixels"
draw device-lines-3.png 16 0033cc "Blue, 16 px: fox & dog"
