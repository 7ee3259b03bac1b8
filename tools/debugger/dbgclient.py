#!/usr/bin/env python3
"""A debugger's end of a player's debugger connection, for tests and by hand.

Frames are {u32 payload length, u32 type, payload}, little-endian; texts are
UTF-8 ending in a zero byte; a double is two u32 words, low word first; a
location is one u32 (module id in the low 16 bits, line in the high 16), or
two u32 (module id, line) in the wide form.

  dbgclient.py (--listen PORT [--port-file FILE] | --connect HOST:PORT)
               [--send "TYPE FIELD..."]... [--after TYPE "TYPE FIELD..."]...
               [--until TYPE[=TEXT]] [--seconds S]

--listen waits for the player to connect (PORT 0 takes a free port, written
to --port-file); --connect connects to a listening player, retrying until
--seconds have passed. Once the first message has arrived each --send is
sent in order: a type and its fields, numbers in decimal, texts as s:TEXT.
Each --after is sent once, when the first message of its TYPE has arrived;
{N} in its SEND stands for field N of that message (a number in decimal).
Every message received is printed as one JSON line {"type", "fields"}. A
frame-synchronisation request (25) is acknowledged (23). The run ends when
a message of type TYPE (with TEXT as its first field) has arrived, when the
player closes the connection, or after --seconds (exit status 1).
"""

import argparse
import os
import json
import socket
import struct
import sys
import time

TO_PLAYER = "to-player"
FROM_PLAYER = "from-player"

# Layouts: a list of field codes. ("n32", [...]) / ("n16", [...]) is a
# counted group, ("end", [...]) records to the end of the payload. "var" is
# a variable record's value by its type code, "rval" message 28's value;
# "u32z" is a u32 that ends its record when it is 0; "cbytes" is u32 n then
# n bytes; "bytes" is the rest of the payload.
VARIABLE = ["u32", "str", "u16", "u32", "var"]
MOVIE_INFO = ["u32", "u32z", "u8", "u8", "u16", "u32", "u32", "u32", "u32", "u32",
              "u32", "str", "str", "str", ("n32", ["u32", "u32"])]

LAYOUTS = {
    TO_PLAYER: {
        **{t: [] for t in (0, 1, 2, 3, 5, 6, 7, 8, 9, 15, 16, 19, 20, 21, 22, 23, 31, 35, 53)},
        4: ["str"],
        11: ["u32", "str", "str", "str"],
        12: ["u32", "u16", "str", "str"],
        13: ["u8"],
        14: ["u32"],
        17: ["u32", "loc"],
        18: ["u32", "loc"],
        24: ["u32"],
        25: ["u32", "str", "u32"],
        26: ["u32"],
        27: ["str"],
        28: ["str", "str"],
        29: ["u16", "str", "u16", "u16"],
        30: ["u16", "str"],
        32: ["u16"],
        33: ["u16"],
        34: ["u32", "str", "u32"],
        36: ["u16", "u16", "u32", "u32"],
        37: ["u16", "u16", "u32", "cbytes"],
        38: ["u16", "u16"],
        39: ["u16"],
        40: ["u32", "u32"],
        48: ["u32", "u32", "str", "str", "str", ("n32", ["str", "str"])],
        49: ["u32", "str", "u16", "u16"],
        50: ["u32", "str"],
        51: ["u8"],
        52: ["u32", "u8", "str", "str", "str", "str"],
        54: ["u32"],
    },
    FROM_PLAYER: {
        **{t: [] for t in (2, 7, 9, 15, 17, 23, 25)},
        0: ["u32", "u32"],
        1: ["u32", "u16", "str"],
        3: ["u32"],
        4: ["u32"],
        5: ["str"],
        10: ["u32", "str", "u16", "u32", "str"],
        11: ["u32", "str"],
        12: ["str", "str"],
        13: ["u32", "str"],
        14: ["u32", "u32", "str", "str", "u32"],
        16: ["loc", "u32", "str"],
        19: [("n32", ["loc"])],
        20: ["u32", "u32"],
        21: ["u32"],
        22: [("n32", ["u32"])],
        24: ["str"],
        26: ["u32", "u8"],
        27: ["loc", ("n32", ["loc", "u32", "str"])],
        28: ["u32", "str", "u16", "u32", "rval"],
        29: ["u32"],
        30: [("end", VARIABLE)],
        31: ["u32", "u32", ("end", VARIABLE)],
        32: ["str", "str"],
        33: ["u16", "u16", "u16", "u16", "u16", "u16", "str"],
        34: ["bytes"],
        35: ["bytes"],
        36: ["u32", "str", "u8", "bytes"],
        40: ["u16", "u16", "i32", "i32", "i32"],
        41: ["u16", "u16", "u32", "u32"],
        42: [("n16", MOVIE_INFO)],
        43: ["u16", ("n32", VARIABLE)],
        45: ["u32", ("n32", ["u32", "u32", "u32", "str"])],
        54: ["bytes"],
        55: ["u16", "u16", "u16", "u16", "u16", "u32", "str"],
        56: ["u8"],
        57: ["u32", "bytes"],
        58: ["u32"],
        59: ["u32"],
        60: [("end", ["u32"])],
        61: ["u32", "u8"],
        62: ["u32"],
    },
}

