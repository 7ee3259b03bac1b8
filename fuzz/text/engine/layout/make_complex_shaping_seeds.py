#!/usr/bin/python3
"""Writes one seed per script for text_engine_layout_complex_shaping_fuzzer:
byte 0 the script, byte 1 the size and flags, then pool bytes (low three
bits the pool: 0 consonant, 1 virama, 2 independent vowel, 3 vowel sign,
4 nukta, 5 modifier, 6 joiners and placeholders, 7 any; high five bits
the character) spelling typical syllables: consonant clusters with a
virama, a reph, a sign, a nukta, a modifier and a joiner.

    make_complex_shaping_seeds.py DIR"""

import os
import sys

SCRIPTS = 14
SYLLABLES = [
    [0x00, 0x01, 0x08, 0x03],                    # C V C sign
    [0x00 | 25 << 3, 0x01, 0x00, 0x03 | 2 << 3],  # RA-like V C sign
    [0x00, 0x04, 0x01, 0x06, 0x08, 0x05],        # C nukta V ZWNJ-ish C modifier
    [0x02, 0x05, 0x07, 0x0F, 0x17],              # vowel, modifier, any
]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for s in range(SCRIPTS):
        for k, syllable in enumerate(SYLLABLES):
            with open(os.path.join(out, "script%02d-%d" % (s, k)), "wb") as f:
                f.write(bytes([s, 0x6C] + syllable * 3))


if __name__ == "__main__":
    main()
