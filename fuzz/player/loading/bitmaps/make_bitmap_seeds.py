#!/usr/bin/python3
"""Writes bitmap tag seeds into the folder named first on the command line,
from the JPEG, PNG and GIF files named after it. Each seed is a mode byte
(its low bits pick the tag: 0 JPEG with the movie's tables, 1 lossless,
2 JPEG, 3 JPEG with alpha, 4 lossless with alpha, 5 JPEG with alpha and
deblocking; 0x40 builds the reduced levels; 0x80 announces more than the
body holds), a byte giving the length of the shared tables / 4, then the
tables (tag 0 only) and the tag body from its character id on."""

import struct
import sys
import zlib
from pathlib import Path

sys.dont_write_bytecode = True   # nothing written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "support"))
from seed_folder import write_seeds  # noqa: E402

CHARACTER = struct.pack("<H", 1)


def seed(mode, body, tables=b""):
    assert len(tables) % 4 == 0 and len(tables) // 4 < 256
    return bytes([mode, len(tables) // 4]) + tables + body


def split_jpeg(data):
    """The tables (every segment before the frame header) as a stream of
    their own, padded with fill bytes to a multiple of 4, and the rest
    behind its own start marker."""
    at = 2
    while at + 4 <= len(data):
        marker = data[at + 1]
        if marker in (0xC0, 0xC1, 0xC2):
            break
        at += 2 + struct.unpack(">H", data[at + 2:at + 4])[0]
    tables = data[:at]
    while (len(tables) + 2) % 4:
        tables += b"\xff"
    return tables + b"\xff\xd9", b"\xff\xd8" + data[at:]


def rows(width, height, pixel, row_align=4):
    out = b""
    for y in range(height):
        row = b"".join(pixel(x, y) for x in range(width))
        out += row + bytes(-len(row) % row_align)
    return out


def lossless(alpha, fmt, width, height):
    if fmt == 3:
        colours = 16
        entry = (lambda i: bytes([i * 16, 255 - i * 16, 128, 255 - i])) if alpha else (lambda i: bytes([i * 16, 0, 255 - i * 16]))
        table = b"".join(entry(i) for i in range(colours))
        pixels = rows(width, height, lambda x, y: bytes([(x + y) % colours]))
        return CHARACTER + struct.pack("<BHHB", 3, width, height, colours - 1) + zlib.compress(table + pixels)
    if fmt == 4:
        pixels = rows(width, height, lambda x, y: struct.pack(">H", (x & 31) << 10 | (y & 31) << 5 | 7))
    else:
        pixels = rows(width, height, lambda x, y: bytes([255 if not alpha else (x * 8) & 255, x * 4 & 255, y * 4 & 255, 200]))
    return CHARACTER + struct.pack("<BHH", fmt, width, height) + zlib.compress(pixels)


def main():
    folder = Path(sys.argv[1])
    seeds = {}
    for path in (Path(p) for p in sys.argv[2:]):
        data = path.read_bytes()
        stem = path.name
        seeds[stem + "-tag21"] = seed(2, CHARACTER + data)
        seeds[stem + "-tag21-levels"] = seed(2 | 0x40, CHARACTER + data)
        seeds[stem + "-tag21-short"] = seed(2 | 0x80, CHARACTER + data[: len(data) // 2])
        if data[:2] == b"\xff\xd8":
            alpha = zlib.compress(bytes((i * 7) & 255 for i in range(4096)))
            seeds[stem + "-tag35"] = seed(3, CHARACTER + struct.pack("<I", len(data)) + data + alpha)
            seeds[stem + "-tag35-alpha-short"] = seed(3, CHARACTER + struct.pack("<I", len(data)) + data + alpha[:10])
            seeds[stem + "-tag90"] = seed(5, CHARACTER + struct.pack("<IH", len(data), 0x0100) + data + alpha)
            seeds[stem + "-tag35-offset-past-end"] = seed(3, CHARACTER + struct.pack("<I", 0x7FFFFFF0) + data)
            tables, image = split_jpeg(data)
            if len(tables) < 1024:
                seeds[stem + "-tag6"] = seed(0, CHARACTER + image, tables)
                seeds[stem + "-tag6-levels"] = seed(0x40, CHARACTER + image, tables)
                seeds[stem + "-tag6-no-tables"] = seed(0, CHARACTER + image)
    for alpha, code in ((False, 1), (True, 4)):
        name = "lossless2" if alpha else "lossless"
        for fmt in (3, 4, 5) if not alpha else (3, 5):
            seeds[f"{name}-format{fmt}"] = seed(code, lossless(alpha, fmt, 37, 21))
            seeds[f"{name}-format{fmt}-levels"] = seed(code | 0x40, lossless(alpha, fmt, 64, 64))
        seeds[f"{name}-cut"] = seed(code, lossless(alpha, 5, 20, 20)[:30])
        seeds[f"{name}-huge"] = seed(code, CHARACTER + struct.pack("<BHH", 5, 0xFFFF, 0xFFFF) + zlib.compress(bytes(64)))
        seeds[f"{name}-zero-size"] = seed(code, CHARACTER + struct.pack("<BHH", 5, 0, 10) + zlib.compress(b""))
        seeds[f"{name}-format-unknown"] = seed(code, CHARACTER + struct.pack("<BHH", 9, 4, 4) + zlib.compress(bytes(64)))
    write_seeds(folder, seeds)


if __name__ == "__main__":
    main()