WIDTHS = {"u8": "<B", "u16": "<H", "u32": "<I", "u32z": "<I", "i32": "<I"}
NO_OBJECT = 0xFFFFFFFF


def value_codes(code, kind, first):
    """The field codes of a value body of type 'code'."""
    if kind == "rval":
        return {0: ["f64"], 1: ["u8"], 2: ["str"], 3: ["u32"], 4: ["u32"]}.get(code, [])
    if code in (0, 2):
        return ["str"]
    if code == 1:
        return ["u8"]
    if code in (3, 4):
        if first == NO_OBJECT:
            return ["i32"]
        return ["i32", "u32", "u16", "u16", "str"] if code == 3 else ["i32", "u32", "u32", "str"]
    return []


class Short(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise Short()
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def field(self, code):
        if code in WIDTHS:
            fmt = WIDTHS[code]
            return struct.unpack(fmt, self.take(struct.calcsize(fmt)))[0]
        if code == "f64":
            low, high = struct.unpack("<II", self.take(8))
            return struct.unpack("<d", struct.pack("<Q", high << 32 | low))[0]
        if code == "str":
            end = self.data.find(b"\0", self.pos)
            if end < 0:
                raise Short()
            text = self.data[self.pos:end].decode("utf-8", "replace")
            self.pos = end + 1
            return text
        if code == "bytes":
            return self.take(len(self.data) - self.pos)
        if code == "cbytes":
            (n,) = struct.unpack("<I", self.take(4))
            return self.take(n)
        raise ValueError(code)


def _decode(reader, layout, wide, out):
    code = 0
    for spec in layout:
        if isinstance(spec, tuple):
            kind, inner = spec
            records = []
            out.append(records)
            if kind == "end":
                while reader.pos < len(reader.data):
                    records.append([])
                    _decode(reader, inner, wide, records[-1])
            else:
                count = reader.field("u32" if kind == "n32" else "u16")
                for _ in range(count):
                    records.append([])
                    _decode(reader, inner, wide, records[-1])
        elif spec == "loc":
            out.extend(reader.field("u32") for _ in range(2 if wide else 1))
        elif spec in ("var", "rval"):
            for i, c in enumerate(value_codes(code, spec, None)):
                out.append(reader.field(c))
                if i == 0 and c == "i32" and out[-1] == NO_OBJECT:
                    break
        else:
            out.append(reader.field(spec))
            if spec == "u16":
                code = out[-1]
            if spec == "u32z" and out[-1] == 0:
                return


def decode(direction, mtype, payload, wide=False):
    """(fields, short): the fields read, and whether the payload ran out."""
    fields = []
    try:
        _decode(Reader(payload), LAYOUTS[direction][mtype], wide, fields)
    except Short:
        return fields, True
    return fields, False


def _encode_field(code, value):
    if code in WIDTHS:
        return struct.pack(WIDTHS[code], value & 0xFFFFFFFF if code == "i32" else value)
    if code == "f64":
        (bits,) = struct.unpack("<Q", struct.pack("<d", value))
        return struct.pack("<II", bits & 0xFFFFFFFF, bits >> 32)
    if code == "str":
        data = value.encode("utf-8")
        if b"\0" in data:
            raise ValueError("a text with a zero byte")
        return data + b"\0"
    if code == "bytes":
        return bytes(value)
    if code == "cbytes":
        return struct.pack("<I", len(value)) + bytes(value)
    raise ValueError(code)


def _encode(layout, fields, wide):
    out = bytearray()
    values = list(fields)
    code = 0
    for spec in layout:
        if not values:
            break
        if isinstance(spec, tuple):
            kind, inner = spec
            records = values.pop(0)
            if kind != "end":
                out += struct.pack("<I" if kind == "n32" else "<H", len(records))
            for record in records:
                out += _encode(inner, record, wide)
        elif spec == "loc":
            for _ in range(2 if wide else 1):
                if values:
                    out += _encode_field("u32", values.pop(0))
        elif spec in ("var", "rval"):
            for c in value_codes(code, spec, values[0] & 0xFFFFFFFF if isinstance(values[0], int) else None):
                if not values:
                    break
                out += _encode_field(c, values.pop(0))
        else:
            value = values.pop(0)
            out += _encode_field(spec, value)
            if spec == "u16":
                code = value
            if spec == "u32z" and value == 0:
                break
    return bytes(out)


def encode(direction, mtype, fields, wide=False):
    """The payload of a message from its fields in order."""
    return _encode(LAYOUTS[direction][mtype], fields, wide)


def frame(mtype, payload):
    return struct.pack("<II", len(payload), mtype) + payload


def describe(fields):
    """The text form the player's codec prints: numbers in decimal, doubles
    as d + their 64 bits in hex, texts s'HEX', bytes b'HEX', groups [a | b]."""
    parts = []
    for f in fields:
        if isinstance(f, list):
            parts.append("[" + " | ".join(describe(r) for r in f) + "]")
        elif isinstance(f, float):
            parts.append("d%016x" % struct.unpack("<Q", struct.pack("<d", f))[0])
        elif isinstance(f, str):
            parts.append("s'" + f.encode("utf-8").hex() + "'")
        elif isinstance(f, (bytes, bytearray)):
            parts.append("b'" + bytes(f).hex() + "'")
        else:
            parts.append(str(f))
    return " ".join(parts)


class Splitter:
    """Cuts received bytes into (type, payload) frames."""

    def __init__(self):
        self.buffer = b""

    def feed(self, data):
        self.buffer += data
        frames = []
        while len(self.buffer) >= 8:
            length, mtype = struct.unpack_from("<II", self.buffer)
            if len(self.buffer) < 8 + length:
                break
            frames.append((mtype, self.buffer[8:8 + length]))
            self.buffer = self.buffer[8 + length:]
        return frames


def jsonable(fields):
    out = []
    for f in fields:
        if isinstance(f, list):
            out.append([jsonable(r) for r in f])
        elif isinstance(f, (bytes, bytearray)):
            out.append(bytes(f).hex())
        else:
            out.append(f)
    return out


def parse_send(text):
    """'TYPE FIELD...': numbers in decimal, texts as s:TEXT."""
    words = text.split(" ")
    fields = [w[2:] if w.startswith("s:") else int(w, 0) for w in words[1:]]
    return int(words[0]), fields


def open_connection(args, deadline):
    if args.listen is not None:
        server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        server.bind(("127.0.0.1", args.listen))
        server.listen(1)
        if args.port_file:
            with open(args.port_file + ".part", "w") as f:
                f.write(str(server.getsockname()[1]))
            os.replace(args.port_file + ".part", args.port_file)
        server.settimeout(max(0.1, deadline - time.monotonic()))
        try:
            conn, _ = server.accept()
        except socket.timeout:
            return None
        finally:
            server.close()
        return conn
    host, _, port = args.connect.rpartition(":")
    while time.monotonic() < deadline:
        try:
            return socket.create_connection((host, int(port)), timeout=1)
        except OSError:
            time.sleep(0.05)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--listen", type=int)
    parser.add_argument("--port-file")
    parser.add_argument("--connect")
    parser.add_argument("--send", action="append", default=[])
    parser.add_argument("--after", nargs=2, action="append", default=[], metavar=("TYPE", "SEND"))
    parser.add_argument("--until")
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--wide", action="store_true")
    args = parser.parse_args()
    if (args.listen is None) == (args.connect is None):
        parser.error("one of --listen and --connect")
    deadline = time.monotonic() + args.seconds
    until_type, until_text = None, None
    if args.until:
        head, _, until_text = args.until.partition("=")
        until_type, until_text = int(head), (until_text if "=" in args.until else None)

    conn = open_connection(args, deadline)
    if conn is None:
        print("dbgclient: no connection", file=sys.stderr)
        return 1
    splitter = Splitter()
    sends = [parse_send(s) for s in args.send]
    after = {}
    for trigger, text in args.after:
        after.setdefault(int(trigger, 0), []).append(text)
    greeted = False
    with conn:
        while time.monotonic() < deadline:
            conn.settimeout(max(0.01, min(0.5, deadline - time.monotonic())))
            try:
                data = conn.recv(65536)
            except socket.timeout:
                continue
            if not data:
                return 0 if until_type is None else 1
            for mtype, payload in splitter.feed(data):
                layout = LAYOUTS[FROM_PLAYER].get(mtype)
                fields, short = decode(FROM_PLAYER, mtype, payload, args.wide) if layout is not None else ([payload], False)
                print(json.dumps({"type": mtype, "fields": jsonable(fields), "short": short}), flush=True)
                if mtype == 25:
                    conn.sendall(frame(23, b""))
                for text in after.pop(mtype, []):
                    stype, sfields = parse_send(text.format(*fields))
                    conn.sendall(frame(stype, encode(TO_PLAYER, stype, sfields, args.wide)))
                if until_type == mtype and (until_text is None or (fields and fields[0] == until_text)):
                    return 0
                if not greeted:
                    greeted = True
                    for stype, sfields in sends:
                        conn.sendall(frame(stype, encode(TO_PLAYER, stype, sfields, args.wide)))
    print("dbgclient: time ran out", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
