#!/usr/bin/python3
"""Paints the paths of a scene file with cairo (even-odd or non-zero as each
shape says, on white) and compares the result with a binary PPM.

usage: compare_coverage.py SCENE.json OURS.ppm
Prints "max <worst channel difference> mean <mean channel difference>" and
exits 0; exits 2 when an input cannot be read.
"""
import json
import sys

import cairo


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    parts = data.split(b"\n", 3)
    if parts[0] != b"P6":
        raise ValueError("not a binary PPM")
    width, height = map(int, parts[1].split())
    return width, height, parts[3]


def paint(scene):
    w, h = scene["width"], scene["height"]
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, w, h)
    cr = cairo.Context(surface)
    cr.set_source_rgb(1, 1, 1)
    cr.paint()
    cr.scale(1 / 20.0, 1 / 20.0)
    for shape in scene["shapes"]:
        cr.new_path()
        for op in shape["ops"]:
            if op[0] == "M":
                cr.move_to(op[1], op[2])
            elif op[0] == "L":
                cr.line_to(op[1], op[2])
            else:
                # The quadratic as the cubic through the same control point.
                x0, y0 = cr.get_current_point()
                cx, cy, x, y = op[1:5]
                cr.curve_to(x0 + 2 / 3 * (cx - x0), y0 + 2 / 3 * (cy - y0), x + 2 / 3 * (cx - x), y + 2 / 3 * (cy - y), x, y)
        cr.close_path()
        r, g, b, a = shape["colour"]
        cr.set_source_rgba(r / 255, g / 255, b / 255, a / 255)
        cr.set_fill_rule(cairo.FILL_RULE_WINDING if shape["rule"] == "nonzero" else cairo.FILL_RULE_EVEN_ODD)
        cr.fill()
    surface.flush()
    return surface


def main():
    try:
        with open(sys.argv[1]) as f:
            scene = json.load(f)
        width, height, ours = read_ppm(sys.argv[2])
    except (OSError, ValueError, IndexError) as e:
        print("cannot read the inputs:", e, file=sys.stderr)
        return 2
    surface = paint(scene)
    stride = surface.get_stride()
    theirs = surface.get_data()
    worst, total = 0, 0
    for y in range(height):
        row = y * stride
        for x in range(width):
            p = row + 4 * x
            q = 3 * (y * width + x)
            # Cairo's RGB24 is a native-endian word: blue first in memory.
            for a, b in ((ours[q], theirs[p + 2]), (ours[q + 1], theirs[p + 1]), (ours[q + 2], theirs[p])):
                d = abs(a - b)
                total += d
                worst = max(worst, d)
    print("max %d mean %.4f" % (worst, total / (3.0 * width * height)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
