#!/usr/bin/python3
"""Renders "Ag\u6c38\u0628" through the distance-field rasterizer with fontprobe
--df at 24 pixels, alignment modes 0 to 3 (grey, cutoffs -0.5,0.5), and
compares every pixel and the printed placement with the golden PNGs in
GOLDEN_DIR (df-NAME-ALIGN.png, the placement in df-NAME-ALIGN.txt). A and g
and the Arabic beh come from DejaVu Sans, the ideograph from Noto Sans CJK.
--update rewrites them (look at the pictures before committing them).

    check_golden_distance.py FONTPROBE GOLDEN_DIR [--update]"""

import os
import shutil
import sys
import tempfile

from golden_png import read_png
import children

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
NOTO = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
GLYPHS = [("A", DEJAVU, 0x41), ("g", DEJAVU, 0x67), ("yong", NOTO, 0x6C38), ("beh", DEJAVU, 0x628)]
SIZE = 24


def glyph_of(probe, font, cp):
    out = children.run([probe, font, "--cmap"], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        code, glyph = line.split()
        if int(code, 16) == cp:
            return glyph
    sys.exit("%s does not map U+%04X" % (font, cp))


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    probe, golden = sys.argv[1], sys.argv[2]
    update = len(sys.argv) == 4 and sys.argv[3] == "--update"
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        for name, font, cp in GLYPHS:
            glyph = glyph_of(probe, font, cp)
            for align in range(4):
                png = os.path.join(work, "df-%s-%d.png" % (name, align))
                printed = children.run([probe, font, "--glyph", glyph, "--df", "--size", str(SIZE), "--align",
                                          str(align), "--png", png], check=True, capture_output=True,
                                         text=True).stdout.strip()
                base = os.path.join(golden, "df-%s-%d" % (name, align))
                if update:
                    shutil.copy(png, base + ".png")
                    open(base + ".txt", "w").write(printed + "\n")
                    continue
                if printed != open(base + ".txt").read().strip():
                    print("%s, alignment %d: placement differs from %s.txt:\n%s" % (name, align, base, printed))
                    failures += 1
                if read_png(png) != read_png(base + ".png"):
                    print("%s, alignment %d: pixels differ from %s.png" % (name, align, base))
                    failures += 1
    if failures:
        sys.exit(1)
    print("%d golden distance-field glyphs %s" % (len(GLYPHS) * 4, "written" if update else "match"))


if __name__ == "__main__":
    main()
