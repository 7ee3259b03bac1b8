#!/usr/bin/python3
"""Renders "Ag永" from Noto Sans CJK JP with fontprobe, hinted and darkened,
gray, at 12, 16 and 24 pixels per em, and compares every pixel and the
placement with the golden PNGs in GOLDEN_DIR (one per glyph and size,
NAME-SIZE.png, with the placement in NAME-SIZE.txt). --update rewrites them
(look at the pictures before committing them).

    check_golden_glyphs.py FONTPROBE GOLDEN_DIR [--update]"""

import os
import shutil
import sys
import tempfile

from golden_png import glyph_ids, read_png
import children

FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
GLYPHS = [("A", 0x41), ("g", 0x67), ("yong", 0x6C38)]
SIZES = [12, 16, 24]


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    probe, golden = sys.argv[1], sys.argv[2]
    update = len(sys.argv) == 4 and sys.argv[3] == "--update"
    mapping = glyph_ids(probe, FONT)
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        for name, cp in GLYPHS:
            for size in SIZES:
                png = os.path.join(work, "%s-%d.png" % (name, size))
                matrix = "%d,0,0,-%d,0.25,%d" % (size, size, size)
                result = children.run([probe, FONT, "--glyph", str(mapping[cp]), "--matrix", matrix, "--bitmap",
                                         "gray", "--png", png, "--hint", "on", "--darken", "on"],
                                        check=True, capture_output=True, text=True).stdout
                placement = result.strip()
                base = os.path.join(golden, "%s-%d" % (name, size))
                if update:
                    shutil.copy(png, base + ".png")
                    open(base + ".txt", "w").write(placement + "\n")
                    continue
                expected_placement = open(base + ".txt").read().strip()
                if placement != expected_placement:
                    print("%s at %d px: placement %s, golden %s" % (name, size, placement, expected_placement))
                    failures += 1
                if read_png(png) != read_png(base + ".png"):
                    print("%s at %d px: pixels differ from %s.png" % (name, size, base))
                    failures += 1
    if failures:
        sys.exit(1)
    print("%d golden glyphs %s" % (len(GLYPHS) * len(SIZES), "written" if update else "match"))


if __name__ == "__main__":
    main()
