#!/usr/bin/env bash
# Runs the window cursor test on a virtual X server (Xvfb) with SDL's X11
# video driver. Exit 77 (skipped) without Xvfb or xwd.
# Usage: cursor-window.sh TEST_BINARY
set -uo pipefail
source "$(dirname "$0")/../app/xvfb-start.sh"
binary="$1"
for tool in Xvfb xwd; do command -v "$tool" >/dev/null || exit 77; done
start_xvfb 640x480x24
DISPLAY="$display" SDL_VIDEODRIVER=x11 bounded 120 "$binary"
