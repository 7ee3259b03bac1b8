#!/usr/bin/env python3
"""Writes the font engine's Unicode 5.1 range tables from the Unicode data
package @unicode/unicode-5.1.0 (read through node).

Usage: make_unicode_tables.py PACKAGE_DIR OUT.cpp [--source-ranges FILE] [--source-mappings FILE]

With --source-ranges the ranges read from the package are also written, one
"property begin end" line each (end exclusive; for the class properties
"property=number begin end" with the engine's number of the class), for the
tests that check every code point of the tables against the data. With
--source-mappings the mirror and case mappings are written as the package
gives them, one line each.

Each table is a sorted array of 32-bit entries: the first code point of a
range in bits 0-20, the range's value in the bits above, ending with an
entry at 0x110000. The window ends give the entries that can hold code
points below 128 ([0, w1]), 128-255 ([w1, w2]) and the rest ([w2, n - 2]).
The generator refuses to write a table whose entry count is not the one
the engine is built for.

Tables: A (general category in bits 26-31; 1 and 2 for ranges of
alternating Lu/Ll, upper case on even or odd code points), B (grapheme
class in bits 28-31, script in bits 21-27), C (line-break class in bits 25-31, word-break class in bits 21-24),
D (bidi class in bits 21-27), E (East Asian width in bits 21-28), G
(White_Space in bit 21), F (joining type in bits 21-27: the listed
types, unlisted Mn, Me and Cf transparent), H (bits 21-22: 1
default-ignorable, 3 variation selector) and Case (kind in bits 29-31,
parameter in bits 21-28) with its deltas, output sequences and special
entries (the simple mappings and SpecialCasing's unconditional entries; the
second word of a special entry holds the Turkic/Azeri mapping). Besides the
range tables: the mirror lists M1 (c and c + 1 mirror each other) and M2
(every other pair), and the composition trie. Canonical decompositions and
combining classes come from Debian's unicode-data, kept to 5.1. East Asian width, canonical combining classes (the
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
  if (name.startsWith('Simple_Case_Mapping/') || name.startsWith('Special_Casing/')) {
    // Maps of code point to code point (simple) or to a list (special).
    const map = (await import(path.join(root, name, 'code-points.mjs'))).default;
    out[name] = [...map.entries()];
  } else if (name === 'Bidi_Mirroring_Glyph') {
    const map = (await import(path.join(root, name, 'index.mjs'))).default;
    out[name] = [...map.entries()].map(([c, s]) => [c, s.codePointAt(0)]);
  } else {
    const ranges = (await import(path.join(root, name, 'ranges.mjs'))).default;
    out[name] = ranges.map(r => [r.begin, r.end]);
  }
}
process.stdout.write(JSON.stringify(out));
"""

# B to E hold the counts these tables have today; they change only with a
# deliberate change of the generator.
EXPECTED_COUNTS = {"A": 1899, "B": 1339, "C": 1829, "D": 708, "E": 425, "F": 404, "G": 24, "H": 34, "Case": 444,
                   "M1": 158, "M2": 46, "root": 412}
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


GENERAL_CATEGORY = {
    "Control": 9, "Format": 10, "Unassigned": 11, "Private_Use": 12, "Surrogate": 13,
    "Lowercase_Letter": 17, "Modifier_Letter": 18, "Other_Letter": 19, "Titlecase_Letter": 20,
    "Uppercase_Letter": 21, "Spacing_Mark": 25, "Enclosing_Mark": 26, "Nonspacing_Mark": 27,
    "Decimal_Number": 33, "Letter_Number": 34, "Other_Number": 35, "Connector_Punctuation": 41,
    "Dash_Punctuation": 42, "Close_Punctuation": 43, "Final_Punctuation": 44, "Initial_Punctuation": 45,
    "Other_Punctuation": 46, "Open_Punctuation": 47, "Currency_Symbol": 49, "Modifier_Symbol": 50,
    "Math_Symbol": 51, "Other_Symbol": 52, "Line_Separator": 57, "Paragraph_Separator": 58,
    "Space_Separator": 59,
}
LU, LL = 21, 17
# Stored values of ranges in which upper and lower case alternate.
ALTERNATING_EVEN_UPPER, ALTERNATING_EVEN_LOWER = 1, 2

