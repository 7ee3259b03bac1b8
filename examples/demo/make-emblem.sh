#!/usr/bin/env bash
# Makes emblem.png, the picture the demo movie carries as a bitmap character:
# a 128x128 disc (a warm radial gradient, a dark ring and a light star) on a
# transparent ground, drawn with ImageMagick (a test tool of
# scripts/packages.txt). Run once; the PNG is checked in.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
convert -size 128x128 radial-gradient:'#fff2a8-#e0502a' \
  -fill none -stroke '#5a1a3a' -strokewidth 6 -draw 'circle 64,64 64,7' \
  -fill '#fffdf0' -stroke none -draw 'polygon 64,22 74,52 106,52 80,70 90,102 64,82 38,102 48,70 22,52 54,52' \
  \( -size 128x128 xc:black -fill white -draw 'circle 64,64 64,4' \) \
  -alpha off -compose copy-opacity -composite \
  -strip -define png:exclude-chunks=date,time PNG32:emblem.png
