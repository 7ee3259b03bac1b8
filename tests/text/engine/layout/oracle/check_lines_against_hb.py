#!/usr/bin/python3
"""fontprobe --compose (unjustified lines) against hb-shape (libharfbuzz-bin):
a Latin paragraph in DejaVu Sans and Liberation Sans at its fonts' units per
em, composed at widths that stand for 50, 100 and 300 px at 12 px. hb-shape
shapes the paragraph once with the features the shaping driver applies
(ccmp, locl, mark, mkmk, rlig, liga, clig, kern); each line's natural width
must equal the running sum of hb-shape's advances over its glyphs, and the
line ends must be a plain greedy fit over those advances (breaks after
spaces, spaces hanging at the line end). With --commands, every glyph of a
line's replayed command list must be drawn at the running sum of hb-shape's
advances from the line start plus hb-shape's x offset, in the same order
and with the same glyph ids.

    check_lines_against_hb.py FONTPROBE"""

import os
import re
import sys

sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.dirname(__file__))
from check_shaping_against_hb import HB_DEFAULTS, run  # noqa: E402

FONTS = {
    "DejaVuSans": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "LiberationSans": "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
}
UPEM = 2048
TEXT = ("The quick brown fox jumps over the lazy dog while a sphinx of black quartz judges my vow; "
        "pack my box with five dozen liquor jugs, and waltz, bad nymph, for quick jigs vex.")
ON = ["ccmp", "locl", "mark", "mkmk", "rlig", "liga", "clig", "kern"]


def hb_glyphs(path):
    features = ",".join(["-" + f for f in HB_DEFAULTS if f not in ON] + ["+" + f for f in ON])
    out = run(["hb-shape", "--font-size=%d" % UPEM, "--no-glyph-names", "--features=" + features, path, TEXT])
    glyphs = []
    for item in out.strip("[]").split("|"):
        m = re.match(r"(\d+)=(\d+)(?:@(-?\d+),-?\d+)?\+(-?\d+)", item)
        if not m:
            raise SystemExit("hb-shape output not understood: " + item)
        # (cluster, advance, glyph id, x offset)
        glyphs.append((int(m.group(2)), int(m.group(4)), int(m.group(1)), int(m.group(3) or 0)))
    return glyphs


def greedy(glyphs, width):
    ends, start, n = [], 0, len(glyphs)
    while start < n:
        best, w, content = -1, 0, 0
        for i in range(start, n):
            w += glyphs[i][1]
            space = TEXT[glyphs[i][0]] == " "
            if not space:
                content = w
            if space or i + 1 == n:
                if content > width:
                    break
                best = i + 1
        ends.append(best)
        start = best
    return ends


def main():
    fontprobe = sys.argv[1]
    failures = 0
    for name, path in FONTS.items():
        glyphs = hb_glyphs(path)
        for pixels in (50, 100, 300):
            width = pixels * UPEM // 12
            out = run([fontprobe, "--compose", TEXT, "--font", name, "--size", str(UPEM), "--width", str(width),
                       "--commands"])
            lines = re.findall(r"line start=(\d+) content=(\d+) end=(\d+) natural=(\S+)", out)
            drawn = [re.findall(r"  glyph \S+ gid=(\d+) size=\S+ x=(\S+)", block)
                     for block in re.split(r"^line [^\n]*\n", out, flags=re.M)[1:]]
            for (start, _, end, _), calls in zip(lines, drawn):
                pen, expected = 0, []
                for _, advance, gid, xoff in glyphs[int(start):int(end)]:
                    expected.append((gid, pen + xoff))
                    pen += advance
                got = [(int(gid), float(x)) for gid, x in calls]
                if len(got) != len(expected) or any(g != e[0] or abs(x - e[1]) > 0.001
                                                    for (g, x), e in zip(got, expected)):
                    print("%s %d: line %s-%s drawn %s, hb-shape %s" % (name, pixels, start, end, got, expected))
                    failures += 1
            if not lines:
                print("%s %d: %s" % (name, pixels, out))
                failures += 1
                continue
            for start, content, end, natural in lines:
                expected = sum(g[1] for g in glyphs[int(start):int(content)])
                if abs(float(natural) - expected) > 0.001:
                    print("%s %d: line %s-%s natural %s, hb-shape %d" % (name, pixels, start, end, natural, expected))
                    failures += 1
            got = [int(end) for _, _, end, _ in lines]
            if got != greedy(glyphs, width):
                print("%s %d: line ends %s, greedy %s" % (name, pixels, got, greedy(glyphs, width)))
                failures += 1
            print("%s %d px: %d lines, %d glyphs drawn" % (name, pixels, len(lines), sum(len(d) for d in drawn)))
    if failures:
        raise SystemExit("%d differences" % failures)


main()
