#!/usr/bin/python3
"""Writes IndicCategories.cpp: the category byte of every character of
U+0900..U+0DFF and U+1780..U+17FF for the Indic and Khmer shapers, from the
Unicode character data of Debian's unicode-data package (general categories
and names, with the syllabic and positional categories as the reading of
the names), limited to the characters that Unicode 5.1 assigned.

Byte layout: bits 0-2 class (0 other, 1 consonant, 2 virama or stacker,
3 independent vowel, 4 dependent vowel sign, 5 nukta or register shifter,
6 vowel modifier); bit 3 two-part vowel sign; for classes 4 to 6 bits 4-5
the position (0 before the base, 1 after, 2 above, 3 below) and bit 6 on a
vowel sign attached to the base; for consonants bit 4 a reph-forming RA (bit
5 with it: the reph goes after the post-base signs) and bits 6-7 the subjoined form (1 below-base, 2 post-base, 3 pre-base).

    make_indic_categories.py [UNICODE_DIR] > IndicCategories.cpp
    make_indic_categories.py UNICODE_DIR --check IndicCategories.cpp   (1 when it differs)"""

import io
import os
import sys

UCD = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
CHECK = sys.argv[3] if len(sys.argv) > 3 and sys.argv[2] == "--check" else None
RANGES = [(0x0900, 0x0E00), (0x1780, 0x1800)]


