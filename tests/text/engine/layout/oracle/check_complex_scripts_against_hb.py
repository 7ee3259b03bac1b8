#!/usr/bin/python3
"""fontprobe --layout (the shaping driver with the Indic, Khmer, Thai and
Lao, and Tibetan shapers) against hb-shape (libharfbuzz-bin) over a table
of words in the Noto faces of each script, Khmer OS,
three TLWG Thai faces and Tibetan Machine Uni. The size is the font's units per
em, so the driver's pixels are font units. Glyph ids, advances and offsets
are compared in logical order; clusters are not, since the reordering
scripts attribute moved signs differently.

The two shapers follow different rules in places (the first feature stage
before the reordering here, other stage orders and ordering classes), so a
known difference report lists the words that differ with the stage that
differs, worked out from the glyphs:
    glyphs     the glyph ids differ (substitution);
    order      the same glyph ids in another order (reordering);
    positions  the same glyphs in the same order, other advances or offsets.
A word that differs and is not in the report fails the test; a listed word
that now agrees is printed, so that the report can shrink.

fontprobe FILE --shape WORD (the same driver over the face file) must print
the glyphs --layout gives, and a text of two script runs in one face must
give each run's glyphs as hb-shape shapes the runs one by one.

    check_complex_scripts_against_hb.py FONTPROBE [--write REPORT]"""

import os
import re
import struct
import sys

sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.dirname(__file__))
from check_shaping_against_hb import HB_DEFAULTS, run  # noqa: E402
from check_layout_against_hb import ours_as_hb  # noqa: E402

FONT_DIR = "/usr/share/fonts/truetype/"
REPORT = os.path.join(os.path.dirname(__file__), "complex-scripts-against-hb.txt")

