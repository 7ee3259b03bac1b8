#!/usr/bin/python3
"""A model of the legacy Array sorts, written from their rules alone: the
quicksort over indexes with the first position as pivot, the value rule
(numeric only when both are numbers, else UTF-16 code units, upper case for
option 1), descending by reversal at the end, unique and indexed outcomes,
sortOn over fields with per-field options.

Prints one line per case of the fixed data set; the C++ test compares the
sorts' results with sort_cases.txt, which is this script's output
(`sort_model.py > sort_cases.txt`; `sort_model.py --check sort_cases.txt`,
the test legacy_sort_model, fails when they differ)."""

import sys

CASE_INSENSITIVE, DESCENDING, UNIQUE, INDEXED, NUMERIC = 1, 2, 4, 8, 16

UNDEFINED = object()


def text(v):
    if v is UNDEFINED:
        return "undefined"
    if isinstance(v, float) or isinstance(v, int):
        return str(int(v)) if float(v).is_integer() else repr(float(v))
    return v


def units(s):
    b = s.encode("utf-16-be")
    return [b[i] << 8 | b[i + 1] for i in range(0, len(b), 2)]


def upper(u):
    if 1 <= u <= 127:
        return u - 32 if ord("a") <= u <= ord("z") else u
    return ord(chr(u).upper()[0]) if len(chr(u).upper()) == 1 else u


def value_rule(a, b, o):
    sign = -1 if o & DESCENDING else 1
    if o & NUMERIC and isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return sign * (1 if a > b else -1 if a < b else 0)
    x, y = units(text(a)), units(text(b))
    if o & CASE_INSENSITIVE:
        x, y = [upper(u) for u in x], [upper(u) for u in y]
    for p, q in zip(x, y):
        if p != q:
            return sign * (p - q)
    if len(x) == len(y):
        return 0
    return sign * (-y[len(x)] if len(x) < len(y) else x[len(y)])


class Sorter:
    def __init__(self, options, fields=None):
        self.options = options
        self.fields = fields  # [(name, options)] for sortOn

    def compare(self, a, b):
        if self.fields is not None:
            if isinstance(a, dict) and isinstance(b, dict):
                for name, o in self.fields:
                    self.options = o
                    if name not in a and name not in b:
                        continue
                    r = value_rule(a.get(name, UNDEFINED), b.get(name, UNDEFINED), o)
                    if r != 0:
                        return r
                return 0
            if self.fields:
                self.options = self.fields[0][1]
        return value_rule(a, b, self.options)

    def quicksort(self, v, idx, lo, hi):
        if lo >= hi:
            return
        if hi == lo + 1:
            if self.compare(v[idx[lo]], v[idx[hi]]) > 0:
                idx[lo], idx[hi] = idx[hi], idx[lo]
            return
        pivot = v[idx[lo]]
        i, j = lo + 1, hi
        while True:
            while i < j and self.compare(pivot, v[idx[i]]) > 0:
                i += 1
            while j > lo and self.compare(pivot, v[idx[j]]) <= 0:
                j -= 1
            if i < j:
                idx[i], idx[j] = idx[j], idx[i]
            else:
                break
        if j != lo:
            idx[lo], idx[j] = idx[j], idx[lo]
        self.quicksort(v, idx, lo, j - 1)
        self.quicksort(v, idx, j + 1, hi)


def run(values, options, reverse, fields=None):
    s = Sorter(options, fields)
    unique, indexed = options & UNIQUE, options & INDEXED
    idx = list(range(len(values)))
    s.quicksort(values, idx, 0, len(values) - 1)
    if reverse:
        idx.reverse()
    if unique:
        for i in range(len(idx) - 1):
            if s.compare(values[idx[i]], values[idx[i + 1]]) == 0:
                return "0"
    if indexed:
        return "indexes " + ",".join(str(i) for i in idx)
    return "sorted " + ",".join(tagged(values[i]) for i in idx)


def tagged(v):
    """A value as the test prints it: records by id, numbers and strings by
    their text after a type letter."""
    if isinstance(v, dict):
        return str(v["id"])
    return ("n" if isinstance(v, (int, float)) else "s") + text(v)


VALUES = [10, 9, 1, "b", "A", "_", "a", 2.5, "10", 9, "B"]
RECORDS = [
    {"id": 0, "a": "x", "b": 3},
    {"id": 1, "a": "X", "b": 10},
    {"id": 2, "a": "y", "b": 2},
    {"id": 3, "b": 1},
    {"id": 4, "a": "x", "b": 10},
    {"id": 5, "a": 7, "b": "q"},
    {"id": 6, "a": "x", "b": 3},
]


def main():
    out = []
    check = sys.argv[1:2] == ["--check"]
    for o in range(32):
        out.append(f"sort {o}: " + run(VALUES, o & ~DESCENDING, bool(o & DESCENDING)))
    for o in range(32):
        g = o & ~DESCENDING
        out.append(f"sortOn a {o}: " + run(RECORDS, g, bool(o & DESCENDING), [("a", g)]))
    for o in range(32):
        for p in range(32):
            fields = [("a", o), ("b", p)]
            out.append(f"sortOn a,b {o},{p}: " + run(RECORDS, o & ~DESCENDING, False, fields))
    made = "\n".join(out) + "\n"
    if not check:
        sys.stdout.write(made)
        return 0
    with open(sys.argv[2], encoding="utf-8") as f:
        kept = f.read()
    if kept != made:
        sys.stderr.write(f"{sys.argv[2]} is not this model's output: run sort_model.py > sort_cases.txt\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
