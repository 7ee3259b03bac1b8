#!/usr/bin/env python3
"""Group names of group specifier texts, one text a line in the file named
by the first argument: for each, a line with the 64 lowercase hex digits of
the group's address, or "invalid".

Written from the specifier format alone: "G:" and hex digits whose bytes
are options (a 7-bit-group length, a 7-bit-group code, the value); the
first zero-length option ends the identity; the identity is the text up to
that point; a version option (code 127) of 2 before it takes the digest of
the digest."""
import hashlib
import sys


def vlu(data, at, end):
    value = 0
    while at < end:
        b = data[at]
        at += 1
        value = (value << 7) | (b & 0x7F)
        if not b & 0x80:
            return value, at
    return None, at


def name(text):
    if not text.startswith("G:"):
        return None
    try:
        data = bytes.fromhex(text[2:]) if len(text) % 2 == 0 else None
    except ValueError:
        return None
    if data is None or any(c in " \t" for c in text):
        return None
    at, version, identity = 0, 1, None
    while at < len(data):
        start = at
        length, at = vlu(data, at, len(data))
        if length is None or length > len(data) - at:
            return None
        if length == 0:
            if identity is None:
                identity = 2 + 2 * start
            continue
        end = at + length
        code, at = vlu(data, at, end)
        if code is None:
            return None
        value = data[at:end]
        before = identity is None
        if code in (5, 7) and before and len(value) < 32:
            return None
        if code == 10 and (len(value) not in (6, 10, 18, 34) or int.from_bytes(value[len(value) in (6, 10) and 4 or 16:][:2], "big") < 1024):
            return None
        if code == 127 and before:
            v, _ = vlu(value, 0, len(value))
            if v is None or v > 2:
                return None
            version = v
        at = end
    if identity is None:
        identity = len(text)
    digest = hashlib.sha256(text[:identity].encode()).digest()
    if version == 2:
        digest = hashlib.sha256(digest).digest()
    return digest.hex()


for line in open(sys.argv[1]).read().splitlines():
    print(name(line) or "invalid")
