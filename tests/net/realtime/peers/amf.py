#!/usr/bin/env python3
"""AMF0 and AMF3, written from the published formats, as a peer's codec.

Values in Python:
  UNDEFINED, None (null), bool, float (AMF0 numbers), int (AMF3 integers),
  str, list (a strict array, AMF0 10), EcmaArray (AMF0 8: its announced
  length and its members), TypedObject (an object with a class name, "" for
  an anonymous one; AMF0 3 and 16, AMF3 10), AmfDate (time in ms and, for
  AMF0, the zone field), XmlDocument (AMF0 15, AMF3 7), Xml (AMF3 11),
  AmfArray (AMF3 9: dense list and named members), ByteArray (AMF3 12).

References come back as the same Python object, so identity shows them.

Command line (the tests run it):
  amf.py describe FILE      one line per value of the AMF0 stream in FILE
                            (0x11 switches the next value to AMF3)
  amf.py write SPEC FILE    writes the values the JSON list SPEC describes
"""

import json
import math
import struct
import sys


class _Undefined:
    def __repr__(self):
        return "undefined"


UNDEFINED = _Undefined()


class TypedObject:
    def __init__(self, name="", members=None, dynamic=True, sealed=None):
        self.name = name
        self.members = members if members is not None else {}
        self.dynamic = dynamic
        self.sealed = sealed or []


class EcmaArray:
    def __init__(self, length=0, members=None):
        self.length = length
        self.members = members if members is not None else {}


class AmfArray:
    def __init__(self, dense=None, named=None):
        self.dense = dense if dense is not None else []
        self.named = named if named is not None else {}


class AmfDate:
    def __init__(self, ms, zone=0):
        self.ms = ms
        self.zone = zone


class XmlDocument:
    def __init__(self, text):
        self.text = text


class Xml:
    def __init__(self, text):
        self.text = text


class ByteArray:
    def __init__(self, data):
        self.data = bytes(data)


class AmfError(Exception):
    pass