# Joining types: the listed ones; unlisted Mn, Me and Cf are transparent.
JOINING_TYPE = {"Non_Joining": 0, "Join_Causing": 1, "Dual_Joining": 3, "Right_Joining": 5}
JOINING_TRANSPARENT = 2


def general_categories(data):
    return values_from(by_value(data, "General_Category", GENERAL_CATEGORY), default=11)


def alternating_value(category, c, stored):
    """The category a stored alternating value gives c, or None."""
    even = c % 2 == 0
    if stored == ALTERNATING_EVEN_UPPER:
        return LU if even else LL
    if stored == ALTERNATING_EVEN_LOWER:
        return LL if even else LU
    return None


def greedy_entries(candidates, shift):
    """Range entries over per-code-point candidate value sets: a range keeps
    its value while the next code point allows it; otherwise the candidate
    with the longest run forward starts the next range."""
    entries = []
    current = None
    c = 0
    while c < LIMIT:
        options = candidates(c)
        if current in options:
            c += 1
            continue
        best, best_run = None, -1
        for value in options:
            k = c
            while k < LIMIT and value in candidates(k):
                k += 1
            if k - c > best_run:
                best, best_run = value, k - c
        entries.append(c | best << shift)
        current = best
        c += 1
    entries.append(LIMIT)
    return entries


def category_entries(category):
    def candidates(c):
        g = category[c]
        options = [g]
        if g in (LU, LL):
            options += [v for v in (ALTERNATING_EVEN_UPPER, ALTERNATING_EVEN_LOWER)
                        if alternating_value(g, c, v) == g]
        return options
    return greedy_entries(candidates, 26)


def joining_types(data, category):
    listed = values_from(by_value(data, "Joining_Type", JOINING_TYPE), default=255)
    result = bytearray(LIMIT)
    for c in range(LIMIT):
        if listed[c] != 255:
            result[c] = listed[c]
        elif category[c] in (26, 27, 10):  # Me, Mn, Cf
            result[c] = JOINING_TRANSPARENT
    return result


def mirror_lists(data):
    """M1: c where c and c + 1 mirror each other; M2: every other pair, as
    (mirror << 16 | c), sorted by c."""
    mirror = dict(data["Bidi_Mirroring_Glyph"])
    m1, m2 = [], []
    for c in sorted(mirror):
        if mirror[c] == c + 1 and mirror.get(c + 1) == c:
            m1.append(c)
        elif mirror[c] == c - 1 and mirror.get(c - 1) == c:
            continue
        else:
            m2.append(mirror[c] << 16 | c)
    for c in list(m1) + [e & 0xFFFF for e in m2]:
        if c > 0xFFFF or mirror[c] > 0xFFFF:
            sys.exit(f"make_unicode_tables: mirror of U+{c:04X} is outside the BMP")
    return m1, m2


# Case mapping kinds of the Case table.
CASE_NONE, CASE_PAIRS_EVEN, CASE_PAIRS_ODD, CASE_TRIPLE, CASE_LOWER_DELTA, CASE_UPPER_DELTA, CASE_SPECIAL = range(7)
TURKIC_FLAG = 1


def case_data(data):
    """Per code point: the default mappings (upper, title, lower as lists)
    and the Turkic ones, from UnicodeData's simple mappings and
    SpecialCasing's unconditional and Turkic/Azeri entries."""
    simple = {kind: dict(data[f"Simple_Case_Mapping/{kind}"]) for kind in ("Uppercase", "Titlecase", "Lowercase")}
    special = {kind: dict(data[f"Special_Casing/{kind}"]) for kind in ("Uppercase", "Titlecase", "Lowercase")}
    turkic = {}
    for kind in ("Uppercase", "Titlecase", "Lowercase"):
        mapping = {}
        for name in (f"Special_Casing/{kind}--tr", f"Special_Casing/{kind}--az",
                     f"Special_Casing/{kind}--tr--Not_Before_Dot", f"Special_Casing/{kind}--az--Not_Before_Dot"):
            mapping.update(dict(data[name]))
        turkic[kind] = mapping
    return simple, special, turkic


