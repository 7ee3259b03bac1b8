#!/usr/bin/env python3
"""Writes the font engine's Unicode 5.1 range tables from the Unicode data
package @unicode/unicode-5.1.0 (read through node).

Usage: make_unicode_tables.py PACKAGE_DIR OUT.cpp [--source-ranges FILE]

With --source-ranges the ranges read from the package are also written, one
"property begin end" line each (end exclusive; for the class properties
"property=number begin end" with the engine's number of the class), for the
tests that check every code point of the tables against the data.

Each table is a sorted array of 32-bit entries: the first code point of a
range in bits 0-20, the range's value in the bits above, ending with an
entry at 0x110000. The window ends give the entries that can hold code
points below 128 ([0, w1]), 128-255 ([w1, w2]) and the rest ([w2, n - 2]).
The generator refuses to write a table whose entry count is not the one
the engine is built for.

Tables written so far: B (grapheme class in bits 28-31, script in bits
21-27), C (line-break class in bits 25-31, word-break class in bits 21-24),
D (bidi class in bits 21-27), E (East Asian width in bits 21-28), G
(White_Space in bit 21) and H (bits 21-22: 1 default-ignorable, 3
variation selector). East Asian width, canonical combining classes (the
viramas) and the Indic consonants come from Debian's unicode-data files
(/usr/share/unicode), kept to the code points DerivedAge dates 5.1 or
earlier.
"""

import json
import os
import subprocess
import sys

LIMIT = 0x110000

DUMP_JS = r"""
import path from 'path';
const root = process.argv[1];
const wanted = JSON.parse(process.argv[2]);
const out = {};
for (const name of wanted) {
  const ranges = (await import(path.join(root, name, 'ranges.mjs'))).default;
  out[name] = ranges.map(r => [r.begin, r.end]);
}
process.stdout.write(JSON.stringify(out));
"""

# B to E hold the counts these tables have today; they change only with a
# deliberate change of the generator.
EXPECTED_COUNTS = {"B": 1339, "C": 1829, "D": 708, "E": 425, "G": 24, "H": 34}
UCD = "/usr/share/unicode"


def read_ranges(package, names):
    result = subprocess.run(
        ["node", "--input-type=module", "-e", DUMP_JS, os.path.abspath(package), json.dumps(names)],
        check=True, capture_output=True, text=True)
    return json.loads(result.stdout)


def values_from(ranges_by_value, default=0):
    """A value per code point: later entries of the list win."""
    values = bytearray([default]) * LIMIT
    for value, ranges in ranges_by_value:
        for begin, end in ranges:
            values[begin:end] = bytes([value]) * (end - begin)
    return values


def range_entries(values, shift):
    entries = []
    previous = None
    for c in range(LIMIT):
        if values[c] != previous:
            entries.append(c | values[c] << shift)
            previous = values[c]
    entries.append(LIMIT)
    return entries


def range_entries_pair(high, low, low_bits, shift):
    """Entries of two values per code point: high << low_bits | low."""
    entries = []
    previous = None
    for c in range(LIMIT):
        value = high[c] << low_bits | low[c]
        if value != previous:
            entries.append(c | value << shift)
            previous = value
    entries.append(LIMIT)
    return entries


