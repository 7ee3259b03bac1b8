#!/usr/bin/env bash
# Makes the vector-unit oracle table of the rasteriser's kernel tests:
# builds neonprobe.c for 32-bit ARM and runs it under user-mode emulation.
# Needs the Debian packages gcc-arm-linux-gnueabihf, libc6-dev-armhf-cross
# and qemu-user; CI does not run this, it reads the checked-in table.
#   tools/neonprobe/make-table.sh [output [kernel-output]]
#   (default: the checked-in tables)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="${1:-$here/../../tests/render/raster/kernels/data/neon-oracle.txt}"
# The renderer's vector routines (matrices, pixel rows, the blur pass).
kernels="${2:-$here/../../tests/render/bitmaps/pixelops/data/vector-kernels.txt}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
arm-linux-gnueabihf-gcc -std=c99 -O1 -static -march=armv7-a -mfpu=neon -mfloat-abi=hard \
  -o "$work/neonprobe" "$here/neonprobe.c"
mkdir -p "$(dirname "$out")"
{
  echo "# Vector-unit results: operation, operands, result (hex). Made by tools/neonprobe/make-table.sh."
  qemu-arm "$work/neonprobe"
} > "$out"
echo "make-table: $(grep -vc '^#' "$out") cases in $out"
mkdir -p "$(dirname "$kernels")"
{
  echo "# Vector-unit results of the renderer's routines, in hex: concat (two matrices in, the result and both"
  echo "# inputs after), blend/opaque (count, source words, [destination words,] result words), blur (length,"
  echo "# radius, edge weights, scale, shift, sums, source words, interior words, sums). Made by tools/neonprobe/make-table.sh."
  qemu-arm "$work/neonprobe" kernels
} > "$kernels"
echo "make-table: $(grep -vc '^#' "$kernels") cases in $kernels"