def ranges_of(name):
    """code point -> value of a UCD property file (first field ranges)."""
    out = {}
    with open(os.path.join(UCD, name), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            cps, value = [p.strip() for p in line.split(";")[:2]]
            lo, _, hi = cps.partition("..")
            for c in range(int(lo, 16), int(hi or lo, 16) + 1):
                out[c] = value
    return out


def unicode_data():
    out = {}
    with open(os.path.join(UCD, "UnicodeData.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.split(";")
            out[int(fields[0], 16)] = (fields[1], fields[2])
    return out


def assigned_by_5_1(age):
    major, minor = (int(x) for x in age.split("."))
    return (major, minor) <= (5, 1)


CLASS = {
    "Consonant": 1, "Consonant_Dead": 1, "Consonant_Placeholder": 1,
    "Virama": 2, "Invisible_Stacker": 2,
    "Vowel_Independent": 3,
    "Vowel_Dependent": 4,
    "Nukta": 5, "Register_Shifter": 5,
    "Bindu": 6, "Visarga": 6,
    # Judgment calls: marks that ride on a syllable like a modifier.
    "Cantillation_Mark": 6, "Syllable_Modifier": 6, "Pure_Killer": 6, "Gemination_Mark": 6,
    "Consonant_Medial": 6, "Consonant_Succeeding_Repha": 6, "Consonant_Killer": 6,
}
POSITION = {
    "Left": 0, "Right": 1, "Top": 2, "Bottom": 3,
    "Top_And_Right": 1, "Top_And_Left": 0, "Top_And_Left_And_Right": 1, "Left_And_Right": 1,
    "Top_And_Bottom": 3, "Bottom_And_Right": 1, "Top_And_Bottom_And_Right": 1, "Overstruck": 3,
    "Bottom_And_Left": 0, "Top_And_Bottom_And_Left": 0,
}
# The two-part vowel signs that the shaper replaces by their parts.
TWO_PART = [0x09CB, 0x09CC, 0x0B48, 0x0B4B, 0x0B4C, 0x0BCA, 0x0BCB, 0x0BCC, 0x0C48, 0x0CC0, 0x0CC7, 0x0CC8,
            0x0CCA, 0x0CCB, 0x0D4A, 0x0D4B, 0x0D4C, 0x0DDA, 0x0DDC, 0x0DDD, 0x0DDE]
# Khmer signs written on both sides: the shaper puts U+17C1 before them,
# so their own position is that of the part after the left one.
KHMER_TWO_PART = {0x17BE: 2, 0x17BF: 1, 0x17C0: 1, 0x17C4: 1, 0x17C5: 1}


def script_block(c):
    return (c - 0x0900) >> 7 if c < 0x0E00 else 10  # 0 Deva .. 9 Sinh, 10 Khmer


# Subjoined forms and reph bits of consonants, per block (base byte 0x01
# unless the block's default says otherwise).
BELOW, POST, PRE = 0x40, 0x80, 0xC0
# A reph-forming RA; bit 5 places the reph after the post-base signs
# (Devanagari, Gujarati, Kannada) instead of after the above signs.
REPH, LATE_REPH = 0x10, 0x30
CONSONANT_DEFAULT = {4: BELOW, 6: BELOW, 7: BELOW, 10: BELOW}  # Oriya, Telugu, Kannada, Khmer
CONSONANT_ROWS = {
    0x0930: LATE_REPH | BELOW,                                  # Devanagari RA
    0x09B0: REPH | BELOW, 0x09F0: REPH | BELOW, 0x09AC: BELOW, 0x09AF: POST,  # Bengali RA, Assamese RA, BA, YA
    0x0A30: BELOW, 0x0A35: BELOW, 0x0A39: BELOW, 0x0A2F: POST,  # Gurmukhi RA, VA, HA, YA
    0x0AB0: LATE_REPH | BELOW,                                  # Gujarati RA
    0x0B30: REPH | BELOW, 0x0B5F: POST,                         # Oriya RA, YYA
    0x0CB0: LATE_REPH | BELOW,                                  # Kannada RA
    0x0D32: BELOW, 0x0D2F: POST, 0x0D35: POST, 0x0D30: PRE,     # Malayalam LA, YA, VA, RA
    0x1783: POST, 0x1788: POST, 0x178D: POST, 0x1794: POST, 0x1799: POST, 0x179E: POST, 0x179F: POST,
    0x179A: PRE,                                                # Khmer RO
}


def category(c, data, age, syllabic, positional):
    if c not in data or c not in age or not assigned_by_5_1(age[c]):
        return 0
    cls = CLASS.get(syllabic.get(c, ""), 0)
    if cls == 0:
        return 0
    if cls == 1:
        return 1 | CONSONANT_ROWS.get(c, CONSONANT_DEFAULT.get(script_block(c), 0))
    if cls in (2, 3):
        return cls
    if c in KHMER_TWO_PART:
        return cls | 0x08 | KHMER_TWO_PART[c] << 4
    position = POSITION.get(positional.get(c, ""), 1)
    byte = cls | position << 4
    if c in TWO_PART:
        byte = cls | 0x08 | 1 << 4
    if cls == 4 and script_block(c) == 7:  # Kannada signs attach to the base
        byte |= 0x40
    if c in (0x17C9, 0x17CA):  # register shifters move with the vowel
        byte |= 0x40
    return byte


def telling_rows():
    rows = {}
    for c in range(0x0915, 0x093A):
        rows[c] = 0x01
    rows[0x0930] = 0x71
    rows[0x094D] = 0x02
    for c in range(0x0905, 0x0915):
        rows[c] = 0x03
    rows[0x093F] = 0x04
    for c in (0x093E, 0x0940, 0x0949, 0x094A, 0x094B, 0x094C):
        rows[c] = 0x14
    for c in range(0x0945, 0x0949):
        rows[c] = 0x24
    for c in range(0x0941, 0x0945):
        rows[c] = 0x34
    rows.update({0x093C: 0x35, 0x0903: 0x16, 0x0901: 0x26, 0x0902: 0x26})
    rows.update({0x09B0: 0x51, 0x09AC: 0x41, 0x09AF: 0x81, 0x0A30: 0x41, 0x0A35: 0x41, 0x0A39: 0x41,
                 0x0A2F: 0x81, 0x0B30: 0x51, 0x0B5F: 0x81, 0x0CB0: 0x71, 0x0D32: 0x41, 0x0D2F: 0x81,
                 0x0D35: 0x81, 0x0D30: 0xC1, 0x179A: 0xC1, 0x17D2: 0x02, 0x17C9: 0x65, 0x17CA: 0x65})
    for c in (0x1783, 0x1788, 0x178D, 0x1794, 0x1799, 0x179E, 0x179F):
        rows[c] = 0x81
    return rows


def main():
    data = unicode_data()
    age = ranges_of("DerivedAge.txt")
    syllabic = ranges_of("IndicSyllabicCategory.txt")
    positional = ranges_of("IndicPositionalCategory.txt")
    table = {c: category(c, data, age, syllabic, positional) for lo, hi in RANGES for c in range(lo, hi)}
    for c, want in telling_rows().items():
        assert table[c] == want, "U+%04X: %02X, wanted %02X" % (c, table[c], want)
    for c in range(0x0B15, 0x0B3A):  # Oriya consonants are below-base
        assert table[c] in (0, 0x41, 0x51), "U+%04X" % c
    for c in range(0x1780, 0x17A3):
        assert table[c] in (0x41, 0x81, 0xC1), "U+%04X" % c
    kannada_signs = {table[c] for c in range(0x0C80, 0x0D00) if table[c] & 7 == 4 and not table[c] & 8}
    assert kannada_signs <= {0x54, 0x64, 0x74}, kannada_signs
    out = io.StringIO()
    out.write("// Written by make_indic_categories.py from the Unicode character data; do\n"
              "// not edit. The category bytes of the Indic and Khmer shapers.\n\n"
              "#include \"text/engine/layout/shape/IndicShaping.h\"\n\n"
              "namespace textlayout {\n\n")
    for name, (lo, hi) in (("kIndicCategoryBytes", RANGES[0]), ("kKhmerCategoryBytes", RANGES[1])):
        out.write("extern const uint8_t %s[0x%X];\nconst uint8_t %s[0x%X] = {\n" % (name, hi - lo, name, hi - lo))
        for row in range(lo, hi, 16):
            out.write("    " + " ".join("0x%02X," % table[c] for c in range(row, row + 16)) +
                      "  // U+%04X\n" % row)
        out.write("};\n\n")
    out.write("} // namespace textlayout\n")
    if CHECK:
        with open(CHECK, encoding="utf-8") as f:
            if f.read() != out.getvalue():
                print("%s is not what the script writes; run it again" % CHECK)
                return 1
        return 0
    sys.stdout.write(out.getvalue())
    return 0


if __name__ == "__main__":
    sys.exit(main())
