#!/usr/bin/env bash
# Remakes the reference frames of the demo test: frames 1, 30 and 90 of the
# demo movie run headless by qvxrun under the project's fontconfig file (120
# frames on the manual clock, render workers off), written by the player's PNG encoder into references/. Run it
# after a change that is meant to change the picture, look at the three
# files, and check them in with the change.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$here/../../../build/release"
# The counter is device text: the project's fonts only.
export FONTCONFIG_FILE="$build/fontconfig/fonts.conf"
"$build/tools/qvxrun/qvxrun" "$build/examples/demo/demo.qvx" --frames 120 --workers 0 \
  --png "$here/references" --snapshots 1,30,90 --summary
