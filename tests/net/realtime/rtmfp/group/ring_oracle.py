#!/usr/bin/env python3
"""The ring of a group's members, from the published rule: a member's
address is SHA-256 of its peer identity read as a 256-bit big-endian
number. Input (a file): lines 'M <identity hex>' and 'T <address hex>'.
Output: for each member 'N <index> <3 successors> <3 predecessors>'
(member indexes, nearest first), for each target 'T <nearest member>'."""
import hashlib
import sys

RING = 1 << 256


def main():
    members, targets = [], []
    with open(sys.argv[1]) as f:
        for line in f:
            kind, value = line.split()
            if kind == 'M':
                members.append(int.from_bytes(hashlib.sha256(bytes.fromhex(value)).digest(), 'big'))
            else:
                targets.append(int(value, 16))
    for i, own in enumerate(members):
        others = [j for j in range(len(members)) if j != i]
        up = sorted(others, key=lambda j: (members[j] - own) % RING)
        down = sorted(others, key=lambda j: (own - members[j]) % RING)
        print('N', i, *up[:3], *down[:3])
    for t in targets:
        def distance(j):
            d = (members[j] - t) % RING
            return min(d, RING - d)
        print('T', min(range(len(members)), key=distance))


main()
