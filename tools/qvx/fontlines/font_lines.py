#!/usr/bin/python3
"""Writes one DefineFont version=3 line of the movie text form from a
TrueType font: the outlines of the given characters in 20480 units per em
(y down), their advances, the font's ascent, descent and line gap, and the
kerning pairs of its 'kern' table among those characters.

    font_lines.py FONT.ttf ID NAME CHARACTERS [--flags N] > font.qvxs

CHARACTERS is a UTF-8 string; each character is written once, in code order.
"""

import argparse
import sys

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont

EM = 20480


class PathPen(BasePen):
    """Records a glyph as movie path words: absolute moves, relative lines
    and curves, every contour filled by style 1."""

    def __init__(self, glyph_set, scale):
        super().__init__(glyph_set)
        self.scale = scale
        self.words = []
        self.at = (0, 0)
        self.start = (0, 0)

    def point(self, p):
        return (round(p[0] * self.scale), -round(p[1] * self.scale))

    def _moveTo(self, p):
        q = self.point(p)
        self.words.append("M %d,%d" % q)
        if len(self.words) == 1:
            self.words.append("F0 1")
        self.at = self.start = q

    def _lineTo(self, p):
        q = self.point(p)
        if q != self.at:
            self.words.append("l %d,%d" % (q[0] - self.at[0], q[1] - self.at[1]))
        self.at = q

    def _qCurveToOne(self, c, p):
        cq, q = self.point(c), self.point(p)
        self.words.append("q %d,%d,%d,%d" % (cq[0] - self.at[0], cq[1] - self.at[1], q[0] - cq[0], q[1] - cq[1]))
        self.at = q

    def _curveToOne(self, c1, c2, p):
        raise SystemExit("cubic outlines are not supported")

    def _closePath(self):
        self._lineTo((self.start[0] / self.scale, -self.start[1] / self.scale))

    _endPath = _closePath


def read_arguments(default_flags):
    """The command line (FONT ID NAME CHARACTERS [--flags N] [--font-number
    N], the face of a collection), the font, its
    best cmap, its glyph set and the characters' codes in order; exits
    naming the characters the font has no glyph for."""
    parser = argparse.ArgumentParser()
    parser.add_argument("font")
    parser.add_argument("id", type=int)
    parser.add_argument("name")
    parser.add_argument("characters")
    parser.add_argument("--flags", type=int, default=default_flags)
    parser.add_argument("--font-number", type=int, default=-1)
    args = parser.parse_args()

    font = TTFont(args.font, fontNumber=args.font_number)
    cmap = font.getBestCmap()
    codes = sorted(set(ord(c) for c in args.characters))
    missing = [c for c in codes if c not in cmap]
    if missing:
        raise SystemExit("no glyph for %s" % ", ".join("U+%04X" % c for c in missing))
    return args, font, cmap, font.getGlyphSet(), codes


def main():
    args, font, cmap, glyph_set, codes = read_arguments(0)
    scale = EM / font["head"].unitsPerEm

    glyphs, advances = [], []
    for code in codes:
        name = cmap[code]
        pen = PathPen(glyph_set, scale)
        glyph_set[name].draw(pen)
        glyphs.append('%d:"%s"' % (code, " ".join(pen.words)))
        advances.append(str(round(font["hmtx"][name][0] * scale)))

    by_name = {cmap[c]: c for c in codes}
    kerning = []
    if "kern" in font:
        for table in font["kern"].kernTables:
            for (left, right), value in sorted(table.kernTable.items()):
                if left in by_name and right in by_name and value:
                    kerning.append("%d:%d:%d" % (by_name[left], by_name[right], round(value * scale)))

    hhea = font["hhea"]
    fields = [
        "DefineFont version=3 id=%d name=\"%s\"" % (args.id, args.name),
        "flags=%d" % args.flags if args.flags else "",
        "glyphs=" + ",".join(glyphs),
        "layout=%d,%d,%d" % (round(hhea.ascent * scale), round(-hhea.descent * scale), round(hhea.lineGap * scale)),
        "advances=" + ",".join(advances),
        "kerning=" + ",".join(kerning) if kerning else "",
    ]
    sys.stdout.write(" ".join(f for f in fields if f) + "\n")


if __name__ == "__main__":
    main()
