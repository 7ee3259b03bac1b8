#!/usr/bin/env bash
# The hello bundle's platform text input ("nativeinput") in qrishell's SDL2
# window on a virtual X server (Xvfb): a screenshot of the window comes to
# equal the checked-in golden of the headless frame (the editor's text
# painted over the stage) as the window shows a stage (the phone's
# 640x1136 screen, as large as the window; every pixel exact), with the
# project's fontconfig file. Exit 77
# (skipped) without Xvfb, xwd, xwininfo or ImageMagick.
# Usage: window-native.sh QRISHELL BUNDLE GOLDEN_PNG FONTS_CONF
set -uo pipefail
qrishell="$1" bundle="$2" golden="$3"
export FONTCONFIG_FILE="$4"
for tool in Xvfb xwd xwininfo convert compare identify; do command -v "$tool" >/dev/null || exit 77; done
source "$(dirname "$0")/xvfb-start.sh"
start_xvfb 800x1200x24
DISPLAY="$display" SDL_VIDEODRIVER=x11 "$qrishell" "$bundle" --trace --seed 1 -- nativeinput >"$work/window.log" 2>&1 &
run=$!
quit_once_shown qrishell "$golden"
echo "the window shows the editor as the headless frame does (${width}x${height} window, scale $scale, stage at $left,$top)"
