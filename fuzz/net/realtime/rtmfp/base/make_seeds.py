#!/usr/bin/python3
"""Writes the seeds of the peer-to-peer library's base decoders into three
folders named on the command line: option runs, wire addresses and
hexadecimal text, each in its ordinary forms and a few cut or oversized."""

import sys
from pathlib import Path

sys.dont_write_bytecode = True   # nothing written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parents[4] / "support"))
from seed_folder import write_seeds  # noqa: E402

sys.path.insert(0, str(Path(__file__).resolve().parents[5] / "tests" / "net" / "realtime" / "peers"))
from rtmfp_packets import vlu  # noqa: E402  (7 bits a byte, most significant first)


def option(type_, value=b""):
    body = vlu(type_) + value
    return vlu(len(body)) + body


MARKER = b"\x00"

OPTIONS = {
    "single": option(0x0A, b"\x01\x02\x03") + MARKER,
    "several": option(0x00, b"peer") + option(0x01) + option(0x15, bytes(32)) + MARKER,
    "no-marker": option(0x02, b"abc") + option(0x03, b"d"),
    "long-value": option(0x0B, bytes(range(256)) * 2) + MARKER,
    "wide-type": option(0x3FFF, b"x") + option(0x1FFFFF) + MARKER,
    "max-type": option((1 << 64) - 1, b"") + MARKER,
    "type-fills-value": vlu(3) + b"\x81\x82\x83" + MARKER,
    "trailing-after-marker": option(0x04, b"v") + MARKER + b"\xff\xff\xff",
    "length-past-end": vlu(200) + b"\x01abc",
    "length-field-cut": b"\x81",
    "length-endless": b"\xff" * 12,
    "empty-type": vlu(1) + b"\x00" + MARKER,
}

ADDRESSES = {
    "ipv4": bytes([0x00, 127, 0, 0, 1, 0x07, 0xD0]),
    "ipv4-origin-remote": bytes([0x01, 192, 168, 1, 20, 0xFF, 0xFF]),
    "ipv4-origin-relay": bytes([0x02, 10, 0, 0, 1, 0x00, 0x01]),
    "ipv4-other-flags": bytes([0x7C, 1, 2, 3, 4, 0x12, 0x34]),
    "ipv6-loopback": bytes([0x80]) + bytes(15) + b"\x01" + b"\x07\xd0",
    "ipv6-mapped": bytes([0x81]) + bytes(10) + b"\xff\xff" + bytes([127, 0, 0, 1]) + b"\x00\x50",
    "ipv6-full": bytes([0x83]) + bytes(range(0xF0, 0x100)) + b"\xab\xcd",
    "ipv4-cut": bytes([0x00, 127, 0, 0]),
    "ipv6-cut": bytes([0x80]) + bytes(10),
    "ipv4-trailing": bytes([0x00, 1, 1, 1, 1, 0, 80]) + b"more",
}

HEX = {
    "lower": b"00ff10a5",
    "upper": b"DEADBEEF",
    "mixed": b"aBcDeF0123456789",
    "long": b"0123456789abcdef" * 32,
    "empty": b"",
    "odd-length": b"abc",
    "not-hex": b"zz",
    "space": b"ab cd",
    "zero-inside": b"ab\x00cd",
    "high-bytes": b"\xc3\xa9ab",
}


def main():
    options, addresses, hex_text = sys.argv[1:4]
    write_seeds(options, OPTIONS)
    write_seeds(addresses, ADDRESSES)
    write_seeds(hex_text, HEX)


if __name__ == "__main__":
    main()
