#!/usr/bin/env python3
"""Writes what Python's unicodedata.normalize('NFC') makes of the base and
mark sequences the font engine's composition is checked on.

Usage: compose_oracle.py OUT

Sequences: every pair (base, mark) and every triple (base, mark, mark) with
the marks in canonical order, where base is any BMP character assigned in
Unicode 5.1 (Hangul syllables and jamo aside: they compose by arithmetic)
and the marks are the characters that follow the first one in some
canonical decomposition of 5.1. Triples take as bases only the characters
that compose with some mark. Composition is stable, so the 14.0 data of
unicodedata serves for 5.1 characters; results assigned after 5.1 are
dropped.

Output: a line "marks m1 m2 ..." and a line "bases b1 b2 ..." (the triples'
bases), then one line "c1 c2 [c3] composed" for every sequence whose NFC
form is a single character of 5.1. Every other sequence of the domain
composes to nothing. Code points are decimal.
"""

import sys
import unicodedata

DERIVED_AGE = "/usr/share/unicode/DerivedAge.txt"


def assigned_by_5_1():
    flags = bytearray(0x110000)
    with open(DERIVED_AGE, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            points, age = (p.strip() for p in line.split(";"))
            first, _, last = points.partition("..")
            major, minor = (int(x) for x in age.split("."))
            if (major, minor) <= (5, 1):
                begin, end = int(first, 16), int(last or first, 16) + 1
                flags[begin:end] = b"\1" * (end - begin)
    return flags


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: compose_oracle.py OUT")
    assigned = assigned_by_5_1()
    marks = set()
    for c in range(0x10000):
        if not assigned[c]:
            continue
        d = unicodedata.decomposition(chr(c))
        if d and not d.startswith("<"):
            marks.update(int(u, 16) for u in d.split()[1:])
    marks = sorted(marks)

    def hangul(c):
        return 0x1100 <= c <= 0x11FF or 0xAC00 <= c <= 0xD7A3

    def single(text):
        r = unicodedata.normalize("NFC", text)
        return ord(r) if len(r) == 1 and assigned[ord(r)] else None

    lines, bases = [], set()
    for b in range(0x10000):
        if not assigned[b] or hangul(b) or 0xD800 <= b <= 0xDFFF:
            continue
        for m in marks:
            r = single(chr(b) + chr(m))
            if r is not None:
                lines.append(f"{b} {m} {r}")
                bases.add(b)
    ccc = {m: unicodedata.combining(chr(m)) for m in marks}
    for b in sorted(bases):
        for m1 in marks:
            for m2 in marks:
                if ccc[m1] > ccc[m2] and ccc[m2] != 0:
                    continue  # not in canonical order
                r = single(chr(b) + chr(m1) + chr(m2))
                if r is not None:
                    lines.append(f"{b} {m1} {m2} {r}")
    with open(sys.argv[1], "w") as out:
        out.write("marks " + " ".join(str(m) for m in marks) + "\n")
        out.write("bases " + " ".join(str(b) for b in sorted(bases)) + "\n")
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