class Reader:
    """Both decoders over one byte string; AMF3 tables last one AMF0 value."""

    def __init__(self, data):
        self.data = data
        self.pos = 0
        self.objects0 = []
        self.markers = []   # the AMF0 marker of each value read, in order

    def take(self, n):
        if self.pos + n > len(self.data):
            raise AmfError("cut short at %d" % self.pos)
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def u8(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack(">H", self.take(2))[0]

    def u32(self):
        return struct.unpack(">I", self.take(4))[0]

    def double(self):
        return struct.unpack(">d", self.take(8))[0]

    def utf(self, n):
        return self.take(n).decode("utf-8")

    def at_end(self):
        return self.pos >= len(self.data)

    # ---- AMF0 ----
    def read0(self):
        marker = self.u8()
        self.markers.append(marker)
        if marker == 0x00:
            return self.double()
        if marker == 0x01:
            return self.u8() != 0
        if marker == 0x02:
            return self.utf(self.u16())
        if marker == 0x0C:
            return self.utf(self.u32())
        if marker == 0x05:
            return None
        if marker == 0x06:
            return UNDEFINED
        if marker == 0x07:
            index = self.u16()
            if index >= len(self.objects0):
                raise AmfError("reference %d of %d" % (index, len(self.objects0)))
            return self.objects0[index]
        if marker in (0x03, 0x10):
            name = self.utf(self.u16()) if marker == 0x10 else ""
            value = TypedObject(name)
            self.objects0.append(value)
            self.members0(value.members)
            return value
        if marker == 0x08:
            value = EcmaArray(self.u32())
            self.objects0.append(value)
            self.members0(value.members)
            return value
        if marker == 0x0A:
            value = []
            self.objects0.append(value)
            for _ in range(self.u32()):
                value.append(self.read0())
            return value
        if marker == 0x0B:
            ms = self.double()
            zone = struct.unpack(">h", self.take(2))[0]
            value = AmfDate(ms, zone)
            self.objects0.append(value)
            return value
        if marker == 0x0F:
            value = XmlDocument(self.utf(self.u32()))
            self.objects0.append(value)
            return value
        if marker == 0x0D:
            return UNDEFINED
        if marker == 0x11:
            return Amf3Reader(self).read()
        raise AmfError("AMF0 marker %d" % marker)

    def members0(self, members):
        while True:
            name = self.utf(self.u16())
            if self.data[self.pos:self.pos + 1] == b"\x09":
                self.pos += 1
                if name != "":
                    raise AmfError("object end after a name")
                return
            members[name] = self.read0()


class Amf3Reader:
    def __init__(self, reader):
        self.r = reader
        self.strings = []
        self.objects = []
        self.traits = []

    def u29(self):
        value = 0
        for _ in range(3):
            b = self.r.u8()
            if not b & 0x80:
                return (value << 7) | b
            value = (value << 7) | (b & 0x7F)
        return (value << 8) | self.r.u8()

    def string(self):
        u = self.u29()
        if not u & 1:
            return self.strings[u >> 1]
        text = self.r.utf(u >> 1)
        if text:
            self.strings.append(text)
        return text

    def ref(self, u):
        if not u & 1:
            if (u >> 1) >= len(self.objects):
                raise AmfError("AMF3 reference %d" % (u >> 1))
            return self.objects[u >> 1], True
        return None, False

    def read(self):
        marker = self.r.u8()
        if marker == 0:
            return UNDEFINED
        if marker == 1:
            return None
        if marker in (2, 3):
            return marker == 3
        if marker == 4:
            u = self.u29()
            return u - (1 << 29) if u & (1 << 28) else u
        if marker == 5:
            return self.r.double()
        if marker == 6:
            return self.string()
        if marker in (7, 11):
            u = self.u29()
            found, hit = self.ref(u)
            if hit:
                return found
            text = self.r.utf(u >> 1)
            value = XmlDocument(text) if marker == 7 else Xml(text)
            self.objects.append(value)
            return value
        if marker == 8:
            u = self.u29()
            found, hit = self.ref(u)
            if hit:
                return found
            value = AmfDate(self.r.double())
            self.objects.append(value)
            return value
        if marker == 9:
            u = self.u29()
            found, hit = self.ref(u)
            if hit:
                return found
            value = AmfArray()
            self.objects.append(value)
            while True:
                name = self.string()
                if name == "":
                    break
                value.named[name] = self.read()
            for _ in range(u >> 1):
                value.dense.append(self.read())
            return value
        if marker == 10:
            u = self.u29()
            found, hit = self.ref(u)
            if hit:
                return found
            if (u & 3) == 1:
                traits = self.traits[u >> 2]
            else:
                if u & 4:
                    raise AmfError("externalizable %r" % self.string())
                traits = (self.string(), bool(u & 8), [None] * (u >> 4))
                for i in range(len(traits[2])):
                    traits[2][i] = self.string()
                self.traits.append(traits)
            value = TypedObject(traits[0], dynamic=traits[1], sealed=list(traits[2]))
            self.objects.append(value)
            for name in traits[2]:
                value.members[name] = self.read()
            if traits[1]:
                while True:
                    name = self.string()
                    if name == "":
                        break
                    value.members[name] = self.read()
            return value
        if marker == 12:
            u = self.u29()
            found, hit = self.ref(u)
            if hit:
                return found
            value = ByteArray(self.r.take(u >> 1))
            self.objects.append(value)
            return value
        raise AmfError("AMF3 marker %d" % marker)


class Writer:
    """AMF0 with 0x11 and AMF3 for AmfValue3 items; tables per message."""

    def __init__(self):
        self.out = bytearray()
        self.objects0 = {}

    def u8(self, v):
        self.out += bytes([v])

    def u16(self, v):
        self.out += struct.pack(">H", v)

    def u32(self, v):
        self.out += struct.pack(">I", v)

    def double(self, v):
        self.out += struct.pack(">d", v)

    def text16(self, s):
        b = s.encode("utf-8")
        self.u16(len(b))
        self.out += b

    def text32(self, s):
        b = s.encode("utf-8")
        self.u32(len(b))
        self.out += b

    def referenced(self, value):
        if id(value) in self.objects0:
            self.u8(0x07)
            self.u16(self.objects0[id(value)][0])
            return True
        self.objects0[id(value)] = (len(self.objects0), value)
        return False

    def write0(self, value):
        if value is UNDEFINED:
            self.u8(0x06)
        elif value is None:
            self.u8(0x05)
        elif isinstance(value, bool):
            self.u8(0x01)
            self.u8(1 if value else 0)
        elif isinstance(value, (int, float)):
            self.u8(0x00)
            self.double(float(value))
        elif isinstance(value, str):
            if len(value.encode("utf-8")) < 65536:
                self.u8(0x02)
                self.text16(value)
            else:
                self.u8(0x0C)
                self.text32(value)
        elif self.referenced(value):
            pass
        elif isinstance(value, list):
            self.u8(0x0A)
            self.u32(len(value))
            for element in value:
                self.write0(element)
        elif isinstance(value, EcmaArray):
            self.u8(0x08)
            self.u32(value.length)
            self.members0(value.members)
        elif isinstance(value, TypedObject):
            if value.name:
                self.u8(0x10)
                self.text16(value.name)
            else:
                self.u8(0x03)
            self.members0(value.members)
        elif isinstance(value, AmfDate):
            self.u8(0x0B)
            self.double(value.ms)
            self.out += struct.pack(">h", value.zone)
        elif isinstance(value, XmlDocument):
            self.u8(0x0F)
            self.text32(value.text)
        else:
            raise AmfError("cannot write %r" % (value,))

    def members0(self, members):
        for name, member in members.items():
            self.text16(name)
            self.write0(member)
        self.u16(0)
        self.u8(0x09)

    def write3(self, value):
        """0x11 and one AMF3 value (tables for this value alone)."""
        self.u8(0x11)
        Amf3Writer(self).write(value)


class Amf3Writer:
    def __init__(self, writer):
        self.w = writer
        self.strings = {}
        self.objects = {}
        self.traits = {}

    def u29(self, v):
        if v < 0x80:
            self.w.out += bytes([v])
        elif v < 0x4000:
            self.w.out += bytes([(v >> 7) | 0x80, v & 0x7F])
        elif v < 0x200000:
            self.w.out += bytes([(v >> 14) | 0x80, ((v >> 7) & 0x7F) | 0x80, v & 0x7F])
        else:
            self.w.out += bytes([(v >> 22) | 0x80, ((v >> 15) & 0x7F) | 0x80, ((v >> 8) & 0x7F) | 0x80, v & 0xFF])

    def string(self, s):
        if s == "":
            self.u29(1)
            return
        if s in self.strings:
            self.u29(self.strings[s] << 1)
            return
        self.strings[s] = len(self.strings)
        b = s.encode("utf-8")
        self.u29(len(b) << 1 | 1)
        self.w.out += b

    def referenced(self, value):
        if id(value) in self.objects:
            self.u29(self.objects[id(value)][0] << 1)
            return True
        self.objects[id(value)] = (len(self.objects), value)
        return False

    def write(self, value):
        w = self.w
        if value is UNDEFINED:
            w.u8(0)
        elif value is None:
            w.u8(1)
        elif isinstance(value, bool):
            w.u8(3 if value else 2)
        elif isinstance(value, int) and -(1 << 28) <= value < (1 << 28):
            w.u8(4)
            self.u29(value & 0x1FFFFFFF)
        elif isinstance(value, (int, float)):
            w.u8(5)
            w.double(float(value))
        elif isinstance(value, str):
            w.u8(6)
            self.string(value)
        elif isinstance(value, (XmlDocument, Xml)):
            w.u8(7 if isinstance(value, XmlDocument) else 11)
            if not self.referenced(value):
                b = value.text.encode("utf-8")
                self.u29(len(b) << 1 | 1)
                w.out += b
        elif isinstance(value, AmfDate):
            w.u8(8)
            if not self.referenced(value):
                self.u29(1)
                w.double(value.ms)
        elif isinstance(value, (list, AmfArray)):
            array = value if isinstance(value, AmfArray) else AmfArray(value)
            w.u8(9)
            if not self.referenced(value):
                self.u29(len(array.dense) << 1 | 1)
                for name, member in array.named.items():
                    self.string(name)
                    self.write(member)
                self.string("")
                for element in array.dense:
                    self.write(element)
        elif isinstance(value, TypedObject):
            w.u8(10)
            if not self.referenced(value):
                key = (value.name, value.dynamic, tuple(value.sealed))
                if key in self.traits:
                    self.u29(self.traits[key] << 2 | 1)
                else:
                    self.traits[key] = len(self.traits)
                    self.u29(len(value.sealed) << 4 | (8 if value.dynamic else 0) | 3)
                    self.string(value.name)
                    for name in value.sealed:
                        self.string(name)
                for name in value.sealed:
                    self.write(value.members.get(name))
                if value.dynamic:
                    for name, member in value.members.items():
                        if name not in value.sealed:
                            self.string(name)
                            self.write(member)
                    self.string("")
        elif isinstance(value, ByteArray):
            w.u8(12)
            if not self.referenced(value):
                self.u29(len(value.data) << 1 | 1)
                w.out += value.data
        else:
            raise AmfError("cannot write %r in AMF3" % (value,))


def describe(value, seen=None):
    """A one-line text of a value; an object met again is "ref" and its number."""
    if seen is None:
        seen = {}
    if value is UNDEFINED:
        return "undefined"
    if value is None:
        return "null"
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, float):
        if math.isnan(value):
            return "NaN"
        return "%d" % value if value == int(value) and abs(value) < 1e15 else repr(value)
    if isinstance(value, int):
        return "%d" % value
    if isinstance(value, str):
        if len(value) > 40:
            return "string(%d)" % len(value.encode("utf-8"))
        return json.dumps(value)
    if id(value) in seen:
        return "ref%d" % seen[id(value)]
    seen[id(value)] = len(seen)

    def members(m):
        return ",".join("%s=%s" % (k, describe(v, seen)) for k, v in m.items())

    if isinstance(value, list):
        return "[" + ",".join(describe(v, seen) for v in value) + "]"
    if isinstance(value, EcmaArray):
        return "ecma(%d){%s}" % (value.length, members(value.members))
    if isinstance(value, AmfArray):
        return "array[%s]{%s}" % (",".join(describe(v, seen) for v in value.dense), members(value.named))
    if isinstance(value, TypedObject):
        return "%s{%s}" % (value.name, members(value.members))
    if isinstance(value, AmfDate):
        return "date(%s,%d)" % (describe(value.ms), value.zone)
    if isinstance(value, XmlDocument):
        return "xmldoc(%s)" % json.dumps(value.text)
    if isinstance(value, Xml):
        return "xml(%s)" % json.dumps(value.text)
    if isinstance(value, ByteArray):
        return "bytes(%s)" % value.data.hex()
    return "?"


