#!/usr/bin/python3
"""fontprobe --layout (the whole shaping driver over an installed font)
against hb-shape (libharfbuzz-bin) on one table of Latin cases: DejaVu Sans
and Liberation Sans with ligatures and kerning on and off, and Noto Sans's
digit case and small capitals. The size is the font's units per em, so the
driver's pixels are font units. hb-shape gets the features the driver's
generic pass applies for the same formatting (ccmp, locl, mark and mkmk
always; rlig, liga, clig with ligature flags 3; kern with kerning on; onum,
lnum, c2sc, smcp, case for the digit case and case mode), every other default
feature off; glyph ids, clusters, advances and offsets must be equal.

    check_layout_against_hb.py FONTPROBE"""

import os
import sys

sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.dirname(__file__))
from check_shaping_against_hb import HB_DEFAULTS, differs, run, summary  # noqa: E402  (the same hb-shape settings)

FONTS = {
    "DejaVuSans": ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 2048),
    "LiberationSans": ("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 2048),
    "LiberationSerif-Italic": ("/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf", 2048),
    "NotoSans-Regular": ("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 1000),
}


# (font, text, ligature flags, kerning, digit case, case mode)
CASES = [
    ("DejaVuSans", "office fluffy affine", 3, "on", 0, 0),
    ("DejaVuSans", "office fluffy affine", 0, "on", 0, 0),
    ("DejaVuSans", "AVATAR Toy WAVE Yo", 3, "on", 0, 0),
    ("DejaVuSans", "AVATAR Toy WAVE Yo", 3, "off", 0, 0),
    ("DejaVuSans", "To Te Ty P. F, LT", 0, "off", 0, 0),
    ("DejaVuSans", "x\u0301 q\u0300 w\u0303\u0301 q\u0323\u0308", 3, "on", 0, 0),
    ("DejaVuSans", "fi fl ffi ffl 2019", 7, "on", 0, 0),
    ("LiberationSans", "AVATAR Toy WAVE Yo fi", 3, "on", 0, 0),
    ("LiberationSans", "AVATAR Toy WAVE Yo fi", 3, "off", 0, 0),
    ("LiberationSans", "Lyft Tw Pa V. y, LT", 0, "on", 0, 0),
    ("LiberationSerif-Italic", "Vacation Type AW", 3, "on", 0, 0),
    ("NotoSans-Regular", "0123456789 2019", 3, "on", 2, 0),
    ("NotoSans-Regular", "0123456789 2019", 3, "on", 1, 0),
    ("NotoSans-Regular", "0123456789 2019", 3, "on", 0, 0),
    ("NotoSans-Regular", "Small Caps 42", 3, "on", 0, 4),
    ("NotoSans-Regular", "Small Caps 42", 3, "off", 0, 3),
    ("NotoSans-Regular", "(HELLO) [A-Z]", 3, "on", 0, 2),
]


def features(ligatures, kerning, digit_case, case_mode):
    wanted = ["ccmp", "locl", "mark", "mkmk"]
    if ligatures & 1:
        wanted.append("rlig")
    if ligatures & 2:
        wanted += ["liga", "clig"]
    if ligatures & 4:
        wanted.append("dlig")
    if ligatures & 8:
        wanted.append("hlig")
    if kerning == "on":
        wanted.append("kern")
    wanted += {1: ["lnum"], 2: ["onum"]}.get(digit_case, [])
    wanted += {1: ["case", "titl", "cpsp"], 2: ["case", "cpsp"], 3: ["c2sc"], 4: ["smcp"]}.get(case_mode, [])
    return ",".join(["-" + f for f in HB_DEFAULTS if f not in wanted] + ["+" + f for f in wanted])


def ours_as_hb(output, expected_font):
    items = []
    for line in output.splitlines():
        fields = line.split()
        if fields[0] != expected_font:
            return "glyph of another face: " + line
        values = dict(field.split("=") for field in fields[1:] if "=" in field)
        item = values["gid"] + "=" + values["cluster"]
        if values["x"] != "0" or values["y"] != "0":
            item += "@" + values["x"] + "," + values["y"]
        item += "+" + values["advance"]
        items.append(item)
    return "[" + "|".join(items) + "]"


def main():
    fontprobe = sys.argv[1]
    failures = 0
    for font, text, ligatures, kerning, digit_case, case_mode in CASES:
        path, units_per_em = FONTS[font]
        output = run([fontprobe, "--layout", text, "--font", font, "--size", str(units_per_em),
                      "--ligatures", str(ligatures), "--kerning", kerning, "--digit-case", str(digit_case),
                      "--case-mode", str(case_mode)])
        ours = output if output.startswith("exit ") else ours_as_hb(output, font)
        theirs = run(["hb-shape", "--no-glyph-names", "--cluster-level=2",
                      "--features=" + features(ligatures, kerning, digit_case, case_mode),
                      "--script=Latn", "--language=en", path, text])
        failures += differs("%s %r ligatures %d kerning %s digits %d case %d" %
                            (font, text, ligatures, kerning, digit_case, case_mode), ours, theirs)
    return summary(failures, len(CASES))


if __name__ == "__main__":
    sys.exit(main())
