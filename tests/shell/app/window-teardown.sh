#!/usr/bin/env bash
# qrishell's GL window (the hello bundle under "direct") on a virtual X
# server (Xvfb), three frames under valgrind's memcheck: SDL closes its X11
# connection with the window, and the GL screen's EGL surface lives on that
# connection, so the screen has to go first. Nothing in the X11, xcb or EGL
# libraries may read or write freed memory (a screen that outlived the
# window freed its EGL surface through the closed connection: invalid reads
# in xcb_free_gc, and now and then a crash), and the run ends with status
# 0. Exit 77 (skipped) without Xvfb or valgrind.
# Usage: window-teardown.sh QRISHELL BUNDLE
set -uo pipefail
qrishell="$1" bundle="$2"
for tool in Xvfb valgrind; do command -v "$tool" >/dev/null || exit 77; done
source "$(dirname "$0")/xvfb-start.sh"
start_xvfb 800x1200x24
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=2 LP_NATIVE_VECTOR_WIDTH=128
DISPLAY="$display" SDL_VIDEODRIVER=x11 valgrind --undef-value-errors=no --error-limit=no --log-file="$work/memcheck.log" \
  "$qrishell" "$bundle" --render direct --frames 3 --seed 5 >"$work/window.log" 2>&1 &
run=$!
wait_child 240 "$run" "qrishell under valgrind"
run=""
# Each error is a block of lines from its "Invalid ..." line to the blank
# one after its stacks; those touching the window's libraries are the fault.
faults="$(awk '/== Invalid |== Syscall param/ { block = $0; open = 1; next }
  open && /==[0-9]+== *$/ { if (block ~ /libxcb|libX11|libEGL|EaglContext/) print block "\n"; open = 0; next }
  open { block = block "\n" $0 }' "$work/memcheck.log")"
if [[ -n "$faults" ]]; then
  echo "freed memory touched at the window's end:" >&2
  echo "$faults" >&2
  exit 1
fi
[[ "$status" == "0" ]] || { echo "status $status" >&2; tail -n 40 "$work/memcheck.log" >&2; cat "$work/window.log" >&2; exit 1; }
grep -q "ERROR SUMMARY" "$work/memcheck.log" || { echo "valgrind wrote no summary" >&2; exit 1; }
echo "the GL window ended without touching freed memory"
