#!/usr/bin/env bash
# Remakes the reference frame of the text-field movie test: frame 1 of
# examples/movies/text-fields.qvxs (built into build/release, its font made
# from the installed DejaVu Sans by tools/qvx/fontlines/font_lines.py) run
# headless by qvxrun on the manual clock with render workers off, written by
# the player's PNG encoder into references/. Run it after a change meant to
# change the picture (or after Debian updates fonts-dejavu-core, FreeType or
# fontTools; fonts-noto-cjk, fontconfig), look at the file, and check it in
# with the change. Made with fonts-dejavu-core 2.37-6, fonts-noto-cjk
# 1:20220127, libfreetype6 2.12.1, fontconfig 2.14.1.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$here/../../../../build/release"
cmake --build "$build" --target qvxrun text-fields
# Device fonts: the project's faces, for a simplified-Chinese user.
export FONTCONFIG_FILE="$build/fontconfig/fonts.conf" LANGUAGE=zh_CN LANG=zh_CN.UTF-8
"$build/tools/qvxrun/qvxrun" "$build/examples/movies/text-fields.qvx" --frames 2 --workers 0 \
  --png "$here/references" --snapshots 1 --summary
