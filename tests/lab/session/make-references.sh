#!/usr/bin/env bash
# Remakes the reference frames of the lab's session test: the frames that
# tests/lab/session.frames names, of the scripted session tests/lab/session.input
# played by labsession as scripts/main --headless plays it (manual clock,
# seed 5, render workers off, the project's fontconfig file), written as
# references/<name>.png. Run it after a change that is meant to change the
# picture, look at each file, and check them in with the change.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$here/../../../build/release"
export FONTCONFIG_FILE="$build/fontconfig/fonts.conf"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
frames="$(grep -v '^#' "$here/../session.frames" | awk 'NF { print $1 }' | paste -sd, -)"
"$build/tools/labsession/labsession" "$build/lab/lab-bundle" --input "$here/../session.input" \
  --sandbox "$work/sandbox" --png "$work/png" --snapshots "$frames"
mkdir -p "$here/references"
grep -v '^#' "$here/../session.frames" | while read -r frame name; do
  [[ -n "$frame" ]] || continue
  cp "$work/png/$(printf 'frame-%04d.png' "$frame")" "$here/references/$name.png"
  echo "references/$name.png: frame $frame"
done
