#!/usr/bin/env python3
"""One sample of every message type in both directions, encoded by
dbgclient's own encoder: prints "DIRECTION TYPE FORM HEX DESCRIPTION" lines
for the player's codec to decode, describe and encode again.

  message_samples.py DBGCLIENT_FOLDER"""

import sys

sys.path.insert(0, sys.argv[1])
import dbgclient  # noqa: E402

T, F = dbgclient.TO_PLAYER, dbgclient.FROM_PLAYER
OBJECT = [7, "obj", 3, 0x80, 12, 3, 1, 0, "Object"]
NULL_OBJECT = [8, "nothing", 3, 0, 0xFFFFFFFF]
CLIP = [7, "clip", 4, 0, 20, 9, 0, "MovieClip"]
NUMBER = [0xFFFFFFFE, "n", 0, 0x10, "1.5"]
BOOLEAN = [1, "b", 1, 0, 1]
UNDEFINED = [1, "u", 6, 0]
MOVIE = [0, 77, 1, 0, 0, 5000, 320, 1, 2, 3, 4, "file:///m.qvx", "", "é", [[1, 2], [3, 4]]]
EMPTY_SLOT = [1, 0]

SAMPLES = {
    T: {
        4: ["best"],
        11: [12, "x", "Number", "42"],
        12: [0, 6, "Number", "50"],
        13: [1],
        14: [0xFFFFFFFE],
        17: [3, 0x00050001],
        18: [1, 0x00070002],
        24: [1],
        25: [12, "name", 3],
        26: [2],
        27: ["break_on_fault"],
        28: ["verbose", "ON"],
        29: [12, "w", 2, 9],
        30: [12, "w"],
        32: [1],
        33: [0],
        34: [12, "name", 0],
        36: [0, 1, 2, 3],
        37: [0, 1, 2, b"\x01\x02\x03"],
        38: [0, 0],
        39: [1],
        40: [3, 0],
        48: [0, 1, "this", "f", "Function", [["Number", "1"], ["String", "a b"]]],
        49: [0x10000, "w", 2, 9],
        50: [0x10000, "w"],
        51: [1],
        52: [9, 1, "Number", "1", "Class", "Object"],
        54: [2],
    },
    F: {
        0: [0x107F, 0x90],
        1: [12, 13, "root_mc"],
        3: [12],
        4: [12],
        5: ["x"],
        10: [12, "s", 2, 0, "text"],
        11: [12, "gone"],
        12: ["movie", "file:///m.qvx"],
        13: [0xFFFFFFFE, "_global"],
        14: [1, 1, "Main", "trace(1)", 0],
        16: [0x00050001, 0xFFFFFFFF, "f"],
        19: [[[0x00050001], [0x00060001]]],
        20: [2, 0],
        21: [1],
        22: [[[1], [2], [3]]],
        24: ["http://x/"],
        26: [10, 4],
        27: [0x00050001, [[0x00050001, 0, "f"], [0x00010002, 1, "g"]]],
        28: [12, "n", 0, 0, 1.5],
        29: [1],
        30: [[OBJECT, NULL_OBJECT, CLIP, NUMBER, BOOLEAN, UNDEFINED]],
        31: [0, 0, [NUMBER, OBJECT]],
        32: ["trace", "3"],
        33: [1, 0, 0, 2, 9, 12, "w"],
        34: [b"QVX\x0a"],
        35: [b""],
        36: [0, "Error", 1, b"\x06"],
        40: [1, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF],
        41: [0, 0, 0, 0],
        42: [[MOVIE, EMPTY_SLOT]],
        43: [0, [[0, "cp", 2, 0, "a"], [1, "cp", 1, 0, 0]]],
        45: [1, [[1, 5, 7, "f"]]],
        54: [b"\x01\x02"],
        55: [1, 0, 0, 2, 9, 0x10000, "w"],
        56: [0],
        57: [9, b"\x00"],
        58: [2],
        59: [2],
        60: [[[1], [2]]],
        61: [1, 1],
        62: [2],
    },
}

# Messages whose fields depend on the location form, again in the wide one.
WIDE = {T: {17: [1, 5, 12]}, F: {16: [5, 12, 3, "f"], 19: [[[5, 12]]], 27: [5, 12, [[5, 12, 0, "f"]]]}}


def lines():
    for direction in (T, F):
        for mtype, layout in sorted(dbgclient.LAYOUTS[direction].items()):
            fields = SAMPLES[direction].get(mtype, [])
            if layout and not fields:
                raise SystemExit("no sample for %s %d" % (direction, mtype))
            yield direction, mtype, "narrow", fields
        for mtype, fields in sorted(WIDE[direction].items()):
            yield direction, mtype, "wide", fields


for direction, mtype, form, fields in lines():
    payload = dbgclient.encode(direction, mtype, fields, form == "wide")
    decoded, short = dbgclient.decode(direction, mtype, payload, form == "wide")
    if short or decoded != fields:
        raise SystemExit("dbgclient does not read back %s %d: %r" % (direction, mtype, decoded))
    print(direction, mtype, form, payload.hex() or "-", dbgclient.describe(fields))
