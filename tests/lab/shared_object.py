"""A local shared object file as the player stores it, for the lab runs
that seed a sandbox or read back what a lab saved: the "TCSO" header, the
object's name, then AMF3 name/value pairs, each followed by a 0 byte.

write() takes str, bool, int, float and lists of those; read() returns a
dict and raises ValueError for anything it cannot take (an object, a
date, a value with a reference other than a string's, a cut-off file).
"""

import struct


def _u29(n):
    if n < 0x80:
        return bytes([n])
    if n < 0x4000:
        return bytes([(n >> 7) | 0x80, n & 0x7F])
    if n < 0x200000:
        return bytes([(n >> 14) | 0x80, ((n >> 7) & 0x7F) | 0x80, n & 0x7F])
    return bytes([(n >> 22) | 0x80, ((n >> 15) & 0x7F) | 0x80, ((n >> 8) & 0x7F) | 0x80, n & 0xFF])


def _text(s):
    raw = s.encode("utf-8")
    return _u29(len(raw) << 1 | 1) + raw


def _value(v):
    if v is None:
        return b"\x01"
    if isinstance(v, bool):
        return b"\x03" if v else b"\x02"
    if isinstance(v, int) and 0 <= v < (1 << 28):
        return b"\x04" + _u29(v)
    if isinstance(v, (int, float)):
        return b"\x05" + struct.pack(">d", float(v))
    if isinstance(v, str):
        return b"\x06" + _text(v)
    if isinstance(v, list):
        return b"\x09" + _u29(len(v) << 1 | 1) + b"\x01" + b"".join(_value(x) for x in v)
    raise ValueError("cannot store %r" % (v,))


def write(path, name, entries):
    body = b"TCSO\x00\x04\x00\x00\x00\x00" + struct.pack(">H", len(name)) + name.encode() + b"\x00\x00\x00\x03"
    for key, value in entries.items():
        body += _text(key) + _value(value) + b"\x00"
    with open(path, "wb") as f:
        f.write(b"\x00\xbf" + struct.pack(">I", len(body)) + body)


class _Reader:
    def __init__(self, data, at):
        self.data, self.at, self.strings = data, at, []

    def byte(self):
        if self.at >= len(self.data):
            raise ValueError("the file ends early")
        self.at += 1
        return self.data[self.at - 1]

    def u29(self):
        n = 0
        for i in range(4):
            b = self.byte()
            if i == 3:
                return n << 8 | b
            n = n << 7 | (b & 0x7F)
            if not b & 0x80:
                return n
        return n

    def take(self, count):
        if self.at + count > len(self.data):
            raise ValueError("the file ends early")
        self.at += count
        return self.data[self.at - count:self.at]

    def text(self):
        ref = self.u29()
        if not ref & 1:
            if ref >> 1 >= len(self.strings):
                raise ValueError("a string reference out of range")
            return self.strings[ref >> 1]
        s = self.take(ref >> 1).decode("utf-8")
        if s:
            self.strings.append(s)
        return s

    def value(self):
        kind = self.byte()
        if kind in (0, 1):
            return None
        if kind in (2, 3):
            return kind == 3
        if kind == 4:
            n = self.u29()
            return n - (1 << 29) if n & (1 << 28) else n
        if kind == 5:
            return struct.unpack(">d", self.take(8))[0]
        if kind == 6:
            return self.text()
        if kind == 9:
            ref = self.u29()
            if not ref & 1:
                raise ValueError("an array reference")
            if self.text() != "":
                raise ValueError("an array with named members")
            return [self.value() for _ in range(ref >> 1)]
        raise ValueError("a value of AMF3 type %d" % kind)


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 16 or data[:2] != b"\x00\xbf" or data[6:10] != b"TCSO":
        raise ValueError("not a shared object file")
    if struct.unpack(">I", data[2:6])[0] != len(data) - 6:
        raise ValueError("the header's length is not the file's")
    r = _Reader(data, 16)
    r.take(struct.unpack(">H", r.take(2))[0])
    if r.take(4) != b"\x00\x00\x00\x03":
        raise ValueError("not AMF3")
    out = {}
    while r.at < len(data):
        key = r.text()
        out[key] = r.value()
        r.byte()
    return out
