#!/usr/bin/env bash
# The windowed present on a virtual X server (Xvfb): the GL window test
# program, whose window read back must equal the headless drawable, or the
# one test of a program that FILTER names. Exit 77 (skipped) without Xvfb.
# XVFB_SCREEN sets the screen (320x240x24 when unset).
# Usage: window-present.sh TESTPROGRAM [FILTER]
set -uo pipefail
program="$1"
filter=()
[[ $# -gt 1 ]] && filter=("--gtest_filter=$2")
command -v Xvfb >/dev/null || exit 77
source "$(dirname "$0")/../../../shell/app/xvfb-start.sh"
start_xvfb "${XVFB_SCREEN:-320x240x24}"
export DISPLAY="$display" SDL_VIDEODRIVER=x11
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=2 LP_NATIVE_VECTOR_WIDTH=128
"$program" ${filter[@]+"${filter[@]}"} >"$work/window.log" 2>&1 &
run=$!
wait_child 120 "$run" "the window test"
run=""
cat "$work/window.log"
[[ "$status" == "0" ]] || { echo "status $status" >&2; exit 1; }
grep -q '^\[  PASSED  \] 1 test' "$work/window.log" || { echo "the window test did not run" >&2; exit 1; }
