#!/usr/bin/env python3
"""The message ID a group post answers, computed apart from the player.

Each argument is a JSON value; the script writes it in AMF3 (written here
from the format: strings, 29-bit integers, doubles, booleans, null, dense
arrays and anonymous objects of one property) and prints the SHA-256 of
those bytes as 64 lower-case hexadecimal digits, one line per argument.
"""

import hashlib
import json
import struct
import sys


def u29(n):
    if n < 0x80:
        return bytes([n])
    if n < 0x4000:
        return bytes([(n >> 7) | 0x80, n & 0x7F])
    if n < 0x200000:
        return bytes([(n >> 14) | 0x80, ((n >> 7) & 0x7F) | 0x80, n & 0x7F])
    return bytes([(n >> 22) | 0x80, ((n >> 15) & 0x7F) | 0x80, ((n >> 8) & 0x7F) | 0x80, n & 0xFF])


def utf8(text):
    data = text.encode("utf-8")
    return u29((len(data) << 1) | 1) + data


def amf3(value):
    if value is None:
        return b"\x01"
    if value is False:
        return b"\x02"
    if value is True:
        return b"\x03"
    if isinstance(value, int) and -(1 << 28) <= value < (1 << 28):
        return b"\x04" + u29(value & 0x1FFFFFFF)
    if isinstance(value, (int, float)):
        return b"\x05" + struct.pack(">d", float(value))
    if isinstance(value, str):
        return b"\x06" + utf8(value)
    if isinstance(value, list):
        out = b"\x09" + u29((len(value) << 1) | 1) + b"\x01"
        for element in value:
            out += amf3(element)
        return out
    if isinstance(value, dict) and len(value) <= 1:
        # Dynamic traits, no sealed members, the anonymous class name.
        out = b"\x0a\x0b\x01"
        for key, element in value.items():
            out += utf8(key) + amf3(element)
        return out + b"\x01"
    raise SystemExit("cannot write %r" % (value,))


for argument in sys.argv[1:]:
    print(hashlib.sha256(amf3(json.loads(argument))).hexdigest())
