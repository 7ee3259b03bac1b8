#!/usr/bin/python3
"""Writes AMF3 values, one a file, into the folder named on the command line:
each marker in its ordinary forms, string, object and trait references,
nesting, and a few cut short or with counts past the end."""

import struct
import sys
from pathlib import Path

sys.dont_write_bytecode = True   # nothing written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "support"))
from seed_folder import write_seeds  # noqa: E402


def u29(n):
    n &= 0x1FFFFFFF
    if n < 0x80:
        return bytes([n])
    if n < 0x4000:
        return bytes([0x80 | n >> 7, n & 0x7F])
    if n < 0x200000:
        return bytes([0x80 | n >> 14, 0x80 | (n >> 7) & 0x7F, n & 0x7F])
    return bytes([0x80 | n >> 22, 0x80 | (n >> 15) & 0x7F, 0x80 | (n >> 8) & 0x7F, n & 0xFF])


def text(s):
    """A string's body as it follows its marker (or stands as a name)."""
    b = s.encode("utf-8")
    return u29(len(b) << 1 | 1) + b


def ref(index):
    return u29(index << 1)


def integer(n):
    return b"\x04" + u29(n)


def double(x):
    return b"\x05" + struct.pack(">d", x)


def string(s):
    return b"\x06" + text(s)


def dense_array(items, assoc=()):
    body = b"".join(text(k) + v for k, v in assoc) + text("")
    return b"\x09" + u29(len(items) << 1 | 1) + body + b"".join(items)


def sealed_object(class_name, members, dynamic=()):
    flags = 0x03 | (0x08 if dynamic else 0) | len(members) << 4
    head = b"\x0a" + u29(flags) + text(class_name) + b"".join(text(k) for k, _ in members)
    body = b"".join(v for _, v in members)
    if dynamic:
        body += b"".join(text(k) + v for k, v in dynamic) + text("")
    return head + body


def vector(marker, items, fixed=0, type_name=None):
    out = bytes([marker]) + u29(len(items) << 1 | 1) + bytes([fixed])
    if type_name is not None:
        out += text(type_name)
    return out + b"".join(items)


SEEDS = {
    "undefined": b"\x00",
    "null": b"\x01",
    "false": b"\x02",
    "true": b"\x03",
    "int-small": integer(5),
    "int-two-bytes": integer(300),
    "int-four-bytes": integer(0x0FFFFFFF),
    "int-negative": integer(-1),
    "double": double(3.25),
    "double-nan": double(float("nan")),
    "double-negative-zero": double(-0.0),
    "string-empty": string(""),
    "string": string("hello"),
    "string-utf8": string("h\u00e9llo \u4e16\u754c \U0001f600"),
    "xmldoc": b"\x07" + text("<a b='1'>x</a>"),
    "xml": b"\x0b" + text("<root><child/></root>"),
    "date": b"\x08\x01" + struct.pack(">d", 1.0e12),
    "bytearray": b"\x0c" + u29(4 << 1 | 1) + b"\x00\x01\xfe\xff",
    "array-dense": dense_array([integer(1), string("two"), double(3.5)]),
    "array-assoc": dense_array([b"\x01"], [("key", string("value")), ("n", integer(7))]),
    "array-string-refs": dense_array([string("same"), b"\x06" + ref(0), b"\x06" + ref(0)]),
    "array-object-ref": dense_array([dense_array([]), b"\x09" + ref(1)]),
    "object-anonymous-dynamic": sealed_object("", [], [("a", integer(1)), ("b", b"\x03")]),
    "object-sealed": sealed_object("Point", [("x", double(1.5)), ("y", double(-2.0))]),
    "object-trait-ref": dense_array([
        sealed_object("Point", [("x", integer(1)), ("y", integer(2))]),
        b"\x0a" + u29(0 << 2 | 1) + integer(3) + integer(4),
    ]),
    "object-externalizable": b"\x0a\x07" + text("flex.messaging.io.ArrayCollection") + dense_array([integer(1)]),
    "object-nested": sealed_object("", [], [("inner", sealed_object("", [], [("deep", dense_array([b"\x01"]))]))]),
    "vector-int": vector(0x0d, [struct.pack(">i", v) for v in (1, -2, 0x7FFFFFFF)]),
    "vector-uint": vector(0x0e, [struct.pack(">I", v) for v in (0, 1, 0xFFFFFFFF)], fixed=1),
    "vector-double": vector(0x0f, [struct.pack(">d", v) for v in (0.5, -1e300)]),
    "vector-object": vector(0x10, [string("a"), b"\x01"], type_name=""),
    "dictionary": b"\x11" + u29(2 << 1 | 1) + b"\x00" + string("k") + integer(1) + integer(2) + b"\x03",
    "dictionary-weak": b"\x11" + u29(1 << 1 | 1) + b"\x01" + dense_array([]) + b"\x01",
    # Refused or cut short: a count past the end, a reference to nothing,
    # a double without its bytes, an unknown marker, nesting deep enough
    # to reach the reader's stack bound.
    "string-length-past-end": b"\x06" + u29(1000 << 1 | 1) + b"abc",
    "array-count-past-end": b"\x09" + u29(0x0FFFFFFF << 1 | 1) + b"\x01\x01",
    "vector-count-huge": b"\x0d" + u29(0x0FFFFFFF << 1 | 1) + b"\x00\x00\x00\x00\x01",
    "bytearray-length-past-end": b"\x0c" + u29(0x0FFFFFFF << 1 | 1) + b"\x00",
    "string-ref-missing": b"\x06" + ref(3),
    "object-ref-missing": b"\x0a" + ref(2),
    "trait-ref-missing": b"\x0a" + u29(5 << 2 | 1),
    "double-cut": b"\x05\x40\x09",
    "int-cut": b"\x04\x80\x80",
    "marker-unknown": b"\x12\x00",
    "nesting-deep": b"\x09\x03\x01" * 2000 + b"\x01",
}


def main():
    # Each well-formed value also cut at its middle.
    cuts = {name + "-cut": SEEDS[name][: len(SEEDS[name]) // 2]
            for name in ("object-sealed", "array-assoc", "vector-double", "string-utf8")}
    write_seeds(sys.argv[1], {**SEEDS, **cuts})


if __name__ == "__main__":
    main()
