#!/usr/bin/env bash
# Typing into the hello bundle's input field in qrishell's SDL2 window on a
# virtual X server (Xvfb): xdotool clicks the field (200x30 at 10,200 of the
# phone's 640x1136 stage), types "héllo" and presses Return. The content hears the
# same lines as from the headless input lines: the keyboard's activating
# and activate, one "change" per typed character (the window types them
# one by one), Enter down and up, and a user-triggered deactivate.
#
# The server's keymap is the French one, set before qrishell starts, so
# "é" is a key of its own (2, unshifted). With a keymap that lacks it
# xdotool binds the letter to a spare key for the one stroke and undoes the
# binding about half its delay later; a shell that reads its key events
# only after that (it reads them once a frame, and later under load) looks
# the key up in the undone map and gets no letter. So the test refuses to
# type unless the keymap has "é" before it starts. Exit 77 (skipped)
# without Xvfb, xwininfo, xdotool, setxkbmap or xkbcomp.
# Usage: window-text.sh QRISHELL BUNDLE
set -uo pipefail
qrishell="$1" bundle="$2"
for tool in Xvfb xwininfo xdotool setxkbmap xkbcomp; do command -v "$tool" >/dev/null || exit 77; done
source "$(dirname "$0")/xvfb-start.sh"
start_xvfb 800x1200x24
export DISPLAY="$display"
setxkbmap -layout fr || { echo "setxkbmap could not set the French keymap" >&2; exit 1; }
keymap="$(xkbcomp -w 0 -xkb "$display" - 2>/dev/null)"
grep -q '\<eacute\>' <<<"$keymap" || { echo "the server's keymap has no key for é" >&2; exit 1; }
SDL_VIDEODRIVER=x11 "$qrishell" "$bundle" --trace --seed 5 -- textinput >"$work/window.log" 2>&1 &
run=$!
find_window qrishell
stage_in_window 640 1136
sleep 0.5
stage_at 100 214; xdotool mousedown 1; sleep 0.2; xdotool mouseup 1
sleep 0.3
xdotool type --delay 100 "héllo"
sleep 0.3
xdotool key Return
sleep 1
kill -TERM "$run"
wait_child 30 "$run" "qrishell to quit on its quit request"
run=""
expected=$'softKeyboardActivating contentTriggered\nsoftKeyboardActivate contentTriggered\nchange h\nchange hé\nchange hél\nchange héll\nchange héllo\nkeyDown 13\nkeyUp 13\nsoftKeyboardDeactivate userTriggered'
heard="$(grep -E '^(softKeyboard|change|keyDown|keyUp)' "$work/window.log")"
[[ "$heard" == "$expected" ]] || { echo "heard:" >&2; echo "$heard" >&2; echo "expected:" >&2; echo "$expected" >&2; cat "$work/window.log" >&2; exit 1; }
[[ "$status" == "0" ]] || { echo "status $status" >&2; exit 1; }
echo "typing in the window edited the field as the input lines do"
