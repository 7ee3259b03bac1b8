#!/usr/bin/env bash
# Typing into the hello bundle's input field in qrishell's SDL2 window on a
# virtual X server (Xvfb): xdotool clicks the field (200x30 at 10,200 of the
# 320x240 stage), types "hello" and presses Return (ASCII: this X server's
# keymap has no keys for other letters; the input lines' test types é).
# The content hears the
# same lines as from the headless input lines: the keyboard's activating
# and activate, one "change" per typed character (the window types them
# one by one), Enter down and up, and a user-triggered deactivate. Exit 77
# (skipped) without Xvfb, xwininfo or xdotool.
# Usage: window-text.sh QRISHELL BUNDLE
set -uo pipefail
qrishell="$1" bundle="$2"
for tool in Xvfb xwininfo xdotool; do command -v "$tool" >/dev/null || exit 77; done
source "$(dirname "$0")/xvfb-start.sh"
start_xvfb 800x600x24
export DISPLAY="$display"
SDL_VIDEODRIVER=x11 "$qrishell" "$bundle" --seed 5 -- textinput >"$work/window.log" 2>&1 &
run=$!
find_window qrishell
sleep 0.5
xdotool mousemove --sync $((x + 100)) $((y + 214)); xdotool mousedown 1; sleep 0.2; xdotool mouseup 1
sleep 0.3
xdotool type --delay 100 "hello"
sleep 0.3
xdotool key Return
sleep 1
kill -TERM "$run"
wait "$run"
status=$?
run=""
expected=$'softKeyboardActivating contentTriggered\nsoftKeyboardActivate contentTriggered\nchange h\nchange he\nchange hel\nchange hell\nchange hello\nkeyDown 13\nkeyUp 13\nsoftKeyboardDeactivate userTriggered'
heard="$(grep -E '^(softKeyboard|change|keyDown|keyUp)' "$work/window.log")"
[[ "$heard" == "$expected" ]] || { echo "heard:" >&2; echo "$heard" >&2; echo "expected:" >&2; echo "$expected" >&2; cat "$work/window.log" >&2; exit 1; }
[[ "$status" == "0" ]] || { echo "status $status" >&2; exit 1; }
echo "typing in the window edited the field as the input lines do"
