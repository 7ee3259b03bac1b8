#!/usr/bin/python3
"""fontprobe --layout's vertical metrics and baseline tables against
fontTools' reading of Noto Sans CJK (fonts-noto-cjk): for rotations 1 and 3
each glyph's advance (kerning off) is vmtx's advance scaled to the size, its leading and
trailing extents the VORG origin (or advance minus origin) scaled, its x
offset the leading extent; the baseline table is the face's six baselines
(BASE, with the fallbacks the font engine's own fontTools check uses)
scaled, minus the roman one. Scaling is x * 2048 * size * 2048 /
(unitsPerEm * 2048), ties toward +infinity, in Fixed11.

    check_vertical_against_fonttools.py FONTPROBE"""

import os
import sys

from fontTools.ttLib import TTCollection
import children

sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "fonts", "oracle"))
import check_against_fonttools as engine_oracle  # noqa: E402  (baselines and line metrics)

CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
# (family asked for, locale, member of the collection)
FACES = [("Hiragino Kaku Gothic ProN", "ja", 0), ("AppleGothic", "ko", 1), ("Heiti SC", "zh_CN", 2),
         ("Heiti TC", "zh_TW", 3)]
TEXT = "中文、あア。「字」한국"
SIZES = [24, 13]


def mul_div(a, b, c):
    return (2 * a * b + c) // (2 * c)


def scaled(units, size, upem):
    return mul_div(units << 11, size << 11, upem << 11) if units else 0


def pixels(fixed):
    if fixed % 2048 == 0:
        return str(int(fixed / 2048))
    return ("%.4f" % (fixed / 2048.0)).rstrip("0")


def main():
    fontprobe = sys.argv[1]
    fonts = TTCollection(CJK).fonts
    failures = 0
    checked = 0
    for family, locale, member in FACES:
        font = fonts[member]
        upem = font["head"].unitsPerEm
        order = font.getGlyphOrder()
        vmtx = font["vmtx"].metrics
        vorg = font["VORG"]
        asc, desc, _, _ = engine_oracle.line_metrics(font)
        rows = engine_oracle.baselines(font, asc, desc)
        for size in SIZES:
            for rotation in (0, 1, 3):
                result = children.run([fontprobe, "--layout", TEXT, "--font", family, "--locale", locale, "--size",
                                         str(size), "--rotation", str(rotation), "--kerning", "off", "--baselines"],
                                        capture_output=True, text=True)
                if result.returncode:
                    print("FAILED %s %d %d: %s" % (family, size, rotation, result.stderr.strip()))
                    failures += 1
                    continue
                lines = result.stdout.splitlines()
                row = rows[1 if rotation & 1 else 0]
                values = [scaled(v, size, upem) for v in row]
                want = "baselines " + " ".join(pixels(v - values[3]) for v in values)
                if lines[-1] != want:
                    failures += 1
                    print("DIFFERS %s size %d rotation %d\n  fontprobe: %s\n  fontTools: %s" %
                          (family, size, rotation, lines[-1], want))
                if rotation == 0:
                    continue
                for line in lines[:-1]:
                    fields = line.split()
                    got = dict(field.split("=") for field in fields[1:] if "=" in field)
                    name = order[int(got["gid"])]
                    advance = vmtx[name][0]
                    origin = vorg.VOriginRecords.get(name, vorg.defaultVertOriginY)
                    leading = origin if rotation == 1 else advance - origin
                    trailing = advance - origin if rotation == 1 else origin
                    want = {"advance": pixels(scaled(advance, size, upem)),
                            "leading": pixels(scaled(leading, size, upem)),
                            "trailing": pixels(scaled(trailing, size, upem)),
                            "x": pixels(scaled(leading, size, upem))}
                    checked += 1
                    for key, value in want.items():
                        if got[key] != value:
                            failures += 1
                            print("DIFFERS %s size %d rotation %d glyph %s %s: fontprobe %s, fontTools %s" %
                                  (family, size, rotation, name, key, got[key], value))
    print("%d glyphs checked, %d differences" % (checked, failures))
    return 1 if failures or not checked else 0


if __name__ == "__main__":
    sys.exit(main())
