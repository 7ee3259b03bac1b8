#!/usr/bin/python3
"""Writes shared-object files for the reading target into the folder named
on the command line: the header tag (signature, version 2 to 4, the name
"prefs" the target opens, or another), the properties (an encoding word,
then name, AMF3 value and change byte each, or for encoding 0 a u16-length
name, an AMF0 value and the change byte), a path tag after it; and files
whose tag lengths, counts or encodings do not hold."""

import struct
import sys
from pathlib import Path

sys.dont_write_bytecode = True   # nothing written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))
from seed_folder import write_seeds  # noqa: E402

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "vm" / "builtins" / "amf3"))
import make_amf3_seeds as amf3  # noqa: E402

AMF3_ENCODING = 3


def long_tag(code, body):
    return struct.pack(">HI", code * 64 + 63, len(body)) + body


def short_tag(code, body):
    return struct.pack(">H", code * 64 + len(body)) + body


def header(name, version=4, flags=0):
    out = b"TCSO" + struct.pack(">H", version)
    if version >= 4:
        out += struct.pack(">I", flags)
    return out + struct.pack(">H", len(name)) + name.encode()


def properties(pairs, encoding=AMF3_ENCODING):
    out = struct.pack(">I", encoding)
    for name, value, pending in pairs:
        out += amf3.text(name) + value + bytes([pending])
    return out


def amf0_text(text):
    data = text.encode()
    return struct.pack(">H", len(data)) + data


def amf0_properties(pairs):
    out = struct.pack(">I", 0)
    for name, value, pending in pairs:
        out += amf0_text(name) + value + bytes([pending])
    return out


def path_tag(path):
    return long_tag(3, struct.pack(">H", len(path)) + path.encode())


def image(name="prefs", pairs=(), version=4, flags=0, path="", encoding=AMF3_ENCODING):
    out = long_tag(2, header(name, version, flags) + properties(pairs, encoding))
    return out + (path_tag(path) if path else b"")


PAIRS = [
    ("score", amf3.integer(1200), 0),
    ("name", amf3.string("player one"), 0),
    ("ratio", amf3.double(0.75), 1),
    ("done", b"\x03", 0),
    ("items", amf3.dense_array([amf3.string("key"), amf3.string("lamp")]), 0),
    ("where", amf3.sealed_object("", [], [("x", amf3.integer(3)), ("y", amf3.integer(-4))]), 1),
    ("when", b"\x08\x01" + struct.pack(">d", 1.7e12), 0),
]

# AMF0 values: a number, a string, an object holding itself (reference 0),
# an ECMA array, a strict array, a Date, and a reference to the first object.
AMF0_PAIRS = [
    ("score", b"\x00" + struct.pack(">d", 1200), 0),
    ("name", b"\x02" + amf0_text("player one"), 1),
    ("where", b"\x03" + amf0_text("x") + b"\x00" + struct.pack(">d", 3) + amf0_text("me") + b"\x07\x00\x00"
     + b"\x00\x00\x09", 0),
    ("items", b"\x08" + struct.pack(">I", 1) + amf0_text("0") + b"\x02" + amf0_text("lamp") + b"\x00\x00\x09", 0),
    ("strict", b"\x0A" + struct.pack(">I", 2) + b"\x01\x01\x05", 0),
    ("when", b"\x0B" + struct.pack(">dh", 1.7e12, -60), 0),
    ("again", b"\x07\x00\x00", 0),
]


def amf0_image(pairs):
    return long_tag(2, header("prefs") + amf0_properties(pairs))


SEEDS = {
    "empty": image(),
    "properties": image(pairs=PAIRS, path="/game/run.qvx"),
    "properties-v3": image(pairs=PAIRS[:3], version=3),
    "properties-v2": image(pairs=PAIRS[:2], version=2),
    "reserved-flags": image(pairs=PAIRS[:1], flags=0xFFFFFFFF),
    "name-other-case": image("PREFS", PAIRS[:2]),
    "name-other": image("other", PAIRS),
    "name-string-ref": image(pairs=[("a", amf3.string("a"), 0), ("b", b"\x06" + amf3.ref(0), 0)]),
    "nested": image(pairs=[("deep", amf3.SEEDS["object-nested"], 0), ("vec", amf3.SEEDS["vector-double"], 0)]),
    "short-header-tag": short_tag(2, header("prefs") + struct.pack(">I", AMF3_ENCODING)),
    # Refused or cut: a version out of range, a tag longer
    # than the file, a value running past the tag into the path tag, a
    # property without its change byte, a wrong signature, a cut header.
    "encoding-zero": amf0_image(AMF0_PAIRS),
    "encoding-zero-cut": amf0_image(AMF0_PAIRS)[:-4],
    "encoding-zero-object-end": amf0_image([AMF0_PAIRS[0], ("end", b"\x09", 0), AMF0_PAIRS[1]]),
    "encoding-zero-amf3-values": image(pairs=PAIRS[:1], encoding=0),
    "version-5": image(pairs=PAIRS[:1], version=5),
    "tag-past-end": image(pairs=PAIRS)[:-6],
    "value-into-path": long_tag(2, header("prefs") + struct.pack(">I", AMF3_ENCODING) + amf3.text("s") + b"\x06\x21")
    + path_tag("/game/run.qvx"),
    "no-change-byte": long_tag(2, header("prefs") + struct.pack(">I", AMF3_ENCODING) + amf3.text("a") + b"\x01"),
    "signature-wrong": image(pairs=PAIRS[:1]).replace(b"TCSO", b"TCSX"),
    "header-cut": image()[:12],
    "name-length-past-tag": long_tag(2, b"TCSO" + struct.pack(">HIH", 4, 0, 200) + b"prefs"),
    "header-tag-code-wrong": long_tag(3, header("prefs") + struct.pack(">I", AMF3_ENCODING)),
}


def main():
    write_seeds(sys.argv[1], SEEDS)


if __name__ == "__main__":
    main()
