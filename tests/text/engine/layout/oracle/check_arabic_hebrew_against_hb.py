#!/usr/bin/python3
"""fontprobe --layout (the shaping driver with the Arabic and Hebrew
shapers) against hb-shape (libharfbuzz-bin) on a table of words in Noto Sans
Arabic, Noto Naskh Arabic, Noto Nastaliq Urdu (cursive chains that rise
along each word, ending at its last letter), DejaVu Sans and Noto Sans
Hebrew. The size is the font's units per
em, so the driver's pixels are font units. hb-shape gets the features the
two shapers apply (ccmp, locl, rlig, liga, clig, calt, cswh, curs, mark,
mkmk; kern when kerning is on; the joining forms and mset are its own), its other defaults
off, and default ignorables removed, since the driver merges a joiner into
the letter before it. hb-shape lists right-to-left glyphs in visual order;
they are reversed into logical order. Glyph ids, clusters, advances and
offsets must be equal; where the text has a joiner, clusters are left out:
hb-shape gives a removed non-joiner's cluster to the letter after it, the
driver to the letter before it. Noto Nastaliq Urdu leaves out the word
that ends in a joiner: the face inserts a glyph after a letter that some
glyph follows, and the driver has merged the joiner into the letter.

    check_arabic_hebrew_against_hb.py FONTPROBE"""

import os
import re
import sys

sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.dirname(__file__))
from check_shaping_against_hb import HB_DEFAULTS, differs, run, summary  # noqa: E402
from check_layout_against_hb import ours_as_hb  # noqa: E402

