#!/usr/bin/env python3
"""Writes seed inputs for text_engine_script_line_fuzzer into a folder.

The fuzzer reads its input from the end backwards, one byte per small
choice (two for the extra group levels), so each seed is written here in
the order the fuzzer reads it and reversed at the end.
"""
import os
import sys

# Indices into the fuzzer's table of code units.
UNITS = {'a': 0, 'b': 1, ' ': 2, '\t': 3, '\u00ad': 4, '\ud83d': 5, '\ude00': 6, '\u05d0': 7, '\u05d1': 8,
         '\u0628': 9, '\u0644': 10, '\u4e2d': 11, '\u0301': 12, '\ufffc': 13, '-': 14, '9': 15, '\u200f': 16,
         '\u00a0': 17}


class Seed:
    def __init__(self, settings, wrap=None):
        self.order = [settings]
        if wrap is not None:
            self.order += [wrap >> 8, wrap & 0xFF]

    def text(self, units, format_index=1, rotation=0):
        self.order.append(2 | format_index << 4 | rotation << 6)
        self.order.append(len(units))
        self.order += [UNITS[u] for u in units]
        return self

    def graphic(self, with_shape, width, height, format_index=1):
        self.order += [1 | format_index << 4, 1 if with_shape else 0, width + 2, height + 2]
        return self

    def group(self, children):
        self.order += [0 | 1 << 4, len(children)]
        for child in children:
            child(self)
        return self

    # Each step: the command byte, the width byte and what that command
    # reads next (a line index, an edit's range).
    def lines(self, *steps):
        for step in steps:
            self.order += list(step)
        return self

    def bytes(self):
        return bytes(reversed(self.order))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    seeds = {
        'latin': Seed(0).text("ab ba ab ba").lines((0, 100), (0, 30), (0, 30), (0, 30)),
        'mixed-directions': Seed(1).text("ab \u05d0\u05d1 \u0628\u0644 99").lines((0, 60), (0, 60), (0, 60)),
        'group-graphic-rotated': Seed(6).group([
            lambda s: s.text("ab ab"),
            lambda s: s.graphic(True, 20, 12),
            lambda s: s.text("\u4e2d\u4e2d", 3, 1),
            lambda s: s.graphic(False, 5, 5),
        ]).lines((0, 40), (0x40, 4), (0, 40), (0, 40)),
        'surrogates-and-soft-hyphens': Seed(0).text("ab\u00adab\u00adab \ud83d\ude00\ud83d a\u0301").lines(
            (0, 20), (5, 0, 3, 5), (0, 20), (4, 50), (0, 20)),
        'soft-hyphens-and-pairs': Seed(0).text("ab\u00adab\u00adab \ud83d\ude00 a\u0301b").lines(
            (0, 12), (0, 12), (4, 30, 0), (0, 12), (0, 12), (0, 12)),
        'deep-groups': Seed(0x80, 257).text("ab ab").lines((0, 100)),
        'tabs-and-reuse': Seed(0).text("a\tb\t9 ab").lines((0, 40), (0, 40), (6, 0), (0, 40), (7 | 3 << 3, 0),
                                                           (0, 40)),
    }
    for name, seed in seeds.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(seed.bytes())


if __name__ == '__main__':
    main()
