#!/usr/bin/env python3
"""Prints random valid Unicode strings with their UTF-8 and UTF-16 forms.

Usage: utf_vectors.py SEED COUNT
Each line: the UTF-8 bytes in hex, a space, the UTF-16 units in hex (four
digits each); "-" stands for an empty field.
"""
import random
import sys

RANGES = [(0x00, 0x7F), (0x80, 0x7FF), (0x800, 0xD7FF), (0xE000, 0xFFFF), (0x10000, 0x10FFFF)]


def random_char(rng):
    low, high = rng.choice(RANGES)
    return chr(rng.randint(low, high))


def main():
    seed, count = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    for _ in range(count):
        text = "".join(random_char(rng) for _ in range(rng.randint(0, 40)))
        utf8 = text.encode("utf-8").hex()
        utf16 = text.encode("utf-16-be").hex()
        print(utf8 or "-", utf16 or "-")


if __name__ == "__main__":
    main()