def from_spec(spec, made):
    """A value from its JSON form: scalars as they are; {"t": kind, ...}."""
    if not isinstance(spec, dict):
        return spec
    kind = spec["t"]
    if kind == "undefined":
        return UNDEFINED
    if kind == "number":
        return float(spec["v"])
    if kind == "text":
        return spec.get("c", "x") * spec["n"]
    if kind == "same":
        return made[spec["id"]]
    if kind == "object":
        value = TypedObject(spec.get("class", ""), {k: from_spec(v, made) for k, v in spec["m"].items()})
    elif kind == "ecma":
        value = EcmaArray(spec["length"], {k: from_spec(v, made) for k, v in spec["m"].items()})
    elif kind == "strict":
        value = [from_spec(v, made) for v in spec["v"]]
    elif kind == "date":
        value = AmfDate(float(spec["ms"]), spec.get("zone", 0))
    elif kind == "xmldoc":
        value = XmlDocument(spec["v"])
    elif kind == "array3":
        value = AmfArray([from_spec(v, made) for v in spec["v"]], {k: from_spec(v, made) for k, v in spec.get("m", {}).items()})
    elif kind == "bytes":
        value = ByteArray(bytes.fromhex(spec["v"]))
    else:
        raise AmfError("spec kind %r" % kind)
    if "id" in spec:
        made[spec["id"]] = value
    return value


def main(argv):
    if len(argv) == 3 and argv[1] == "describe":
        with open(argv[2], "rb") as f:
            reader = Reader(f.read())
        while not reader.at_end():
            first = len(reader.markers)
            value = reader.read0()
            print("%d %s" % (reader.markers[first], describe(value)))
        return 0
    if len(argv) == 4 and argv[1] == "write":
        writer = Writer()
        made = {}
        for item in json.loads(argv[2]):
            if isinstance(item, dict) and item.get("amf3"):
                writer.write3(from_spec(item["amf3"], made))
            else:
                writer.write0(from_spec(item, made))
        with open(argv[3], "wb") as f:
            f.write(writer.out)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
