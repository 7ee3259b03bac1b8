#!/usr/bin/env bash
# Makes the golden frames of the overlay editor (QrishellRun.TheNativeEditorIsPaintedOverTheFrame):
# the hello bundle's "nativeinput" editor run headless with the project's
# fontconfig file, one PNG per case, written beside this script. Look at
# each once before checking it in. The caret blinks by the player's clock
# (24 frames a second): on at frame 9, off at frame 13. The stage's moves
# take a quarter second each, one after the other: after Return (at 200 ms,
# while the first move runs until 350 ms) it is back in its place by frame
# 16, and the editor shows no caret.
# Usage: make-native-input.sh QRISHELL BUNDLE FONTS_CONF
#   e.g. make-native-input.sh build/release/shell/app/qrishell \
#        build/release/examples/bundles/hello/hello.bundle build/release/fontconfig/fonts.conf
set -euo pipefail
qrishell="$(realpath "$1")" bundle="$(realpath "$2")" fonts="$(realpath "$3")"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# name | launch arguments | input lines | frame
cases=(
  "native-idle|nativeinput||1"
  "native-typed|nativeinput|100 focus 50 360\n150 text X\n|9"
  "native-secure-right|nativeinput secure right|100 focus 50 360\n150 text \u00e9\n|9"
  "native-caret-off|nativeinput|100 focus 50 360\n150 text X\n|13"
  "native-back|nativeinput|100 focus 50 360\n150 text X\n200 key return\n|16"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name arguments input frame <<<"$entry"
  printf "$input" >"$work/input.txt"
  rm -rf "$work/png"
  cp -r "$bundle" "$work/hello.bundle"
  FONTCONFIG_FILE="$fonts" "$qrishell" "$work/hello.bundle" --headless --seed 1 --frames 17 --png "$work/png" \
    --snapshots "$frame" --input "$work/input.txt" -- $arguments >/dev/null
  rm -rf "$work/hello.bundle"
  cp "$work/png/frame-$(printf %04d "$frame").png" "$here/$name.png"
  echo "$name.png"
done
