#!/usr/bin/env python3
"""Reads group specifier texts back and checks them against the settings
that made them.

Input: one JSON object per line with the specifier ("spec") and its
settings. Output: one line per input line, "ok" or what differs.

The decoder follows the format alone: "G:", then hexadecimal option bytes;
each option is a length (VLU: big-endian 7-bit groups, 0x80 on every byte
but the last), then an id (VLU) and the value. A zero-length option ends the
header; extras and authorizations follow it. The expected options are made
here from the settings, with hashlib for the digests and socket for the
addresses.
"""

import hashlib
import json
import socket
import struct
import sys

FLAG_IDS = {
    "routingEnabled": 0x00,
    "multicastEnabled": 0x01,
    "objectReplicationEnabled": 0x02,
    "postingEnabled": 0x03,
    "serverChannelEnabled": 0x0C,
    "peerToPeerDisabled": 0x0D,
    "ipMulticastMemberUpdatesEnabled": 0x1B,
}
END = "end"


def read_vlu(data, at):
    value = 0
    while True:
        if at >= len(data):
            raise ValueError("VLU runs past the end")
        byte = data[at]
        at += 1
        value = (value << 7) | (byte & 0x7F)
        if not byte & 0x80:
            return value, at


def vlu(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def decode(text):
    if not text.startswith("G:"):
        raise ValueError("no G: prefix")
    digits = text[2:]
    if digits != digits.lower():
        raise ValueError("upper-case digits")
    data = bytes.fromhex(digits)
    options = []
    at = 0
    while at < len(data):
        length, at = read_vlu(data, at)
        if length == 0:
            options.append((END, b""))
            continue
        body = data[at:at + length]
        if len(body) != length:
            raise ValueError("option runs past the end")
        at += length
        ident, inner = read_vlu(body, 0)
        options.append((ident, body[inner:]))
    return options


def digest(password, salt):
    secret = password.encode("utf-8")
    if salt:
        return salt.encode("utf-8") + hashlib.sha256(salt.encode("utf-8") + secret).digest()
    return hashlib.sha256(secret).digest()


def address(entry):
    group, port, source = entry
    family = socket.AF_INET6 if ":" in group else socket.AF_INET
    value = socket.inet_pton(family, group) + struct.pack(">H", port)
    if source:
        value += socket.inet_pton(family, source)
    return value


def expected(case):
    header = []
    if case["version"] >= 2:
        header.append((0x7F, vlu(case["version"])))
    flags = set(case.get("flags", []))
    for name in ("routingEnabled", "multicastEnabled", "objectReplicationEnabled", "postingEnabled"):
        if name in flags:
            header.append((FLAG_IDS[name], b""))
    publish, posting = case.get("publish"), case.get("posting")
    if publish:
        header.append((0x05, digest(*publish)))
    if posting:
        header.append((0x07, digest(*posting)))
    for name in ("serverChannelEnabled", "peerToPeerDisabled"):
        if name in flags:
            header.append((FLAG_IDS[name], b""))
    header.append((0x0E, case["name"].encode("utf-8")))
    if case.get("unique"):
        header.append((0x0E, None))  # 32 random bytes
    if "ipMulticastMemberUpdatesEnabled" in flags:
        header.append((0x1B, b""))
    header.append((END, b""))
    header += [(0x0A, address(entry)) for entry in case.get("multicast", [])]
    header += [(0x0B, bytes.fromhex(peer)) for peer in case.get("peers", [])]
    if publish:
        header.append((0x15, publish[0].encode("utf-8")))
    if posting:
        header.append((0x17, posting[0].encode("utf-8")))
    return header


def compare(case):
    try:
        got = decode(case["spec"])
    except ValueError as error:
        return "unreadable: %s" % error
    want = expected(case)
    if len(got) != len(want):
        return "options %s, expected %s" % ([o[0] for o in got], [o[0] for o in want])
    for (gid, gvalue), (wid, wvalue) in zip(got, want):
        if gid != wid:
            return "option %s where %s was expected" % (gid, wid)
        if wvalue is None:
            if len(gvalue) != 32:
                return "random option of %d bytes" % len(gvalue)
        elif gvalue != wvalue:
            return "option %s holds %s, expected %s" % (gid, gvalue.hex(), wvalue.hex())
    return "ok"


def main():
    with open(sys.argv[1], encoding="utf-8") as lines:
        for line in lines:
            if line.strip():
                print(compare(json.loads(line)))


if __name__ == "__main__":
    main()
