#!/usr/bin/env bash
# Runs the window cursor test on a virtual X server (Xvfb) with SDL's X11
# video driver. Exit 77 (skipped) without Xvfb or xwd.
# Usage: cursor-window.sh TEST_BINARY
set -uo pipefail
source "$(dirname "$0")/../../support/children.sh"
binary="$1"
for tool in Xvfb xwd; do command -v "$tool" >/dev/null || exit 77; done
display=":$((700 + $$ % 200))"
Xvfb "$display" -screen 0 640x480x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'stop_child $xvfb' EXIT
for _ in $(seq 100); do
  xwd -display "$display" -root -silent >/dev/null 2>&1 && break
  sleep 0.1
done
DISPLAY="$display" SDL_VIDEODRIVER=x11 bounded 120 "$binary"