FONTS = {
    # --font name: (the name fontprobe prints, file, units per em)
    "GeezaPro": ("NotoSansArabic-Regular", "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf", 1000),
    "NotoNaskhArabic-Regular": ("NotoNaskhArabic-Regular",
                                "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf", 1000),
    "NotoNastaliqUrdu-Regular": ("NotoNastaliqUrdu-Regular",
                                 "/usr/share/fonts/truetype/noto/NotoNastaliqUrdu-Regular.ttf", 1000),
    "DejaVuSans": ("DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 2048),
    "ArialHebrew": ("NotoSansHebrew-Regular", "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf", 1000),
}

BEH, ALEF, LAM, FATHA, TATWEEL, ZWJ, ZWNJ = "\u0628", "\u0627", "\u0644", "\u064E", "\u0640", "\u200D", "\u200C"
ARABIC_WORDS = [
    BEH,                            # isolated
    BEH + BEH,                      # initial, final
    BEH + BEH + BEH,                # initial, medial, final
    ALEF + BEH,                     # alef cannot join forward
    ALEF + BEH + BEH,
    BEH + FATHA + BEH,              # the mark is transparent
    BEH + TATWEEL + BEH,            # tatweel joins both sides
    LAM + ALEF,                     # the lam-alef ligature
    BEH + LAM + ALEF + BEH,
    BEH + ZWJ,                      # a joiner merged into the letter
    BEH + ZWNJ + BEH,               # a non-joiner breaks the join
    "\u0644\u0644\u0647",           # lam lam heh
    "\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645",
    "\u0645\u062D\u0645\u062F",
    "\u0643\u062A\u0627\u0628 \u0627\u0644\u0639\u0631\u0628\u064A\u0629",
    "\u0628\u0650\u0633\u0652\u0645\u0650 \u0627\u0644\u0644\u0651\u064E\u0647\u0650",  # with marks
    "\u0641\u064A \u0662\u0660\u0661\u0669",  # Arabic-Indic digits
    # The marks on a letter in the order the faces expect: shadda before a
    # vowel typed ahead of it, hamza above before every other mark.
    "\u0628\u064E\u0651\u0628",
    "\u0628\u0651\u064C",
    "\u0628\u0650\u0654\u0628",
    "\u0628\u0650\u0655",
]
# Urdu words, for the long chains of Noto Nastaliq Urdu.
URDU_WORDS = [
    "\u067E\u0627\u06A9\u0633\u062A\u0627\u0646",
    "\u0646\u0633\u062A\u0639\u0644\u06CC\u0642",
    "\u06C1\u0645\u06CC\u0634\u06C1 \u062E\u0648\u0634 \u0631\u06C1\u0648",
    "\u06A9\u062A\u0627\u0628\u06CC\u06BA",
    # Rules whose nested rules match past the outer match: zain's dot before
    # beh (three levels deep) and the dot moved under yeh barree.
    "\u0627\u0631\u062F\u0648 \u0632\u0628\u0627\u0646",
    "\u0628\u0686\u0651\u06D2",
    # Shadda with a vowel on the chain's letters, and marks on its last one.
    "\u0627\u0644\u0631\u0651\u064E\u062D\u0652\u0645\u0670\u0646\u0650",
    "\u0645\u064F\u062D\u064E\u0645\u0651\u064E\u062F\u064C",
    "\u0639\u064E\u0644\u0650\u06CC\u064C\u0651",
    "\u0645\u064F\u0624\u064E\u062F\u0651\u0650\u0628",
]
HEBREW_WORDS = [
    "\u05E9\u05C1\u05B8\u05DC\u05D5\u05B9\u05DD",
    "\u05D1\u05BC\u05B0\u05E8\u05B5\u05D0\u05E9\u05C1\u05B4\u05D9\u05EA",
    "\u05E2\u05D1\u05E8\u05D9\u05EA",
    "\u05D9\u05B4\u05E9\u05C2\u05B0\u05E8\u05B8\u05D0\u05B5\u05DC",
]

# (font, text, kerning)
CASES = ([("GeezaPro", w, k) for w in ARABIC_WORDS for k in ("off", "on")] +
         [("NotoNaskhArabic-Regular", w, k) for w in ARABIC_WORDS for k in ("off", "on")] +
         [("NotoNastaliqUrdu-Regular", w, k) for w in ARABIC_WORDS + URDU_WORDS if not w.endswith(ZWJ)
          for k in ("off", "on")] +
         [("DejaVuSans", w, "on") for w in ARABIC_WORDS] +
         [(f, w, k) for f in ("ArialHebrew", "DejaVuSans") for w in HEBREW_WORDS for k in ("off", "on")])

# hb-shape applies the joining forms and mset itself, each on the letters of
# its form; naming them here would apply them to every glyph.
SHAPER_FEATURES = ["ccmp", "locl", "rlig", "liga", "clig", "calt", "cswh", "curs", "mark", "mkmk"]


def hb_features(kerning):
    wanted = SHAPER_FEATURES + (["kern"] if kerning == "on" else [])
    return ",".join(["-" + f for f in HB_DEFAULTS if f not in wanted] + ["+" + f for f in wanted])


def logical(hb_output):
    if not hb_output.startswith("["):
        return hb_output
    return "[" + "|".join(reversed(hb_output[1:-1].split("|"))) + "]"


def without_clusters(items):
    return re.sub(r"=[0-9]+", "=*", items) if items.startswith("[") else items


def main():
    fontprobe = sys.argv[1]
    failures = 0
    for font, text, kerning in CASES:
        printed, path, units_per_em = FONTS[font]
        output = run([fontprobe, "--layout", text, "--font", font, "--size", str(units_per_em), "--ligatures", "3",
                      "--kerning", kerning])
        ours = output if output.startswith("exit ") else ours_as_hb(output, printed)
        script = "Hebr" if "\u0590" <= text[0] <= "\u05FF" else "Arab"
        theirs = logical(run(["hb-shape", "--no-glyph-names", "--cluster-level=2", "--remove-default-ignorables",
                              "--features=" + hb_features(kerning), "--script=" + script, "--direction=rtl", path,
                              text]))
        if ZWJ in text or ZWNJ in text:
            ours, theirs = without_clusters(ours), without_clusters(theirs)
        failures += differs("%s %r kerning %s" % (font, text, kerning), ours, theirs)
    return summary(failures, len(CASES))


if __name__ == "__main__":
    sys.exit(main())
