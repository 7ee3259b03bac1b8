#!/usr/bin/env bash
# Runs the idle-mode test against a virtual X server (Xvfb) with SDL's X11
# video driver, so the screen saver switched is the X display's. Exit 77
# (skipped) without Xvfb.
# Usage: screensaver-window.sh TEST_BINARY
set -uo pipefail
binary="$1"
command -v Xvfb >/dev/null || exit 77
source "$(dirname "${BASH_SOURCE[0]}")/../../shell/app/xvfb-start.sh"
start_xvfb 640x480x24
DISPLAY="$display" SDL_VIDEODRIVER=x11 "$binary" --gtest_filter=NativeApplication.KeepAwakeTurnsTheDisplaysScreenSaverOff
