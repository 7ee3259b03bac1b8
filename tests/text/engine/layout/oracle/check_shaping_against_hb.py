#!/usr/bin/python3
"""fontprobe --shape against hb-shape (libharfbuzz-bin) on one table of
cases: the lookup fixtures (every lookup type, format and flag of
layout-lookups.ttf) and Debian fonts with liga, kern, mark and mkmk. Both
get the same explicit features, script, language system and direction;
every default feature of hb-shape is switched off, clusters are kept per
character (--cluster-level=2), and the glyph ids, clusters, advances and
offsets of the two lines must be equal.

    check_shaping_against_hb.py FONTPROBE FIXTURE_DIR"""

import sys
import children

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
HEBREW = "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf"
FIXTURE = "@layout-lookups.ttf"

# hb-shape's own features, all off unless a case asks for them.
HB_DEFAULTS = ["abvm", "blwm", "ccmp", "locl", "mark", "mkmk", "rlig", "calt", "clig", "curs", "dist", "kern",
               "liga", "rclt", "rvrn", "ltra", "ltrm", "rtla", "rtlm", "frac", "numr", "dnom", "rand", "trak",
               "vert", "HARF", "BUZZ"]
ISO_SCRIPT = {"latn": "Latn", "hebr": "Hebr", "cyrl": "Cyrl", "DFLT": "Zyyy"}

# (font, text, features, script, language, direction)
CASES = [
    # GSUB 1.1 (delta 0xFFFF), 1.2, 2, 3 (the first alternate), 4.
    (FIXTURE, "bcd", "ss01", "latn", "dflt", "ltr"),
    (FIXTURE, "abc", "ss02", "latn", "dflt", "ltr"),
    (FIXTURE, "xay", "ss03", "latn", "dflt", "ltr"),
    (FIXTURE, "a", "ss04", "latn", "dflt", "ltr"),
    (FIXTURE, "fi ffi", "liga", "latn", "dflt", "ltr"),
    (FIXTURE, "f\u0301i f\u0300f\u0323i", "liga", "latn", "dflt", "ltr"),
    # GSUB 7 (extension).
    (FIXTURE, "xdez", "ss05", "latn", "dflt", "ltr"),
    # Lookup flags 2, 4, 8, 0x10 and a mark attachment class.
    (FIXTURE, "\u0301a\u0300", "ss06", "latn", "dflt", "ltr"),
    (FIXTURE, "afib ab", "liga,ss07", "latn", "dflt", "ltr"),
    (FIXTURE, "\u0301 a\u0301b", "ss08", "latn", "dflt", "ltr"),
    (FIXTURE, "a\u0300b a\u0301b", "ss09", "latn", "dflt", "ltr"),
    (FIXTURE, "a\u0323b a\u0301b", "ss10", "latn", "dflt", "ltr"),
    # GSUB 5 and 6, formats 1 to 3, with nested records.
    (FIXTURE, "xay xaq", "c5f1", "latn", "dflt", "ltr"),
    (FIXTURE, "zax xcx", "c5f2", "latn", "dflt", "ltr"),
    (FIXTURE, "xc xa xb", "c5f3", "latn", "dflt", "ltr"),
    (FIXTURE, "wxay wxaz xay", "c6f1", "latn", "dflt", "ltr"),
    (FIXTURE, "vxay wxcy wxcx", "c6f2", "latn", "dflt", "ltr"),
    (FIXTURE, "vwxay wvxay vwxcy", "c6f3", "latn", "dflt", "ltr"),
    (FIXTURE, "wde de", "c6lg", "latn", "dflt", "ltr"),
    (FIXTURE, "wde\u0301 de\u0301", "c6lg,mark", "latn", "dflt", "ltr"),  # the mark after the rule's match
    (FIXTURE, "abc ab xabc", "nst3", "latn", "dflt", "ltr"),  # nested rules past the outer match
    (FIXTURE, "de d\u0301e dx", "nlig,mark", "latn", "dflt", "ltr"),
    # Script and language system selection; a shared lookup; lookup order.
    (FIXTURE, "a", "ss20", "latn", "dflt", "ltr"),
    (FIXTURE, "a", "ss20", "latn", "TRK", "ltr"),
    (FIXTURE, "a", "ss20", "latn", "DEU", "ltr"),
    (FIXTURE, "a", "ss20", "cyrl", "dflt", "ltr"),
    (FIXTURE, "yay", "ss18,ss19", "latn", "dflt", "ltr"),
    (FIXTURE, "ab", "ordr", "latn", "dflt", "ltr"),
    # GPOS 1.1, 1.2, 2.1 (value format 2 = 0), 2.2 (0x0044), 3, 4, 5, 6, 9.
    (FIXTURE, "ab", "ps01", "latn", "dflt", "ltr"),
    (FIXTURE, "abc", "ps02", "latn", "dflt", "ltr"),
    (FIXTURE, "abcd", "kern", "latn", "dflt", "ltr"),
    (FIXTURE, "ac bd ca", "ps03", "latn", "dflt", "ltr"),
    (FIXTURE, "klll k", "ps04", "latn", "dflt", "ltr"),
    (FIXTURE, "a\u0301 o\u0323\u0301 b\u0300", "mark", "latn", "dflt", "ltr"),
    (FIXTURE, "fi\u0301 f\u0301i", "liga,mark", "latn", "dflt", "ltr"),
    (FIXTURE, "a\u0301\u0300 f\u0301i\u0300 fi\u0301\u0300", "liga,mark,mkmk", "latn", "dflt", "ltr"),
    (FIXTURE, "xy", "ps05", "latn", "dflt", "ltr"),
    (FIXTURE, "a\u0301b", "ps06", "latn", "dflt", "ltr"),
    (FIXTURE, "afib", "liga,ps07", "latn", "dflt", "ltr"),
    # GPOS 7 and 8, formats 1 to 3.
    (FIXTURE, "xa xb", "p7f1", "latn", "dflt", "ltr"),
    (FIXTURE, "zax xcx", "p7f2", "latn", "dflt", "ltr"),
    (FIXTURE, "xc xa", "p7f3", "latn", "dflt", "ltr"),
    (FIXTURE, "wxay wxaz", "p8f1", "latn", "dflt", "ltr"),
    (FIXTURE, "vxay wxcy", "p8f2", "latn", "dflt", "ltr"),
    (FIXTURE, "vwxay wvxay", "p8f3", "latn", "dflt", "ltr"),
    # DejaVu Sans.
    (DEJAVU, "office fluffy affine", "liga,kern", "latn", "dflt", "ltr"),
    (DEJAVU, "AVATAR Toy WAVE Yo", "liga,kern,mark,mkmk", "latn", "dflt", "ltr"),
    (DEJAVU, "To Te Ty P. F, LT", "kern", "latn", "dflt", "ltr"),
    (DEJAVU, "x\u0301 q\u0300 w\u0303\u0301 q\u0323\u0308", "mark,mkmk", "latn", "dflt", "ltr"),
    (DEJAVU, "fi fl ffi ffl", "liga", "latn", "dflt", "ltr"),
    # Noto Sans Hebrew, right to left.
    (HEBREW, "\u05e9\u05c1\u05b8\u05dc\u05d5\u05b9\u05dd", "mark,mkmk", "hebr", "dflt", "rtl"),
    (HEBREW, "\u05d1\u05bc\u05b0\u05e8\u05b5\u05d0\u05e9\u05c1\u05b4\u05d9\u05ea", "liga,kern,mark,mkmk", "hebr",
     "dflt", "rtl"),
    (HEBREW, "\u05e2\u05b4\u05d1\u05b0\u05e8\u05b4\u05d9\u05ea \u05d9\u05d5\u05dd", "kern,mark", "hebr", "dflt", "rtl"),
]


