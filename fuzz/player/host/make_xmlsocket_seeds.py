#!/usr/bin/python3
"""Writes the XML socket framing target's seeds into the folder named on
the command line: a flags byte (bit 0: code page text), a piece-size byte,
then a server's bytes: messages each ended by a zero byte, in UTF-8, in
UTF-16 of either order behind its mark, in a code page, split across
pieces, and messages at, under and past the target's 64-byte cap."""

import sys
from pathlib import Path

sys.dont_write_bytecode = True   # nothing written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))
from seed_folder import write_seeds  # noqa: E402

CAP = 64


def seed(data, code_page=False, piece=0):
    return bytes([1 if code_page else 0, piece]) + data


def zero_ended(*messages, encoding="utf-8"):
    zero = "\0".encode(encoding)
    return b"".join(m.encode(encoding) + zero for m in messages)


SEEDS = {
    "one": seed(zero_ended("<msg>hello</msg>")),
    "several": seed(zero_ended("<a/>", "<b x='1'>two</b>", "<c>three</c>")),
    "in-pieces": seed(zero_ended("<a>one</a>", "<b>two</b>", "<c>three</c>"), piece=2),
    "byte-at-a-time": seed(zero_ended("<policy-file-request/>"), piece=0),
    "utf8": seed(zero_ended("<t>h\u00e9llo \u4e16\u754c</t>"), piece=4),
    "utf8-split-character": seed(zero_ended("\u4e16\u754c\u4e16"), piece=1),
    "utf16-le": seed(b"\xff\xfe" + zero_ended("<a>le</a>", "<b/>", encoding="utf-16-le")),
    "utf16-be": seed(b"\xfe\xff" + zero_ended("<a>be</a>", encoding="utf-16-be"), piece=3),
    "code-page": seed("<t>caf\u00e9 na\u00efve</t>\0".encode("latin-1"), code_page=True),
    "code-page-high-bytes": seed(bytes(range(0x80, 0x100)) + b"\0", code_page=True, piece=7),
    "empty-messages": seed(b"\0\0\0<a/>\0"),
    "unfinished": seed(zero_ended("<a>done</a>") + b"<b>never ended"),
    "at-cap": seed(zero_ended("x" * (CAP - 1))),
    "just-past-cap": seed(zero_ended("y" * CAP), piece=15),
    "past-cap-unfinished": seed(b"z" * (CAP * 3)),
    "long-after-short": seed(zero_ended("<s/>", "w" * (CAP * 2), "<after/>"), piece=5),
    "bad-utf8": seed(b"<a>\xc3\x28\xff\xfe</a>\0"),
}


def main():
    write_seeds(sys.argv[1], SEEDS)


if __name__ == "__main__":
    main()
