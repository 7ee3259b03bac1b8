#!/usr/bin/env python3
"""The message ID a group post answers, computed apart from the player.

Each argument is a JSON value; the script writes it in AMF3 (or, after
the option --amf0, in AMF0) with the AMF codec written from the published
formats (tests/net/realtime/peers/amf.py: arrays as dense arrays, objects
as anonymous dynamic objects) and prints the SHA-256 of those bytes as 64
lower-case hexadecimal digits, one line per argument.
"""

import hashlib
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "realtime", "peers"))
import amf  # noqa: E402


def as_amf(value):
    if isinstance(value, list):
        return amf.AmfArray([as_amf(v) for v in value])
    if isinstance(value, dict):
        return amf.TypedObject("", {k: as_amf(v) for k, v in value.items()})
    return value


def amf3(value):
    writer = amf.Writer()
    amf.Amf3Writer(writer).write(as_amf(value))
    return bytes(writer.out)


def as_amf0(value):
    # Arrays go as ECMA arrays (the player asks for strict ones in remoting only).
    if isinstance(value, list):
        return amf.EcmaArray(len(value), {str(i): as_amf0(v) for i, v in enumerate(value)})
    if isinstance(value, dict):
        return amf.TypedObject("", {k: as_amf0(v) for k, v in value.items()})
    return value


def amf0(value):
    writer = amf.Writer()
    writer.write0(as_amf0(value))
    return bytes(writer.out)


arguments = sys.argv[1:]
encode = amf3
if arguments and arguments[0] == "--amf0":
    encode = amf0
    arguments = arguments[1:]
for argument in arguments:
    print(hashlib.sha256(encode(json.loads(argument))).hexdigest())
