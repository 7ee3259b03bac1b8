#!/usr/bin/python3
"""Writes seeds for four layout targets into the folders named on the
command line (itemize, break classes, shaping, compose), from one table of
texts: Latin, right-to-left with numbers, mixed directions, CJK, Thai,
Devanagari, combining marks, emoji sequences, tabs and breaks, lone
surrogates. Each target's header bytes (laid out in its source) vary the
level, face, justifier and widths across the texts."""

import struct
import sys
from pathlib import Path

TEXTS = {
    "latin": "The quick brown fox jumps over the lazy dog.",
    "hebrew-numbers": "\u05e9\u05dc\u05d5\u05dd 123 \u05e2\u05d5\u05dc\u05dd 4.5%",
    "arabic": "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645",
    "mixed-direction": "abc \u05d0\u05d1\u05d2 (def) \u0627\u0644\u0639\u0631\u0628\u064a\u0629 123 xyz",
    "explicit-controls": "a\u202bb\u202ac\u2067d\u2069e\u200ff",
    "cjk": "\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3002\u300c\u62ec\u5f27\u300d\u3001\u53e5\u8aad\u70b9\uff01",
    "thai": "\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22\u0e44\u0e21\u0e48\u0e21\u0e35\u0e0a\u0e48\u0e2d\u0e07\u0e27\u0e48\u0e32\u0e07",
    "devanagari": "\u0928\u092e\u0938\u094d\u0924\u0947 \u0926\u0941\u0928\u093f\u092f\u093e",
    "combining": "e\u0301a\u0308o\u0302\u0323 \u1e9b\u0323 Z\u0351\u0352\u0353",
    "emoji": "\U0001f468\u200d\U0001f469\u200d\U0001f467 \U0001f44d\U0001f3fd \u2764\ufe0f \U0001f1ef\U0001f1f5",
    "tabs-and-breaks": "name\tvalue\t1.50\nnext line\u2028sep\u00adsoft-hy\u200bphen",
    "long-word": "Donaudampfschifffahrtsgesellschaftskapitaenswitwe" * 3,
    "spaces": "   a  b   \u3000c\u00a0d   ",
}

LONE = [0xD800, 0x0041, 0xDC00, 0xDBFF, 0xDFFF, 0xFFFE, 0x0000, 0xD83D]


def units(text):
    data = text.encode("utf-16-le")
    return [struct.unpack("<H", data[i:i + 2])[0] for i in range(0, len(data), 2)]


def pack(values):
    return b"".join(struct.pack("<H", v) for v in values)


def main():
    itemize, breaks, shaping, compose = (Path(p) for p in sys.argv[1:5])
    for folder in (itemize, breaks, shaping, compose):
        folder.mkdir(parents=True, exist_ok=True)
    samples = {name: units(text) for name, text in TEXTS.items()}
    samples["lone-surrogates"] = LONE * 3
    for index, (name, text) in enumerate(samples.items()):
        text = text[:255]
        # Itemize: the level (0, 1, -1 by byte % 3) and nesting (bit 2).
        (itemize / name).write_bytes(bytes([index % 3 | (4 if index % 2 else 0)]) + pack(text))
        # Break classes: justifier and nesting flags, the text's unit count,
        # the text, then a few glue records' worth of bytes.
        glue = bytes([1, 0, 2, 0, 0x40, 0, 0, 1, 3, 0x10, 0x20, 0, 0x7f, 0xff, 0, 0] * 2)
        (breaks / name).write_bytes(bytes([index % 16, len(text)]) + pack(text) + glue)
        # Shaping: face (% 7) and level (bits 4-5), the count, the text, and
        # a format pair for each glyph.
        formats = b"".join(bytes([(12 + i % 20) | (i % 4) << 6, i % 251]) for i in range(len(text)))
        (shaping / name).write_bytes(bytes([index % 7 | (index % 3) << 4, len(text)]) + pack(text) + formats)
        # Compose: face, level and justifier; justification; the width in
        # pixels (0: unlimited); tab stops; the count; the text; sizes.
        width = (0, 40, 120, 600)[index % 4]
        tabs = bytes([0, 10, 1, 30, 3, 60]) if "tabs" in name else b""
        head = bytes([index % 3 | (index % 3) << 2 | (index % 4) << 4, index % 8]) + struct.pack("<H", width)
        head += bytes([len(tabs) // 2, len(text)])
        sizes = bytes(10 + i % 30 for i in range(len(text)))
        (compose / name).write_bytes(head + tabs + pack(text) + sizes)


if __name__ == "__main__":
    main()