def ucd_ranges(name, field=1):
    """(begin, end exclusive, value) of a semicolon-separated UCD file."""
    result = []
    with open(os.path.join(UCD, name), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = [p.strip() for p in line.split(";")]
            first, _, last = parts[0].partition("..")
            begin = int(first, 16)
            end = int(last or first, 16) + 1
            result.append((begin, end, parts[field]))
    return result


def assigned_by_5_1():
    """A flag per code point: assigned in Unicode 5.1 or earlier."""
    flags = bytearray(LIMIT)
    for begin, end, age in ucd_ranges("DerivedAge.txt"):
        major, minor = (int(x) for x in age.split("."))
        if (major, minor) <= (5, 1):
            flags[begin:end] = b"\1" * (end - begin)
    return flags


def unicode_data_field(index):
    """A field of UnicodeData.txt per code point (ranges expanded)."""
    values = {}
    with open(os.path.join(UCD, "UnicodeData.txt"), encoding="utf-8") as f:
        pending = None
        for line in f:
            fields = line.rstrip("\n").split(";")
            c = int(fields[0], 16)
            if fields[1].endswith(", First>"):
                pending = c
                continue
            if pending is not None:
                for k in range(pending, c + 1):
                    values[k] = fields[index]
                pending = None
            else:
                values[c] = fields[index]
    return values


# The long script names of the data package with this engine's numbers
# (ISO 15924 codes in alphabetical order, then the later additions).
SCRIPTS = {
    "Arabic": 1, "Armenian": 2, "Balinese": 3, "Bengali": 4, "Bopomofo": 5, "Braille": 6, "Buginese": 7,
    "Buhid": 8, "Canadian_Aboriginal": 9, "Cherokee": 10, "Cypriot": 12, "Cyrillic": 13, "Devanagari": 14,
    "Deseret": 15, "Ethiopic": 16, "Georgian": 17, "Glagolitic": 18, "Gothic": 19, "Greek": 20,
    "Gujarati": 21, "Gurmukhi": 22, "Hangul": 23, "Han": 24, "Hanunoo": 25, "Hebrew": 26, "Hiragana": 27,
    "Old_Italic": 29, "Katakana": 30, "Kharoshthi": 31, "Khmer": 32, "Kannada": 33, "Lao": 34, "Latin": 35,
    "Limbu": 36, "Linear_B": 37, "Malayalam": 38, "Mongolian": 39, "Myanmar": 40, "Nko": 41, "Ogham": 42,
    "Oriya": 43, "Osmanya": 44, "Phags_Pa": 45, "Phoenician": 46, "Runic": 47, "Shavian": 48, "Sinhala": 49,
    "Syloti_Nagri": 50, "Syriac": 51, "Tagbanwa": 52, "Tai_Le": 53, "New_Tai_Lue": 54, "Tamil": 55,
    "Telugu": 56, "Tifinagh": 57, "Tagalog": 58, "Thaana": 59, "Thai": 60, "Tibetan": 61, "Ugaritic": 62,
    "Old_Persian": 63, "Cuneiform": 64, "Yi": 65, "Coptic": 66, "Carian": 67, "Cham": 68, "Kayah_Li": 69,
    "Lepcha": 70, "Lycian": 71, "Lydian": 72, "Ol_Chiki": 73, "Rejang": 74, "Saurashtra": 75, "Sundanese": 76,
    "Vai": 77, "Inherited": 125, "Common": 126,
}
SCRIPT_UNASSIGNED = 127

GRAPHEME = {"CR": 1, "LF": 2, "Control": 3, "Extend": 4, "L": 5, "V": 6, "T": 7, "LV": 8, "LVT": 8,
            "SpacingMark": 11}
LINE_BREAK = {
    "Open_Punctuation": 0, "Close_Punctuation": 1, "Quotation": 2, "Glue": 3, "Nonstarter": 4,
    "Exclamation": 5, "Break_Symbols": 6, "Infix_Numeric": 7, "Prefix_Numeric": 8, "Postfix_Numeric": 9,
    "Numeric": 10, "Alphabetic": 11, "Ideographic": 12, "Inseparable": 13, "Hyphen": 14, "Break_After": 15,
    "Break_Before": 16, "Break_Both": 17, "ZWSpace": 18, "Combining_Mark": 19, "Word_Joiner": 20, "H2": 21,
    "H3": 22, "JL": 23, "JV": 24, "JT": 25, "Contingent_Break": 26, "Mandatory_Break": 27,
    "Carriage_Return": 28, "Line_Feed": 29, "Next_Line": 30, "Space": 31, "Ambiguous": 32,
    "Complex_Context": 33, "Surrogate": 34, "Unknown": 35,
}
WORD_BREAK = {"ExtendNumLet": 0, "Format": 1, "Katakana": 2, "ALetter": 3, "MidLetter": 4, "MidNum": 5,
              "Numeric": 6, "Other": 7, "CR": 8, "LF": 9, "Extend": 10, "MidNumLet": 11, "Newline": 12}
BIDI = {"Arabic_Letter": 0, "Arabic_Number": 1, "Paragraph_Separator": 2, "Boundary_Neutral": 3,
        "Common_Separator": 4, "European_Number": 5, "European_Separator": 6, "European_Terminator": 7,
        "Left_To_Right": 8, "Left_To_Right_Embedding": 9, "Left_To_Right_Override": 10,
        "Nonspacing_Mark": 11, "Other_Neutral": 12, "Pop_Directional_Format": 13, "Right_To_Left": 14,
        "Right_To_Left_Embedding": 15, "Right_To_Left_Override": 16, "Segment_Separator": 17,
        "White_Space": 18}
# Unassigned code points take the class of their block's script: R and AL
# for the right-to-left blocks, BN for noncharacters, L elsewhere.
BIDI_DEFAULTS = [
    (0x0590, 0x0600, 14), (0x07C0, 0x0900, 14), (0xFB1D, 0xFB50, 14), (0x10800, 0x11000, 14),
    (0x1E800, 0x1F000, 14), (0x0600, 0x07C0, 0), (0xFB50, 0xFDD0, 0), (0xFDF0, 0xFE00, 0),
    (0xFE70, 0xFF00, 0), (0xFDD0, 0xFDF0, 3),
]
EAST_ASIAN_WIDTH = {"A": 0, "F": 1, "H": 2, "Na": 3, "N": 4, "W": 5}


def by_value(data, prefix, numbering):
    return [(numbering[name.split("/", 1)[1]], ranges) for name, ranges in data.items()
            if name.startswith(prefix + "/") and name.split("/", 1)[1] in numbering]


def package_names(package, prop):
    folder = os.path.join(package, prop)
    return [f"{prop}/{n}" for n in sorted(os.listdir(folder))
            if os.path.isfile(os.path.join(folder, n, "ranges.mjs"))]


def grapheme_and_script(data, assigned):
    grapheme = values_from(by_value(data, "Grapheme_Cluster_Break", GRAPHEME))
    # Prepend: the Thai and Lao leading vowels only.
    for begin, end in ((0x0E40, 0x0E45), (0x0EC0, 0x0EC5)):
        grapheme[begin:end] = b"\x0a" * (end - begin)
    combining = unicode_data_field(3)
    for c, ccc in combining.items():
        if ccc == "9" and assigned[c]:
            grapheme[c] = 13
    grapheme[0x1B44] = 12
    for begin, end, category in ucd_ranges("IndicSyllabicCategory.txt"):
        if category == "Consonant":
            for c in range(begin, end):
                if assigned[c] and grapheme[c] == 0:
                    grapheme[c] = 14
    script = values_from(by_value(data, "Script", SCRIPTS), default=SCRIPT_UNASSIGNED)
    for c in range(LIMIT):
        if not assigned[c]:
            script[c] = SCRIPT_UNASSIGNED
    return grapheme, script


def line_and_word(data):
    line = values_from(by_value(data, "Line_Break", LINE_BREAK), default=35)
    # Every precomposed syllable is stored as LV; the lookup tells LVT apart.
    line[0xAC00:0xD7A4] = b"\x15" * (0xD7A4 - 0xAC00)
    line[0x00AD] = 19
    word = values_from(by_value(data, "Word_Break", WORD_BREAK), default=7)
    return line, word


def bidi_classes(data, assigned):
    defaults = bytearray([8]) * LIMIT
    for begin, end, value in BIDI_DEFAULTS:
        defaults[begin:end] = bytes([value]) * (end - begin)
    listed = values_from(by_value(data, "Bidi_Class", BIDI), default=255)
    return bytearray(listed[c] if listed[c] != 255 else defaults[c] for c in range(LIMIT))


def east_asian_widths(assigned):
    width = bytearray([4]) * LIMIT
    for begin, end, value in ucd_ranges("EastAsianWidth.txt"):
        for c in range(begin, end):
            if assigned[c]:
                width[c] = EAST_ASIAN_WIDTH[value]
    return width


def windows(entries):
    def last_starting_at_or_below(c):
        k = 0
        for i, e in enumerate(entries[:-1]):
            if e & 0x1FFFFF <= c:
                k = i
        return k
    return last_starting_at_or_below(128), last_starting_at_or_below(256)


def table_source(name, comment, entries):
    w1, w2 = windows(entries)
    expected = EXPECTED_COUNTS[name]
    if len(entries) != expected:
        sys.exit(f"make_unicode_tables: table {name} has {len(entries)} entries, not {expected}")
    lines = [f"// {comment}", f"const uint32_t kTable{name}Entries[{len(entries)}] = {{"]
    for i in range(0, len(entries), 6):
        lines.append("    " + ", ".join(f"0x{e:08X}" for e in entries[i:i + 6]) + ",")
    lines.append("};")
    lines.append(f"const RangeTable kTable{name} = {{kTable{name}Entries, {w1}, {w2}, {len(entries)}}};")
    return "\n".join(lines)


def main():
    args = sys.argv[1:]
    source_ranges = None
    if len(args) == 4 and args[2] == "--source-ranges":
        source_ranges = args[3]
        args = args[:2]
    if len(args) != 2:
        sys.exit("usage: make_unicode_tables.py PACKAGE_DIR OUT.cpp [--source-ranges FILE]")
    package, out_path = args
    if not os.path.isfile(os.path.join(package, "package.json")):
        sys.exit(f"make_unicode_tables: no Unicode data package at {package}")
    names = ["Binary_Property/White_Space", "Binary_Property/Default_Ignorable_Code_Point",
             "Binary_Property/Variation_Selector"]
    data = read_ranges(package, names)
    property_names = [n for prop in ("Grapheme_Cluster_Break", "Script", "Line_Break", "Word_Break", "Bidi_Class")
                      for n in package_names(package, prop)]
    data.update(read_ranges(package, property_names))
    assigned = assigned_by_5_1()
    grapheme, script = grapheme_and_script(data, assigned)
    line, word = line_and_word(data)
    bidi = bidi_classes(data, assigned)
    width = east_asian_widths(assigned)

    white = values_from([(1, data["Binary_Property/White_Space"])])
    ignorable = values_from([(1, data["Binary_Property/Default_Ignorable_Code_Point"]),
                             (3, data["Binary_Property/Variation_Selector"])])

    text = "\n\n".join([
        "// Written by tools/unicodetables/make_unicode_tables.py from the Unicode 5.1\n"
        "// data package; do not edit.\n\n"
        "#include \"text/engine/fonts/unicode/UnicodeTables.h\"\n\n"
        "namespace fontengine {",
        table_source("B", "Bits 28-31 grapheme class, bits 21-27 script (125 inherited, 126 common,\n"
                     "// 127 unassigned).", range_entries_pair(grapheme, script, 7, 21)),
        table_source("C", "Bits 25-31 line-break class, bits 21-24 word-break class.",
                     range_entries_pair(line, word, 4, 21)),
        table_source("D", "Bits 21-27 bidi class.", range_entries(bidi, 21)),
        table_source("E", "Bits 21-28 East Asian width.", range_entries(width, 21)),
        table_source("G", "White_Space: bit 21.", range_entries(white, 21)),
        table_source("H", "Bits 21-22: 1 default-ignorable, 3 variation selector.", range_entries(ignorable, 21)),
        "} // namespace fontengine\n",
    ])
    with open(out_path, "w") as out:
        out.write(text)
    if source_ranges:
        with open(source_ranges, "w") as out:
            for name in names:
                for begin, end in data[name]:
                    out.write(f"{name.split('/')[-1]} {begin} {end}\n")
            # The class properties with the engine's number of each value:
            # "Bidi_Class=14 begin end".
            for prop, numbering in (("Bidi_Class", BIDI), ("Word_Break", WORD_BREAK), ("Line_Break", LINE_BREAK)):
                for value, ranges in by_value(data, prop, numbering):
                    for begin, end in ranges:
                        out.write(f"{prop}={value} {begin} {end}\n")


if __name__ == "__main__":
    main()
