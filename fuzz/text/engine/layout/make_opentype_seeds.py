#!/usr/bin/python3
"""Writes seeds for text_engine_layout_opentype_fuzzer into OUTDIR: the GSUB,
GPOS and GDEF tables of each font given, in the fuzzer's input layout
(flags, run length, glyph ids, the GSUB and GPOS lengths, the three
tables), with a run of the glyphs of "office AVA" or of the first glyphs.

    make_opentype_seeds.py OUTDIR FONT..."""

import os
import struct
import sys

from fontTools.ttLib import TTFont


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    for path in sys.argv[2:]:
        font = TTFont(path, lazy=True)
        cmap = font.getBestCmap() or {}
        order = font.getGlyphOrder()
        ids = [font.getGlyphID(cmap[ord(c)]) for c in "office AVA fi" if ord(c) in cmap]
        if len(ids) < 4:
            ids = list(range(1, min(len(order), 40)))
        tables = [font.reader[t] if t in font.reader else b"" for t in ("GSUB", "GPOS", "GDEF")]
        if len(tables[0]) > 0xFFFF or len(tables[1]) > 0xFFFF:
            continue
        for flags in (0, 1):
            data = bytes([flags, len(ids)]) + b"".join(struct.pack(">H", g) for g in ids)
            data += struct.pack(">HH", len(tables[0]), len(tables[1])) + b"".join(tables)
            name = "%s-%d" % (os.path.splitext(os.path.basename(path))[0], flags)
            with open(os.path.join(outdir, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
