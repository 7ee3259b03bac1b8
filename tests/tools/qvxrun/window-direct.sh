#!/usr/bin/env bash
# qvxrun's movie runs in render mode "direct" in an SDL2 window on a
# virtual X server (Xvfb): the one test of the qvxrun test program that
# needs a display. Exit 77 (skipped) without Xvfb.
# Usage: window-direct.sh TESTPROGRAM
set -uo pipefail
program="$1"
command -v Xvfb >/dev/null || exit 77
source "$(dirname "$0")/../../shell/app/xvfb-start.sh"
start_xvfb 320x240x24
export DISPLAY="$display" SDL_VIDEODRIVER=x11
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=2 LP_NATIVE_VECTOR_WIDTH=128
"$program" --gtest_filter='Stage3DRun.InAWindow*' >"$work/window.log" 2>&1 &
run=$!
wait_child 120 "$run" "the window run"
run=""
cat "$work/window.log"
[[ "$status" == "0" ]] || { echo "status $status" >&2; exit 1; }
grep -q '^\[  PASSED  \] 1 test' "$work/window.log" || { echo "the window run did not run" >&2; exit 1; }
