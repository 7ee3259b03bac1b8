#!/usr/bin/python3
"""Writes a movie of the movie text form that draws a line of glyphs of a
DefineFont4 font line (font4_line.py's output) as shapes: one DefineShape
per glyph in twips, placed at its pen in a sprite placed at the line's
origin, the way a text line in that font at SIZE pixels lays them out and
turns its glyph outlines into twips. Only glyphs with straight edges, at a
size where every outline point lies well inside one twip (so the scaler's
last bit cannot tip it), are accepted: the shapes then equal the text
line's glyph shapes to the twip.

    font4_shapes.py FONT4.qvxs CHARACTERS SIZE X,Y [--stage W,H]
                    [--grid COLUMNS,ROWS,DX,DY --inexact] > shapes.qvxs

SIZE is the text size in pixels; X,Y the line's origin (its baseline) in
pixels. --grid places the line COLUMNS x ROWS times, DX and DY pixels
apart (a benchmark's anchor); --inexact takes points that lie on a twip
boundary too (rounded from the exact point, which the scaler may miss by
its last bit).
"""

import argparse
import io
import math
import re
import sys
from fractions import Fraction

from fontTools.pens.recordingPen import RecordingPen
from fontTools.ttLib import TTFont


# How far (16.16 units) the scaler's point may lie from the exact one.
SLACK = 4


def twips_of_point(units, size, units_per_em, inexact=False):
    """A font-unit coordinate as the glyph scaler gives it (16.16 pixels at
    SIZE pixels per em) and then as twips: ((v >> 8) * 20 + 128) >> 8; the
    same twip for every point within SLACK of the exact one, or an exit."""
    v = Fraction(units) * Fraction(size) * 65536 / units_per_em

    def twips(fixed):
        return ((fixed >> 8) * 20 + 128) >> 8
    low, high = twips(math.floor(v) - SLACK), twips(math.ceil(v) + SLACK)
    if inexact:
        return twips(math.floor(v))
    if low != high:
        raise SystemExit("outline point %d lies on a twip boundary at %s pixels" % (units, size))
    return low


def twips_of_pen(engine_units):
    """A pen position in engine units (1/2048 pixel) as twips: v / 2048 * 20 + 0.5, floored."""
    return (engine_units * 20 + 1024) >> 11


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("font_line")
    parser.add_argument("characters")
    parser.add_argument("size")
    parser.add_argument("origin")
    parser.add_argument("--stage", default="550,400")
    parser.add_argument("--grid", default="1,1,0,0")
    parser.add_argument("--inexact", action="store_true")
    args = parser.parse_args()

    with open(args.font_line, encoding="utf-8") as f:
        match = re.search(r"data=([0-9a-f]+)", f.read())
    if not match:
        raise SystemExit("no DefineFont4 data in %s" % args.font_line)
    font = TTFont(io.BytesIO(bytes.fromhex(match.group(1))))
    units_per_em = font["head"].unitsPerEm
    cmap = font.getBestCmap()
    glyph_set = font.getGlyphSet()
    size = Fraction(args.size)
    engine_size = int(size * 2048 + Fraction(1, 2))
    if Fraction(engine_size, 2048) != size:
        raise SystemExit("size %s is not a whole number of engine units" % args.size)
    ox, oy = (Fraction(v) for v in args.origin.split(","))
    width, height = (int(v) for v in args.stage.split(","))

    print("movie version=13 frame=0,%d,0,%d rate=24" % (width * 20, height * 20))
    print("FileAttributes flags=0x08")
    print("SetBackgroundColor color=#ffffff")
    pen_units = 0
    placements = []
    for index, character in enumerate(args.characters):
        name = cmap[ord(character)]
        recording = RecordingPen()
        glyph_set[name].draw(recording)
        words, points = [], []
        start = at = None
        for op, pts in recording.value:
            if op == "moveTo":
                p = pts[0]
                q = (twips_of_point(p[0], size, units_per_em, args.inexact),
                     twips_of_point(-p[1], size, units_per_em, args.inexact))
                words.append("M %d,%d" % q)
                if len(words) == 1:
                    words.append("F0 1")
                start = at = q
                points.append(q)
            elif op == "lineTo":
                p = pts[0]
                q = (twips_of_point(p[0], size, units_per_em, args.inexact),
                     twips_of_point(-p[1], size, units_per_em, args.inexact))
                if q != at:
                    words.append("l %d,%d" % (q[0] - at[0], q[1] - at[1]))
                at = q
                points.append(q)
            elif op in ("closePath", "endPath"):
                if at != start:
                    words.append("l %d,%d" % (start[0] - at[0], start[1] - at[1]))
                at = start
            else:
                raise SystemExit("%s has curves; only straight-edged glyphs are exact" % character)
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        shape_id = 300 + index
        print('DefineShape version=3 id=%d bounds=%d,%d,%d,%d fills=#000000ff path="%s"'
              % (shape_id, min(xs), max(xs), min(ys), max(ys), " ".join(words)))
        placements.append((shape_id, twips_of_pen(pen_units)))
        advance = Fraction(font["hmtx"][name][0] * engine_size, units_per_em)
        if advance.denominator != 1:
            raise SystemExit("the advance of %s is not exact" % character)
        pen_units += int(advance)
    print("Sprite id=299 frames=1")
    for depth, (shape_id, x) in enumerate(placements, start=1):
        print("PlaceObject version=2 depth=%d id=%d matrix=1,0,0,1,%d,0" % (depth, shape_id, x))
    print("ShowFrame")
    print("EndSprite")
    columns, rows = (int(v) for v in args.grid.split(",")[:2])
    dx, dy = (Fraction(v) for v in args.grid.split(",")[2:])
    for row in range(rows):
        for column in range(columns):
            x = Fraction(ox) + column * dx
            y = Fraction(oy) + row * dy
            print("PlaceObject version=2 depth=%d id=299 matrix=1,0,0,1,%d,%d"
                  % (1 + row * columns + column, round(x * 20), round(y * 20)))
    print("ShowFrame")
    print("End")


if __name__ == "__main__":
    sys.exit(main())
