#!/usr/bin/python3
"""Writes seeds for the TrueType glyph fuzzer into OUTDIR: for each font, a
few runs of consecutive glyphs (their loca, hmtx and glyf bytes; the
components of a composite keep their indices, which may fall outside the
run) under the font's own maxp, in the fuzzer's input layout.

    make_truetype_glyph_seeds.py OUTDIR FONT..."""

import os
import struct
import sys

from fontTools.ttLib import TTFont


def seed(font, first, count):
    maxp = font.reader["maxp"]
    head = font["head"]
    glyf = font.reader["glyf"]
    loca = font["loca"]
    hmtx = font.reader["hmtx"]
    hmetrics = font["hhea"].numberOfHMetrics
    offsets = [loca[i] for i in range(first, first + count + 1)]
    body = bytearray(glyf[offsets[0]:offsets[-1]])
    locaBytes = b"".join(struct.pack(">I", o - offsets[0]) for o in offsets)
    metrics = b""
    for i in range(first, first + count):
        j = min(i, hmetrics - 1)
        metrics += hmtx[4 * j:4 * j + 4]
    header = bytearray(maxp[4:32])
    header[0:2] = struct.pack(">H", count)
    return (bytes(header) + struct.pack(">HBHHH", head.unitsPerEm, 1, count, len(locaBytes), len(metrics))
            + locaBytes + metrics + bytes(body))


def main(outdir, fonts):
    os.makedirs(outdir, exist_ok=True)
    for path in fonts:
        font = TTFont(path)
        name = os.path.splitext(os.path.basename(path))[0]
        total = font["maxp"].numGlyphs
        # A font of fewer glyphs gives shorter runs, all inside it.
        count = min(16, total)
        for first in sorted({min(max(0, f), total - count) for f in (0, 36, total // 3, total - 20)}):
            with open(os.path.join(outdir, "%s-%d" % (name, first)), "wb") as f:
                f.write(seed(font, first, count))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        sys.exit(2)
    main(sys.argv[1], sys.argv[2:])