WORDS = {
    "Deva": [
        "\u0915\u094D\u0937\u093F",        # KA VIRAMA SSA I: the sign before the conjunct
        "\u0930\u094D\u0915\u093F",        # reph, sign I before KA, reph after it
        "\u0939\u093F\u0928\u094D\u0926\u0940",
        "\u0915\u094D\u200D\u0937",        # ZWJ: half form only
        "\u0915\u094D\u200C\u0937",        # ZWNJ: visible virama
        "\u0915\u0930\u094D\u092E", "\u0927\u0930\u094D\u092E",
        "\u092A\u094D\u0930\u0947\u092E",  # below-base RA
        "\u0936\u094D\u0930\u0940", "\u0938\u094D\u0924\u094D\u0930\u0940",
        "\u0926\u094D\u0927", "\u0939\u094D\u092F", "\u091C\u093C\u094D\u092F\u093E",
        "\u0915\u093C", "\u0915\u0902", "\u0915\u0901", "\u0915\u0903", "\u0926\u0943",
        "\u0930\u094D\u0926\u094D\u0927", "\u090B\u0937\u093F",
        "\u0928\u092E\u0938\u094D\u0924\u0947", "\u0938\u0902\u0938\u094D\u0915\u0943\u0924",
        "\u0915\u094D", "\u0930\u094D", "\u0930\u0941", "\u0930\u094D\u0915\u0947\u0902",
        "\u0915\u094D\u0924", "\u091F\u094D\u0930", "\u0921\u094D\u0921", "\u0930\u094D\u0924\u094D\u0938\u094D\u0928\u094D\u092F",
        "\u0915\u094D\u0937\u094D\u092E\u094D\u092F", "\u091C\u094D\u091E", "\u0930\u0942", "\u0939\u094D\u0930",
        "\u0926\u094D\u0935", "\u0936\u094D\u0930\u094D\u0935", "\u0950", "\u0915\u0949", "\u0930\u094D\u0930\u093F",
        "\u0967\u0968\u0969 \u0905\u092C", "\u25CC\u093F", "\u093F", "\u0915\u093C\u094D\u0937",
        "\u0930\u094D\u0915\u094D\u0937\u093F", "\u0938\u094D\u0924\u094D\u0930\u0940\u0902",
        "\u0930\u094D\u0915\u093E", "\u0930\u094D\u0915\u0940", "\u0930\u094D\u0915\u094B\u0902",
    ],
    "Beng": [
        "\u0995\u09BF", "\u0995\u09CB", "\u0995\u09CC", "\u09B0\u09CD\u0995", "\u0995\u09CD\u09B0",
        "\u0995\u09CD\u09AF", "\u09AC\u09BE\u0982\u09B2\u09BE", "\u0995\u09CD\u09B7", "\u09B8\u09CD\u09A4\u09CD\u09B0",
        "\u09B0\u09CD\u0995\u09CB", "\u09B6\u09CD\u09AC",
        "\u09B0\u09CD\u0995\u09BE", "\u09B0\u09CD\u0995\u09C0", "\u09B0\u09CD\u0995\u09CD\u09AF",
    ],
    "Taml": [
        "\u0B95\u0BCA", "\u0B95\u0BCB", "\u0B95\u0BCC", "\u0B95\u0BCD\u0BB7", "\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD",
        "\u0BB8\u0BCD\u0BB0\u0BC0", "\u0B95\u0BC6",
    ],
    "Knda": [
        "\u0C95\u0CBF", "\u0C95\u0CC0", "\u0C95\u0CCA", "\u0C95\u0CCB", "\u0CB0\u0CCD\u0C95",
        "\u0C95\u0CCD\u0C95", "\u0C95\u0CA8\u0CCD\u0CA8\u0CA1", "\u0C95\u0CCD\u0CB0", "\u0CB0\u0CCD\u0C95\u0CBF",
        "\u0CB0\u0CCD\u0C95\u0CBE", "\u0CB0\u0CCD\u0C95\u0CC1", "\u0C95\u0CCD\u0CB7\u0CCA",
    ],
    "Mlym": [
        "\u0D15\u0D4A", "\u0D15\u0D4B", "\u0D15\u0D4C", "\u0D15\u0D4D\u0D30", "\u0D15\u0D4D\u0D32",
        "\u0D15\u0D4D\u0D2F", "\u0D2E\u0D32\u0D2F\u0D3E\u0D33\u0D02", "\u0D28\u0D4D\u0D31", "\u0D15\u0D4D\u0D15",
        "\u0D15\u0D4D\u0D30\u0D46",
    ],
    "Gujr": ["\u0A95\u0ABF", "\u0AB0\u0ACD\u0A95", "\u0A95\u0ACD\u0AB7", "\u0A97\u0AC1\u0A9C\u0AB0\u0ABE\u0AA4\u0AC0"],
    "Guru": ["\u0A15\u0A3F", "\u0A15\u0A4D\u0A30", "\u0A2A\u0A70\u0A1C\u0A3E\u0A2C\u0A40", "\u0A38\u0A4D\u0A35"],
    "Orya": ["\u0B15\u0B3F", "\u0B15\u0B4B", "\u0B30\u0B4D\u0B15", "\u0B15\u0B4D\u0B37", "\u0B13\u0B21\u0B3C\u0B3F\u0B06"],
    "Telu": ["\u0C15\u0C3F", "\u0C15\u0C48", "\u0C15\u0C4D\u0C15", "\u0C24\u0C46\u0C32\u0C41\u0C17\u0C41", "\u0C15\u0C4D\u0C30"],
    "Sinh": ["\u0D9A\u0DD9", "\u0D9A\u0DDC", "\u0D9A\u0DDD", "\u0DC1\u0DCA\u200D\u0DBB\u0DD3", "\u0DC3\u0DD2\u0D82\u0DC4\u0DBD"],
    "Khmr": [
        "\u1780", "\u1780\u17C4", "\u1780\u17D2\u1780", "\u1780\u17D2\u179A", "\u1780\u17BE",
        "\u1781\u17D2\u1798\u17C2\u179A", "\u1780\u17BB\u17C6", "\u179F\u17D2\u178F\u17D2\u179A\u17B8",
        "\u1794\u17C9\u17BB", "\u1794\u17C9\u17B7", "\u1780\u17C5",
    ],
    "Thai": [
        "\u0E01\u0E48\u0E33", "\u0E1B\u0E34\u0E48", "\u0E0D\u0E38", "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35",
        "\u0E19\u0E49\u0E33", "\u0E17\u0E35\u0E48", "\u0E10\u0E39", "\u0E1B\u0E48",
    ],
    "Laoo": ["\u0E81\u0EC8\u0EB3", "\u0EAA\u0EB0\u0E9A\u0EB2\u0E8D\u0E94\u0EB5", "\u0E99\u0EC9\u0EB3"],
    "Tibt": [
        "\u0F40\u0F72\u0F71", "\u0F56\u0F7C\u0F51\u0F0B", "\u0F40\u0FB2", "\u0F66\u0F90\u0FB1",
        "\u0F56\u0F40\u0FB2\u0F0B\u0F64\u0F72\u0F66", "\u0F40\u0FB5", "\u0F67\u0F71\u0F74\u0F83", "\u0F40\u0F73",
        "\u0F40\u0F77",
    ],
}

