#!/usr/bin/env python3
"""Writes the font engine's Unicode 5.1 range tables from the Unicode data
package @unicode/unicode-5.1.0 (read through node).

Usage: make_unicode_tables.py PACKAGE_DIR OUT.cpp [--source-ranges FILE]

With --source-ranges the ranges read from the package are also written, one
"property begin end" line each (end exclusive), for the tests that check
every code point of the tables against the data.

Each table is a sorted array of 32-bit entries: the first code point of a
range in bits 0-20, the range's value in the bits above, ending with an
entry at 0x110000. The window ends give the entries that can hold code
points below 128 ([0, w1]), 128-255 ([w1, w2]) and the rest ([w2, n - 2]).
The generator refuses to write a table whose entry count is not the one
the engine is built for.

Tables written so far: G (White_Space in bit 21) and H (bits 21-22:
1 default-ignorable, 3 variation selector).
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

EXPECTED_COUNTS = {"G": 24, "H": 34}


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

    white = values_from([(1, data["Binary_Property/White_Space"])])
    ignorable = values_from([(1, data["Binary_Property/Default_Ignorable_Code_Point"]),
                             (3, data["Binary_Property/Variation_Selector"])])

    text = "\n\n".join([
        "// Written by tools/unicodetables/make_unicode_tables.py from the Unicode 5.1\n"
        "// data package; do not edit.\n\n"
        "#include \"text/engine/fonts/unicode/UnicodeTables.h\"\n\n"
        "namespace fontengine {",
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


if __name__ == "__main__":
    main()
