#!/usr/bin/python3
"""Sets "Hamburgefonstiv" in DejaVu Sans with fontprobe, hinted, at 9 to 16
pixels per em, gray and LCD, one glyph at a time at whole-pixel pen
positions (each advance rounded), and compares every pixel of each line
with the golden PNG in GOLDEN_DIR (hamburgefonstiv-KIND-SIZE.png). --update
rewrites them (look at the pictures before committing them).

    check_golden_text.py FONTPROBE GOLDEN_DIR [--update]"""

import os
import sys
import tempfile

from golden_png import glyph_ids, read_png, write_png
import children

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
TEXT = "Hamburgefonstiv"
SIZES = range(9, 17)
KINDS = {"gray": 1, "lcd": 3}


def set_line(probe, work, mapping, kind, size):
    """The line as rows of white-on-black coverage, and its channel count."""
    channels = KINDS[kind]
    placed = []
    pen = 0
    for ch in TEXT:
        png = os.path.join(work, "glyph.png")
        if os.path.exists(png):
            os.remove(png)
        out = children.run([probe, FONT, "--glyph", str(mapping[ord(ch)]), "--matrix",
                              "%d,0,0,-%d,0,0" % (size, size), "--bitmap", kind, "--png", png, "--hint", "on"],
                             check=True, capture_output=True, text=True).stdout.split()
        if out[0] != "bitmap":
            raise ValueError("fontprobe printed %r" % out)
        width, height, left, top = (int(v) for v in out[1:5])
        advance = int(out[6])
        if width > 0 and height > 0:
            w, h, c, rows = read_png(png)
            if (w, h, c) != (width, height, channels):
                raise ValueError("%s: %dx%dx%d, placement says %dx%d" % (ch, w, h, c, width, height))
            placed.append((pen + left, top, width, height, rows))
        pen += (advance + 0x8000) >> 16
    ascent = size * 2
    line_width = pen + size
    line_height = size * 3
    canvas = [bytearray(line_width * channels) for _ in range(line_height)]
    for x, top, width, height, rows in placed:
        for y in range(height):
            cy = ascent + top + y
            if not 0 <= cy < line_height:
                continue
            for i in range(width * channels):
                cx = (x + size // 2) * channels + i
                if 0 <= cx < line_width * channels:
                    canvas[cy][cx] = max(canvas[cy][cx], rows[y][i])
    return line_width, line_height, channels, canvas


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    probe, golden = sys.argv[1], sys.argv[2]
    update = len(sys.argv) == 4 and sys.argv[3] == "--update"
    mapping = glyph_ids(probe, FONT)
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        for kind in KINDS:
            for size in SIZES:
                width, height, channels, rows = set_line(probe, work, mapping, kind, size)
                if not any(any(row) for row in rows):
                    print("%s at %d px: nothing drawn" % (kind, size))
                    failures += 1
                path = os.path.join(golden, "hamburgefonstiv-%s-%d.png" % (kind, size))
                if update:
                    write_png(path, width, height, channels, rows)
                    continue
                if read_png(path) != (width, height, channels, [bytes(r) for r in rows]):
                    print("%s at %d px: pixels differ from %s" % (kind, size, path))
                    failures += 1
    if failures:
        sys.exit(1)
    print("%d golden lines %s" % (len(KINDS) * len(SIZES), "written" if update else "match"))


if __name__ == "__main__":
    main()