# The features the shapers apply that hb-shape would not, or the reverse,
# are set the same way: its contextual alternates are not in our lists.
OUR_OFF = ["calt", "rclt"]


def units_per_em(path):
    with open(path, "rb") as f:
        data = f.read()
    for i in range(struct.unpack(">H", data[4:6])[0]):
        tag, _, offset, _ = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        if tag == b"head":
            return struct.unpack(">H", data[offset + 18:offset + 20])[0]
    raise ValueError(path)


def without_clusters(items):
    return re.sub(r"=[0-9]+", "", items) if items.startswith("[") else items


def stage(ours, theirs):
    def glyphs(items):
        return [re.split(r"[@+]", item)[0] for item in items[1:-1].split("|")] if items.startswith("[") else []
    a, b = glyphs(ours), glyphs(theirs)
    if sorted(a) != sorted(b):
        return "glyphs"
    if a != b:
        return "order"
    return "positions"


# The faces of each script: the PostScript name --layout asks for, and the
# file under FONT_DIR (noto/NAME.ttf unless given).
FILES = {
    "KhmerOS": "khmeros/KhmerOS.ttf",
    "KhmerOSsys": "khmeros/KhmerOSsys.ttf",
    "Garuda": "tlwg/Garuda.ttf",
    "Norasi": "tlwg/Norasi.ttf",
    "Loma": "tlwg/Loma.ttf",
    "Tibetan_Machine_Uni": "tibetan-machine/TibetanMachineUni.ttf",
}
FONTS = {
    "Deva": ["NotoSansDevanagari-Regular", "NotoSerifDevanagari-Regular", "NotoSansDevanagari-Bold"],
    "Beng": ["NotoSansBengali-Regular", "NotoSerifBengali-Regular"],
    "Taml": ["NotoSansTamil-Regular", "NotoSerifTamil-Regular"],
    "Knda": ["NotoSansKannada-Regular", "NotoSerifKannada-Regular"],
    "Mlym": ["NotoSansMalayalam-Regular", "NotoSerifMalayalam-Regular"],
    "Gujr": ["NotoSansGujarati-Regular"],
    "Guru": ["NotoSansGurmukhi-Regular"],
    "Orya": ["NotoSansOriya-Regular"],
    "Telu": ["NotoSansTelugu-Regular"],
    "Sinh": ["NotoSansSinhala-Regular"],
    "Khmr": ["NotoSansKhmer-Regular", "NotoSerifKhmer-Regular", "KhmerOS", "KhmerOSsys"],
    "Thai": ["NotoSansThai-Regular", "NotoSerifThai-Regular", "NotoLoopedThai-Regular", "Garuda", "Norasi", "Loma"],
    "Laoo": ["NotoSansLao-Regular", "NotoSerifLao-Regular"],
    "Tibt": ["NotoSerifTibetan-Regular", "Tibetan_Machine_Uni"],
}


def cases():
    for script, words in WORDS.items():
        for font in FONTS[script]:
            for word in words:
                yield font, word


