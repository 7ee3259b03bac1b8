"""Writes the seeds of net_realtime_rtmfp_engine_datagram_action_fuzzer:
option lists of group datagrams (each option a VLU length, a VLU type and
the value) that offer streams named "live" (option 33, a stream's
description), name one (1) and carry its fragments (13: flags, VLU index,
a VLU count of the fragments that follow when 0x10 is set, the bytes).

  make_action_seeds.py [FOLDER]   (default: seeds/datagram_action here)"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "..", "tests", "net", "realtime", "peers"))
from rtmfp_keying import option  # noqa: E402
from rtmfp_packets import vlu  # noqa: E402

FIRST, MORE, END = 0x20, 0x10, 0x01


def description(swarm_id, name=b"live", window=1000):
    return (bytes([0x21]) + option(1, swarm_id) + option(3, vlu(window)) + option(4, vlu(60000)) + option(7, vlu(500)) +
            option(8, name) + vlu(0))


def fragment(index, data=b"", flags=FIRST, following=None):
    if following is not None:
        flags |= MORE
    return bytes([flags]) + vlu(index) + (vlu(following) if following is not None else b"") + data


def offer_and(swarm_id, *fragments, name=b"live"):
    return option(33, description(swarm_id, name)) + option(1, swarm_id) + b"".join(option(13, f) for f in fragments)


A, B = bytes([0xA0] * 32), bytes([0xB0] * 32)
SEEDS = {
    "in-order": offer_and(A, fragment(1, b"m1"), fragment(2, b"m2")),
    "a-gap": offer_and(A, fragment(1, b"m1"), fragment(2, b"m2"), fragment(4, b"m4"), fragment(5, b"m5")),
    "a-message-cut": offer_and(A, fragment(1, b"m1"), fragment(6, b"a", FIRST, 2), fragment(8, b"c", 0), fragment(9, b"m9")),
    "the-end": offer_and(A, fragment(1, b"m1"), fragment(2, b"", FIRST | END), fragment(3, b"m3")),
    "a-far-jump": offer_and(A, fragment(1, b"m1"), fragment(1 << 40, b"far")),
    "seventeen-offers": b"".join(option(33, description(bytes([i] * 32), b"s%d" % i)) for i in range(17)),
    "no-stream-id": option(13, fragment(1, b"m1")) + option(1, B) + option(13, fragment(2, b"m2")),
    "two-streams-of-the-name": offer_and(A, fragment(1, b"a1")) + offer_and(B, fragment(1, b"b1"), fragment(3, b"b3")),
    "a-cut-option": offer_and(A, fragment(1, b"m1")) + b"\x7f",
}

folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "seeds", "datagram_action")
os.makedirs(folder, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