def default_mapping(simple, special, kind, c):
    if c in special[kind]:
        return list(special[kind][c])
    return [simple[kind].get(c, c)]


def case_tables(data):
    simple, special, turkic = case_data(data)
    turkic_points = set().union(*(m.keys() for m in turkic.values()))
    special_points = set().union(*(m.keys() for m in special.values())) | turkic_points
    upper = lambda c: simple["Uppercase"].get(c, c)
    lower = lambda c: simple["Lowercase"].get(c, c)
    title = lambda c: simple["Titlecase"].get(c, c)

    deltas = []

    def delta_index(d):
        if d not in deltas:
            deltas.append(d)
        return deltas.index(d)

    specials, sequences, special_index = [], [], {}

    def special_word(mappings, mask):
        units = mappings["Uppercase"] + mappings["Titlecase"] + mappings["Lowercase"]
        if any(u > 0xFFFF for u in units):
            sys.exit("make_unicode_tables: a special case mapping leaves the BMP")
        counts = [len(m) for m in (mappings["Uppercase"], mappings["Titlecase"], mappings["Lowercase"])]
        if max(counts) > 3:
            sys.exit("make_unicode_tables: a special case mapping is longer than 3")
        for i in range(len(sequences) - len(units) + 1):
            if sequences[i:i + len(units)] == units:
                index = i
                break
        else:
            index = len(sequences)
            sequences.extend(units)
        return index | counts[2] << 22 | counts[1] << 24 | counts[0] << 26 | mask << 28

    def special_of(c):
        if c in special_index:
            return special_index[c]
        mappings, conditional = {}, {}
        for kind in ("Uppercase", "Titlecase", "Lowercase"):
            m = default_mapping(simple, special, kind, c)
            mappings[kind] = [] if m == [c] else m
            t = list(turkic[kind][c]) if c in turkic[kind] else m
            conditional[kind] = [] if t == [c] else t
        mask = TURKIC_FLAG if c in turkic_points else 0
        specials.append(special_word(mappings, mask))
        specials.append(special_word(conditional, 0))
        special_index[c] = len(specials) // 2 - 1
        return special_index[c]

    def candidates(c):
        u, l, t = upper(c), lower(c), title(c)
        if c in special_points:
            return [(CASE_SPECIAL, special_of(c))]
        if u == c and l == c and t == c:
            return [(CASE_NONE, 0)]
        options = []
        even = c % 2 == 0
        if (even and u == c and l == c + 1) or (not even and u == c - 1 and l == c):
            options.append((CASE_PAIRS_EVEN, 0))
        if (not even and u == c and l == c + 1) or (even and u == c - 1 and l == c):
            options.append((CASE_PAIRS_ODD, 0))
        for p in range(3):
            base = c - p
            if upper(base) == base and lower(base) == base + 2 and title(base) == base + 1 \
                    and all(upper(base + k) == base and lower(base + k) == base + 2 for k in range(3)):
                options.append((CASE_TRIPLE, p))
        if l == c and u != c and t == u:
            options.append((CASE_LOWER_DELTA, c - u))
        if u == c and l != c and t == c:
            options.append((CASE_UPPER_DELTA, l - c))
        if not options:
            options.append((CASE_SPECIAL, special_of(c)))
        return options

    cache = {}

    def packed(c):
        if c not in cache:
            result = []
            for kind, p in candidates(c):
                if kind in (CASE_LOWER_DELTA, CASE_UPPER_DELTA):
                    p = delta_index(p)
                result.append(kind << 8 | p)
            cache[c] = result
        return cache[c]

    # Only code points with a mapping need work; the rest are kind 0.
    cased = set(simple["Uppercase"]) | set(simple["Lowercase"]) | set(simple["Titlecase"]) | special_points
    entries = greedy_entries(lambda c: packed(c) if c in cased else [CASE_NONE << 8], 21)
    if len(deltas) > 256 or len(specials) // 2 > 256:
        sys.exit("make_unicode_tables: too many case deltas or special entries for 8 bits")
    return entries, deltas, sequences, specials