def hb_features(features):
    wanted = [f for f in features.split(",") if f]
    return ",".join(["-" + f for f in HB_DEFAULTS if f not in wanted] + ["+" + f for f in wanted])


def differs(label, ours, theirs):
    """0 when the two lines are equal, else 1 after printing both."""
    if ours == theirs:
        return 0
    print("DIFFERS " + label)
    print("  fontprobe: " + ours)
    print("  hb-shape:  " + theirs)
    return 1


def summary(failures, count):
    print("%d of %d cases differ" % (failures, count))
    return 1 if failures else 0


def run(command):
    result = children.run(command, capture_output=True, text=True)
    if result.returncode:
        return "exit %d: %s" % (result.returncode, result.stderr.strip())
    return result.stdout.strip()


def main():
    fontprobe, fixtures = sys.argv[1], sys.argv[2]
    failures = 0
    for font, text, features, script, language, direction in CASES:
        path = fixtures + "/" + font[1:] if font.startswith("@") else font
        ours = run([fontprobe, path, "--shape", text, "--features", features, "--script", script,
                    "--lang", language, "--direction", direction])
        theirs = run(["hb-shape", "--no-glyph-names", "--cluster-level=2", "--features=" + hb_features(features),
                      "--script=" + ISO_SCRIPT[script], "--language=x-hbot" + language, "--direction=" + direction,
                      path, text])
        failures += differs("%s %r %s %s/%s %s" % (font, text, features, script, language, direction), ours, theirs)
    return summary(failures, len(CASES))


if __name__ == "__main__":
    sys.exit(main())
