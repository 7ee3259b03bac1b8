#!/usr/bin/python3
"""Writes the decompression target's seeds into the folder named on the
command line: a first byte choosing the algorithm (0 zlib, 1 deflate,
2 lzma), then that algorithm's stream of a few payloads, and the same
streams cut short, with a damaged check or with a false announced size."""

import lzma
import struct
import sys
import zlib
from pathlib import Path

PAYLOADS = {
    "empty": b"",
    "text": b"The quick brown fox jumps over the lazy dog. " * 8,
    "binary": bytes(range(256)) * 4,
    "runs": b"\x00" * 5000 + b"\xff" * 3000,
}


def deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def lzma_alone(data):
    """Five property bytes, the length as 64 bits little-endian, the stream."""
    packed = lzma.compress(data, format=lzma.FORMAT_ALONE, preset=6)
    return packed[:5] + struct.pack("<Q", len(data)) + packed[13:]


CODERS = {0: ("zlib", zlib.compress), 1: ("deflate", deflate), 2: ("lzma", lzma_alone)}


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for algorithm, (coder_name, coder) in CODERS.items():
        for payload_name, payload in PAYLOADS.items():
            stream = bytes([algorithm]) + coder(payload)
            stem = f"{coder_name}-{payload_name}"
            (folder / stem).write_bytes(stream)
            if len(stream) > 8:
                (folder / f"{stem}-cut").write_bytes(stream[: len(stream) // 2])
                damaged = bytearray(stream)
                damaged[-2] ^= 0x55
                (folder / f"{stem}-damaged").write_bytes(bytes(damaged))
    # An lzma header that announces 4 GiB for a few bytes of stream, one
    # with property bytes out of range, and one header without its stream.
    text = lzma_alone(PAYLOADS["text"])
    (folder / "lzma-huge-size").write_bytes(b"\x02" + text[:5] + struct.pack("<Q", 0xFFFFFFFF) + text[13:])
    (folder / "lzma-bad-properties").write_bytes(b"\x02\xff" + text[1:])
    (folder / "lzma-header-only").write_bytes(b"\x02" + text[:13])
    # A zlib header whose window and dictionary flags are not allowed.
    (folder / "zlib-preset-dictionary").write_bytes(b"\x00\x78\xbb" + zlib.compress(b"x")[2:])


if __name__ == "__main__":
    main()