def full_decomposition(decompositions, c):
    if c not in decompositions:
        return [c]
    return [u for d in decompositions[c] for u in full_decomposition(decompositions, d)]


def canonical_order(units, ccc):
    """Sorts every run of non-starters by combining class, stably."""
    out, run = [], []
    for u in units + [None]:
        if u is not None and ccc.get(u, 0) != 0:
            run.append(u)
            continue
        out.extend(sorted(run, key=lambda m: ccc[m]))
        run = []
        if u is not None:
            out.append(u)
    return out


def composition_trie(assigned):
    """The trie of every sequence of a character and single combining
    characters, in canonical order, that composes to one primary composite
    of 5.1: S composes to X exactly when S and X have the same canonical
    decomposition. So U+0041 U+030A U+0301, U+00C5 U+0301 and U+01FA's
    other spellings all reach U+01FA. Node: header (child count << 16 |
    composed or 0xFFFF), then a word per child (code point << 16 | 0x8000 |
    child node index, or code point << 16 | composed for a leaf)."""
    decompositions = {}
    for c, field in unicode_data_field(5).items():
        if field and not field.startswith("<") and assigned[c]:
            decompositions[c] = [int(u, 16) for u in field.split()]
    ccc = {c: int(v) for c, v in unicode_data_field(3).items() if v != "0" and assigned[c]}
    excluded = set()
    for begin, end, prop in ucd_ranges("DerivedNormalizationProps.txt"):
        if prop == "Full_Composition_Exclusion":
            excluded.update(range(begin, end))
    full = {c: full_decomposition(decompositions, c) for c in decompositions}
    # Characters by the first unit of their decomposition (a starter alone
    # stands for itself).
    by_base = {}
    for c, units in full.items():
        by_base.setdefault(units[0], []).append(c)
    root = {}

    def insert(sequence, composed):
        node = root
        for u in sequence:
            node = node.setdefault(u, {})
        node[None] = composed

    for x in sorted(full):
        if x in excluded or len(full[x]) < 2:
            continue
        target = full[x]
        if x > 0xFFFF or any(u > 0xFFFF for u in target):
            sys.exit(f"make_unicode_tables: composition of U+{x:04X} is outside the BMP")
        for y in [target[0]] + by_base.get(target[0], []):
            head = full.get(y, [y])
            if y == x or len(head) >= len(target):
                continue
            # Every way to take head's marks out of the target's marks; the
            # rest, in order, must put the whole back in canonical order.
            marks = target[1:]

            def rests(i, want):
                if not want:
                    yield []
                    return
                for k in range(i, len(marks)):
                    if marks[k] == want[0]:
                        for r in rests(k + 1, want[1:]):
                            yield [k] + r

            for taken in rests(0, head[1:]):
                rest = [m for k, m in enumerate(marks) if k not in taken]
                if canonical_order(head + rest, ccc) == target:
                    insert([y] + rest, x)
    words = []

    def emit(node):
        children = sorted(k for k in node if k is not None)
        at = len(words)
        words.append(len(children) << 16 | node.get(None, 0xFFFF))
        words.extend([0] * len(children))
        for i, u in enumerate(children):
            child = node[u]
            if len(child) == 1 and None in child and child[None] < 0x8000:
                words[at + 1 + i] = u << 16 | child[None]
            else:
                index = emit(child)
                if index > 0x7FFF:
                    sys.exit("make_unicode_tables: the composition trie is too large for 15-bit indices")
                words[at + 1 + i] = u << 16 | 0x8000 | index
        return at

    emit(root)
    return words, len(root)


