#!/usr/bin/python3
"""Writes the content recognition target's seeds into the folder named
first on the command line, from the image files named after it: a movie
version byte, a piece seed byte, "name:value" header lines ended by a
zero byte, then a body: each image, movies in their three signatures
(plain, zlib, lzma) written here, and bodies cut inside their signature."""

import lzma
import struct
import sys
import zlib
from pathlib import Path

sys.dont_write_bytecode = True   # nothing written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))
from seed_folder import write_seeds  # noqa: E402


def movie(version, signature=b"F"):
    """A movie of one frame: the stage rectangle, rate and count, an end tag."""
    rect = bytes([0x50, 0x00, 0x02, 0x58, 0x00, 0x01, 0x90, 0x00])   # 5-bit fields, 0..12000 x 0..8000
    body = rect + struct.pack("<HH", 24 << 8, 1) + struct.pack("<H", 1 << 6) + b"\x00\x00"
    length = 8 + len(body)
    if signature == b"F":
        return b"FWS" + bytes([version]) + struct.pack("<I", length) + body
    if signature == b"C":
        return b"CWS" + bytes([version]) + struct.pack("<I", length) + zlib.compress(body)
    packed = lzma.compress(body, format=lzma.FORMAT_ALONE)
    return (b"ZWS" + bytes([version]) + struct.pack("<I", length) + struct.pack("<I", len(packed) - 13)
            + packed[:5] + packed[13:])


def seed(version, piece_seed, headers, body):
    text = "\n".join(f"{k}:{v}" for k, v in headers).encode()
    return bytes([version, piece_seed]) + text + b"\0" + body


TYPES = {".png": "image/png", ".jpeg": "image/jpeg", ".jpg": "image/jpeg", ".gif": "image/gif"}


def main():
    folder = Path(sys.argv[1])
    seeds = {}
    for index, path in enumerate(Path(p) for p in sys.argv[2:]):
        data = path.read_bytes()
        kind = TYPES.get(path.suffix, "application/octet-stream")
        seeds[path.name] = seed(9, index * 2, [("Content-Type", kind)], data)
        seeds[path.name + "-cut"] = seed(8, index * 2 + 1, [], data[:6])
        seeds[path.name + "-old-movie"] = seed(5, 2, [("Content-Type", kind)], data)
    for signature in (b"F", b"C", b"Z"):
        name = signature.decode() + "WS"
        seeds["movie-" + name] = seed(10, 0, [("Content-Type", "application/x-movie")], movie(10, signature))
        seeds["movie-" + name + "-v6"] = seed(6, 3, [], movie(6, signature))
        seeds["movie-" + name + "-cut"] = seed(10, 1, [], movie(10, signature)[:3])
    seeds["attachment"] = seed(9, 2, [("Content-Disposition", "attachment; filename=x.bin"),
                                      ("Content-Type", "text/html")], b"<html></html>")
    seeds["inline"] = seed(9, 0, [("Content-Disposition", "inline"), ("content-type", "TEXT/PLAIN; charset=utf-8")],
                           b"plain text")
    seeds["many-headers"] = seed(9, 6, [(f"X-{i}", "v" * i) for i in range(40)] + [("Content-Type", "")], b"GIF8")
    seeds["no-headers"] = seed(9, 0, [], b"")
    seeds["header-without-end"] = bytes([9, 0]) + b"Content-Type:image/png"
    write_seeds(folder, seeds)


if __name__ == "__main__":
    main()
