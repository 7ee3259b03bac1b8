#!/usr/bin/python3
"""Writes WAV files for the microphone file source's reader into the
folder named on the command line: 16-bit PCM of one and two channels at
several rates, the extensible format, a chunk before the data and one
after it, and files the reader refuses or cuts: other sample sizes and
codings, a data size past the end, an odd-sized chunk, a missing format."""

import math
import struct
import sys
from pathlib import Path

sys.dont_write_bytecode = True   # nothing written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))
from seed_folder import write_seeds  # noqa: E402


def samples(rate, channels, count):
    out = b""
    for i in range(count):
        v = int(9000 * math.sin(2 * math.pi * 440 * i / rate))
        out += struct.pack("<h", v) * channels
    return out


def chunk(tag, body):
    return tag + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def fmt(channels, rate, bits=16, coding=1, extra=b""):
    block = channels * bits // 8
    body = struct.pack("<HHIIHH", coding, channels, rate, rate * block, block, bits)
    if extra:
        body += struct.pack("<H", len(extra)) + extra
    return chunk(b"fmt ", body)


def riff(*chunks, size=None):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body) if size is None else size) + body


def extensible(channels, rate):
    guid = struct.pack("<IHH", 1, 0, 0x10) + bytes([0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71])
    return fmt(channels, rate, 16, 0xFFFE, struct.pack("<HI", 16, 3 if channels == 2 else 4) + guid)


def main():
    folder = Path(sys.argv[1])
    mono = samples(8000, 1, 400)
    stereo = samples(44100, 2, 300)
    seeds = {
        "mono-8k": riff(fmt(1, 8000), chunk(b"data", mono)),
        "stereo-44k": riff(fmt(2, 44100), chunk(b"data", stereo)),
        "mono-48k": riff(fmt(1, 48000), chunk(b"data", samples(48000, 1, 500))),
        "extensible": riff(extensible(2, 22050), chunk(b"data", samples(22050, 2, 200))),
        "list-before-data": riff(fmt(1, 16000), chunk(b"LIST", b"INFOINAM" + struct.pack("<I", 5) + b"test\0"),
                                 chunk(b"data", samples(16000, 1, 100))),
        "chunk-after-data": riff(fmt(1, 8000), chunk(b"data", mono[:200]), chunk(b"cue ", bytes(28))),
        "odd-chunk": riff(fmt(1, 8000), chunk(b"junk", b"abc"), chunk(b"data", mono[:100])),
        "data-odd-length": riff(fmt(1, 8000), b"data" + struct.pack("<I", 7) + mono[:7]),
        "fmt-extra-bytes": riff(fmt(1, 11025, extra=b"\x01\x02"), chunk(b"data", samples(11025, 1, 50))),
        # Refused or cut short.
        "eight-bit": riff(fmt(1, 8000, bits=8), chunk(b"data", bytes(range(256)))),
        "twenty-four-bit": riff(fmt(2, 48000, bits=24), chunk(b"data", bytes(600))),
        "float": riff(fmt(1, 44100, bits=32, coding=3), chunk(b"data", struct.pack("<4f", 0, .5, -.5, 1))),
        "a-law": riff(fmt(1, 8000, bits=8, coding=6), chunk(b"data", bytes(100))),
        "no-channels": riff(fmt(0, 8000), chunk(b"data", mono[:40])),
        "rate-zero": riff(fmt(1, 0), chunk(b"data", mono[:40])),
        "data-past-end": riff(fmt(1, 8000), b"data" + struct.pack("<I", 0x7FFFFFFF) + mono[:100]),
        "data-before-fmt": riff(chunk(b"data", mono[:100]), fmt(1, 8000)),
        "no-fmt": riff(chunk(b"data", mono[:100])),
        "no-data": riff(fmt(1, 8000)),
        "riff-size-wrong": riff(fmt(1, 8000), chunk(b"data", mono[:100]), size=4),
        "not-wave": b"RIFF" + struct.pack("<I", 12) + b"AVI LIST\0\0\0\0",
        "header-cut": riff(fmt(1, 8000), chunk(b"data", mono))[:30],
        "chunk-size-huge": riff(fmt(1, 8000)) + b"junk" + struct.pack("<I", 0xFFFFFFFF),
    }
    write_seeds(folder, seeds)


if __name__ == "__main__":
    main()