def array_source(ctype, name, values, comment, per_line=8, width=8):
    lines = [f"// {comment}", f"const {ctype} {name}[{len(values)}] = {{"]
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join(
            (f"{v}" if ctype == "int32_t" else f"0x{v:0{width}X}") for v in values[i:i + per_line]) + ",")
    lines.append("};")
    return "\n".join(lines)


def windows(entries):
    def last_starting_at_or_below(c):
        k = 0
        for i, e in enumerate(entries[:-1]):
            if e & 0x1FFFFF <= c:
                k = i
        return k
    return last_starting_at_or_below(127), last_starting_at_or_below(255)


def check_count(name, count):
    expected = EXPECTED_COUNTS[name]
    if os.environ.get("UNICODE_TABLES_PRINT_COUNTS"):
        print(f"{name} {count} (expected {expected})", file=sys.stderr)
    elif count != expected:
        sys.exit(f"make_unicode_tables: table {name} has {count} entries, not {expected}")


def table_source(name, comment, entries):
    w1, w2 = windows(entries)
    check_count(name, len(entries))
    lines = [f"// {comment}", f"const uint32_t kTable{name}Entries[{len(entries)}] = {{"]
    for i in range(0, len(entries), 6):
        lines.append("    " + ", ".join(f"0x{e:08X}" for e in entries[i:i + 6]) + ",")
    lines.append("};")
    lines.append(f"const RangeTable kTable{name} = {{kTable{name}Entries, {w1}, {w2}, {len(entries)}}};")
    return "\n".join(lines)


