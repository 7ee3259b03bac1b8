#!/usr/bin/env bash
# The demo in render mode "gpu" in an SDL2 window on a virtual X server
# (Xvfb): the one test of the demo test program that needs a display.
# Exit 77 (skipped) without Xvfb.
# Usage: window-gpu.sh TESTPROGRAM QVXRUN FONTCONFIG_FILE
set -uo pipefail
program="$1"
export QVXRUN="$2" FONTCONFIG_FILE="$3"
command -v Xvfb >/dev/null || exit 77
source "$(dirname "$0")/../../shell/app/xvfb-start.sh"
start_xvfb 1024x768x24
export DISPLAY="$display" SDL_VIDEODRIVER=x11
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=2 LP_NATIVE_VECTOR_WIDTH=128
"$program" --gtest_filter='DemoRun.InAWindow*' >"$work/window.log" 2>&1 &
run=$!
wait_child 180 "$run" "the window run"
run=""
cat "$work/window.log"
[[ "$status" == "0" ]] || { echo "status $status" >&2; exit 1; }
grep -q '^\[  PASSED  \] 1 test' "$work/window.log" || { echo "the window run did not run" >&2; exit 1; }
