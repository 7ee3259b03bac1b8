#!/usr/bin/python3
"""Writes one DefineFont4 line of the movie text form from a TrueType or
compact (CFF) font: the given characters rebuilt as a compact (CFF outline)
OpenType font, the tag's font data, in the source font's units per em.
Quadratic outlines become exact cubics; cubic ones are kept.

    font4_line.py FONT ID NAME CHARACTERS [--flags N] [--font-number N] > font.qvxs

CHARACTERS is a UTF-8 string; flags default to 4 (the tag has font data);
--font-number picks the face of a collection (.ttc).
"""

import io
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from font_lines import read_arguments  # noqa: E402


def main():
    args, source, cmap, glyph_set, codes = read_arguments(4)

    order = [".notdef"] + ["uni%04X" % c for c in codes]
    charstrings, metrics = {}, {}
    notdef = T2CharStringPen(0, None)
    charstrings[".notdef"] = notdef.getCharString()
    metrics[".notdef"] = (0, 0)
    for code, name in zip(codes, order[1:]):
        advance, lsb = source["hmtx"][cmap[code]]
        pen = T2CharStringPen(advance, glyph_set)
        glyph_set[cmap[code]].draw(pen)
        charstrings[name] = pen.getCharString()
        metrics[name] = (advance, lsb)

    hhea = source["hhea"]
    fb = FontBuilder(source["head"].unitsPerEm, isTTF=False)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({code: name for code, name in zip(codes, order[1:])})
    fb.setupCFF(args.name.replace(" ", ""), {"FullName": args.name}, charstrings, {})
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=hhea.ascent, descent=hhea.descent, lineGap=hhea.lineGap)
    fb.setupOS2(sTypoAscender=hhea.ascent, sTypoDescender=hhea.descent, sTypoLineGap=hhea.lineGap)
    fb.setupNameTable({"familyName": args.name, "styleName": "Regular"})
    fb.setupPost()
    fb.font.recalcTimestamp = False
    data = io.BytesIO()
    fb.font.save(data)
    sys.stdout.write('DefineFont4 id=%d name="%s" flags=%d data=%s\n' % (args.id, args.name, args.flags,
                                                                          data.getvalue().hex()))


if __name__ == "__main__":
    main()