def main():
    args = sys.argv[1:]
    source_ranges = source_mappings = None
    while len(args) > 2 and len(args) % 2 == 0 and args[-2] in ("--source-ranges", "--source-mappings"):
        if args[-2] == "--source-ranges":
            source_ranges = args[-1]
        else:
            source_mappings = args[-1]
        args = args[:-2]
    if len(args) != 2:
        sys.exit("usage: make_unicode_tables.py PACKAGE_DIR OUT.cpp [--source-ranges FILE] [--source-mappings FILE]")
    package, out_path = args
    if not os.path.isfile(os.path.join(package, "package.json")):
        sys.exit(f"make_unicode_tables: no Unicode data package at {package}")
    names = ["Binary_Property/White_Space", "Binary_Property/Default_Ignorable_Code_Point",
             "Binary_Property/Variation_Selector"]
    data = read_ranges(package, names)
    property_names = [n for prop in ("Grapheme_Cluster_Break", "Script", "Line_Break", "Word_Break", "Bidi_Class",
                                     "General_Category", "Joining_Type")
                      for n in package_names(package, prop)]
    casing = ["Simple_Case_Mapping/" + kind for kind in ("Uppercase", "Titlecase", "Lowercase")]
    casing += [f"Special_Casing/{kind}{condition}" for kind in ("Uppercase", "Titlecase", "Lowercase")
               for condition in ("", "--tr", "--az", "--tr--Not_Before_Dot", "--az--Not_Before_Dot")]
    data.update(read_ranges(package, property_names + casing + ["Bidi_Mirroring_Glyph"]))
    assigned = assigned_by_5_1()
    grapheme, script = grapheme_and_script(data, assigned)
    line, word = line_and_word(data)
    bidi = bidi_classes(data, assigned)
    width = east_asian_widths(assigned)
    category = general_categories(data)
    joining = joining_types(data, category)
    case_entries, deltas, sequences, specials = case_tables(data)
    m1, m2 = mirror_lists(data)
    trie, root_children = composition_trie(assigned)
    check_count("M1", len(m1))
    check_count("M2", len(m2))
    check_count("root", root_children)

    white = values_from([(1, data["Binary_Property/White_Space"])])
    ignorable = values_from([(1, data["Binary_Property/Default_Ignorable_Code_Point"]),
                             (3, data["Binary_Property/Variation_Selector"])])

    text = "\n\n".join([
        "// Written by tools/unicodetables/make_unicode_tables.py from the Unicode 5.1\n"
        "// data package; do not edit.\n\n"
        "#include \"text/engine/fonts/unicode/UnicodeTables.h\"\n\n"
        "namespace fontengine {",
        table_source("A", "Bits 26-31 general category (1 and 2: alternating Lu/Ll, upper even or odd).",
                     category_entries(category)),
        table_source("B", "Bits 28-31 grapheme class, bits 21-27 script (125 inherited, 126 common,\n"
                     "// 127 unassigned).", range_entries_pair(grapheme, script, 7, 21)),
        table_source("C", "Bits 25-31 line-break class, bits 21-24 word-break class.",
                     range_entries_pair(line, word, 4, 21)),
        table_source("D", "Bits 21-27 bidi class.", range_entries(bidi, 21)),
        table_source("E", "Bits 21-28 East Asian width.", range_entries(width, 21)),
        table_source("G", "White_Space: bit 21.", range_entries(white, 21)),
        table_source("F", "Bits 21-27 joining type.", range_entries(joining, 21)),
        table_source("H", "Bits 21-22: 1 default-ignorable, 3 variation selector.", range_entries(ignorable, 21)),
        table_source("Case", "Bits 29-31 case mapping kind, bits 21-28 its parameter.", case_entries),
        array_source("int32_t", "kCaseDeltas", deltas, "Differences of the case kinds 4 and 5."),
        array_source("uint16_t", "kCaseSequences", sequences,
                     "Output units of the special case entries: upper, title, lower.", 12, 4),
        array_source("uint32_t", "kCaseSpecials", specials,
                     "Special case entries, two words each: the default mapping, then the Turkic one."),
        array_source("uint16_t", "kMirrorM1", m1, "c for which c and c + 1 mirror each other.", 12, 4),
        array_source("uint32_t", "kMirrorM2", m2, "The other mirror pairs: mirror << 16 | c, sorted by c."),
        array_source("uint32_t", "kCompositionTrie", trie,
                     "The composition trie; the root node is at index 0."),
        f"const int32_t kCaseDeltaCount = {len(deltas)};\n"
        f"const int32_t kCaseSpecialCount = {len(specials) // 2};\n"
        f"const int32_t kCaseSequenceCount = {len(sequences)};\n"
        f"const int32_t kMirrorM1Count = {len(m1)};\n"
        f"const int32_t kMirrorM2Count = {len(m2)};\n"
        f"const int32_t kCompositionTrieSize = {len(trie)};",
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
            # The grapheme classes as the package names them: LVT as 9 and
            # Prepend as 10, which the table stores as 8 and by override.
            grapheme_names = dict(GRAPHEME, LVT=9, Prepend=10)
            for prop, numbering in (("Bidi_Class", BIDI), ("Word_Break", WORD_BREAK), ("Line_Break", LINE_BREAK),
                                    ("General_Category", GENERAL_CATEGORY), ("Joining_Type", JOINING_TYPE),
                                    ("Script", SCRIPTS), ("Grapheme_Cluster_Break", grapheme_names)):
                for value, ranges in by_value(data, prop, numbering):
                    for begin, end in ranges:
                        out.write(f"{prop}={value} {begin} {end}\n")
    if source_mappings:
        # The mappings as the package gives them, a line each: "Mirror c m",
        # "Simple_Case_Mapping/Uppercase c u" and
        # "Special_Casing/Lowercase--tr c u1 u2 ..." (no units: empty).
        with open(source_mappings, "w") as out:
            for c, m in data["Bidi_Mirroring_Glyph"]:
                out.write(f"Mirror {c} {m}\n")
            for name in casing:
                for c, mapped in data[name]:
                    units = mapped if isinstance(mapped, list) else [mapped]
                    out.write(" ".join([name, str(c)] + [str(u) for u in units]) + "\n")


if __name__ == "__main__":
    main()