# Two script runs in one face: (file, Latin run, run of the other script).
MIXED = [
    ("tlwg/Garuda.ttf", "office ", "\u0E01\u0E48\u0E33"),
    ("tlwg/Loma.ttf", "Tea ", "\u0E19\u0E49\u0E33\u0E1B\u0E34\u0E48"),
    ("noto/NotoSansThai-Regular.ttf", "42 ", "\u0E1B\u0E34\u0E48"),
    ("noto/NotoSansDevanagari-Regular.ttf", "12 ", "\u0930\u094D\u0915\u093F"),
    ("khmeros/KhmerOS.ttf", "12 ", "\u1780\u17D2\u179A\u17C4"),
]


def check_mixed(fontprobe):
    failures = 0
    for file, latin, other in MIXED:
        path = FONT_DIR + file
        ours = without_clusters(run([fontprobe, path, "--shape", latin + other]))
        runs = [run(["hb-shape", "--no-glyph-names", "--remove-default-ignorables", "--script=Latn", path, latin]),
                run(["hb-shape", "--no-glyph-names", "--remove-default-ignorables", path, other])]
        theirs = without_clusters("[" + "|".join(r[1:-1] for r in runs) + "]")
        if ours != theirs:
            failures += 1
            print("DIFFERS (two runs) %s %s" % (file, (latin + other).encode("unicode_escape").decode()))
            print("  fontprobe --shape: " + ours)
            print("  hb-shape by runs:  " + theirs)
    return failures


def main():
    fontprobe = sys.argv[1]
    write = sys.argv[3] if len(sys.argv) > 3 and sys.argv[2] == "--write" else None
    known = {}
    if os.path.exists(REPORT):
        with open(REPORT, encoding="utf-8") as f:
            for line in f:
                if line.strip() and not line.startswith("#"):
                    fields = line.rstrip("\n").split("\t")
                    known[(fields[0], fields[1])] = fields[4] if len(fields) > 4 else ""
    features = ",".join(["-" + f for f in OUR_OFF] + ["+" + f for f in HB_DEFAULTS if f not in OUR_OFF])
    differing = []
    unexpected = 0
    total = 0
    for font, word in cases():
        total += 1
        path = FONT_DIR + FILES.get(font, "noto/" + font + ".ttf")
        output = run([fontprobe, "--layout", word, "--font", font, "--size", str(units_per_em(path)),
                      "--ligatures", "3", "--kerning", "on"])
        ours = output if output.startswith("exit ") else without_clusters(ours_as_hb(output, font))
        theirs = without_clusters(run(["hb-shape", "--no-glyph-names", "--remove-default-ignorables",
                                         "--features=" + features, path, word]))
        shaped = without_clusters(run([fontprobe, path, "--shape", word]))
        if shaped != ours:
            unexpected += 1
            print("--shape and --layout differ %s %s" % (font, word.encode("unicode_escape").decode()))
            print("  --shape:  " + shaped)
            print("  --layout: " + ours)
        if ours == theirs:
            if (font, word) in known:
                print("NOW AGREES %s %s (remove it from the report)" % (font, word.encode("unicode_escape").decode()))
            continue
        what = stage(ours, theirs)
        differing.append((font, word, what))
        if (font, word) not in known:
            unexpected += 1
            print("DIFFERS (not in the report) %s %s: %s" % (font, word.encode("unicode_escape").decode(), what))
            print("  fontprobe: " + ours)
            print("  hb-shape:  " + theirs)
    if write:
        with open(write, "w", encoding="utf-8") as f:
            f.write("# Words whose glyphs differ from hb-shape's (font, word, stage, word as escapes, why);\n"
                    "# written by check_complex_scripts_against_hb.py --write, which keeps the reasons.\n"
                    "# The list may only shrink.\n")
            for font, word, what in differing:
                f.write("%s\t%s\t%s\t%s\t%s\n" % (font, word, what, word.encode("unicode_escape").decode(),
                                                known.get((font, word), "")))
    print("%d of %d words differ from hb-shape, %d of them not in the report" % (len(differing), total, unexpected))
    mixed = check_mixed(fontprobe)
    print("%d of %d texts of two script runs differ" % (mixed, len(MIXED)))
    return 1 if unexpected or mixed else 0


if __name__ == "__main__":
    sys.exit(main())
