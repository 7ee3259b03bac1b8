#!/usr/bin/env python3
"""dbgclient's codec against bytes written out by hand from the protocol's
field lists (not made by any encoder).

  check_dbgclient.py DBGCLIENT_FOLDER"""

import sys
import unittest

sys.path.insert(0, sys.argv.pop(1))
import dbgclient  # noqa: E402

T, F = dbgclient.TO_PLAYER, dbgclient.FROM_PLAYER


def hexbytes(text):
    return bytes.fromhex(text.replace(" ", ""))


# (direction, type, wide, payload written by hand, fields)
FIXTURES = [
    # version: u32 content version, u8 4 (length 5)
    (F, 26, False, "0a000000 04", [10, 4]),
    # parameter: "movie", its URL
    (F, 12, False, "6d6f76696500 612e717678 00", ["movie", "a.qvx"]),
    # stopped: packed location (module 1, line 5), this id -1, "f"
    (F, 16, False, "01000500 ffffffff 6600", [0x00050001, 0xFFFFFFFF, "f"]),
    (F, 16, True, "01000000 05000000 ffffffff 6600", [1, 5, 0xFFFFFFFF, "f"]),
    # a double 1.5 in message 28: low word 0, high word 0x3ff80000
    (F, 28, False, "0c000000 6e00 0000 00000000 00000000 0000f83f", [12, "n", 0, 0, 1.5]),
    # member values: an object {id 7, kind 3, extra 1, 0, "Object"}, a null object (-1)
    (F, 30, False,
     "07000000 6f00 0300 00000000 07000000 03000000 0100 0000 4f626a65637400"
     "08000000 7a00 0300 00000000 ffffffff",
     [[[7, "o", 3, 0, 7, 3, 1, 0, "Object"], [8, "z", 3, 0, 0xFFFFFFFF]]]),
    # movie information: one record of an empty slot (identity 0 ends it)
    (F, 42, False, "0100 05000000 00000000", [[[5, 0]]]),
    # player list: one u32 per player
    (F, 60, False, "01000000 02000000", [[[1], [2]]]),
    # set an option
    (T, 28, False, "766572626f736500 4f4e00", ["verbose", "ON"]),
    # set a breakpoint: count, one wide location
    (T, 17, True, "01000000 02000000 0c000000", [1, 2, 12]),
    # set action bytes: u16, u16, u32, u32 length, the bytes
    (T, 37, False, "0100 0000 00000000 02000000 abcd", [1, 0, 0, b"\xab\xcd"]),
]


class Fixtures(unittest.TestCase):
    def test_encode_gives_the_hand_bytes_and_decode_the_fields(self):
        for direction, mtype, wide, payload, fields in FIXTURES:
            with self.subTest(direction=direction, type=mtype, wide=wide):
                self.assertEqual(dbgclient.encode(direction, mtype, fields, wide), hexbytes(payload))
                self.assertEqual(dbgclient.decode(direction, mtype, hexbytes(payload), wide), (fields, False))

    def test_a_short_payload_keeps_the_fields_before_it(self):
        # message 25 without its flags word; a text without its zero byte
        self.assertEqual(dbgclient.decode(T, 25, hexbytes("0c000000 6100")), ([12, "a"], True))
        self.assertEqual(dbgclient.decode(F, 5, b"abc"), ([], True))

    def test_frames_cut_in_any_way(self):
        one = dbgclient.frame(5, b"x\0")
        self.assertEqual(one, hexbytes("02000000 05000000 7800"))
        three = one + dbgclient.frame(2, b"") + dbgclient.frame(29, b"\x01\0\0\0")
        self.assertEqual(dbgclient.Splitter().feed(three), [(5, b"x\0"), (2, b""), (29, b"\x01\0\0\0")])
        splitter = dbgclient.Splitter()
        pieces = [one[0:1], one[1:4], one[4:7], one[7:9], one[9:]]
        got = [splitter.feed(p) for p in pieces]
        self.assertEqual(got, [[], [], [], [], [(5, b"x\0")]])


if __name__ == "__main__":
    unittest.main()
