#!/usr/bin/env python3
"""A profiling tool's end of a telemetry connection, for tests and by hand.

Listens on a loopback port, accepts one player, decodes the AMF3 stream it
sends (a decoder of this tool's own) and prints each record as one JSON line;
sends the requests it is given once the player is connected.

  tlmtool.py [--port N] [--port-file FILE] [--out FILE] [--raw FILE]
             [--request METHOD[=JSON][@ID]]... [--stop-reading-after N]
             [--seconds S]

--port 0 (the default) takes a free port, written to --port-file when given.
--request sends {method, params: [JSON value], id}; without @ID no id.
--stop-reading-after N stops reading after N bytes (a tool that hangs) and
keeps the connection open until --seconds have passed.
The run ends when the player closes the connection or after --seconds.
"""

import argparse
import os
import json
import math
import select
import socket
import struct
import sys
import time


class NeedMore(Exception):
    """The bytes end inside a value."""


class Decoder:
    """AMF3 values from one stream. Strings and traits are shared by the
    whole stream; objects by one top-level value (the player's writer starts
    each record with an empty object table)."""

    def __init__(self):
        self.strings = []
        self.traits = []
        self.objects = []
        self.data = b""
        self.pos = 0

    def u8(self):
        if self.pos >= len(self.data):
            raise NeedMore()
        b = self.data[self.pos]
        self.pos += 1
        return b

    def take(self, n):
        if self.pos + n > len(self.data):
            raise NeedMore()
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def u29(self):
        value = 0
        for i in range(4):
            b = self.u8()
            if i == 3:
                return (value << 8) | b
            value = (value << 7) | (b & 0x7F)
            if not b & 0x80:
                return value
        return value

    def string_body(self):
        header = self.u29()
        if not header & 1:
            return self.strings[header >> 1]
        text = self.take(header >> 1).decode("utf-8", "replace")
        if text:
            self.strings.append(text)
        return text

    def value(self):
        marker = self.u8()
        if marker in (0, 1):
            return None
        if marker == 2:
            return False
        if marker == 3:
            return True
        if marker == 4:
            n = self.u29()
            return n - (1 << 29) if n & (1 << 28) else n
        if marker == 5:
            return struct.unpack(">d", self.take(8))[0]
        if marker == 6:
            return self.string_body()
        header_markers = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}
        if marker not in header_markers:
            raise ValueError("marker %d" % marker)
        header = self.u29()
        if not header & 1:
            return self.objects[header >> 1]
        if marker in (7, 11):
            text = self.take(header >> 1).decode("utf-8", "replace")
            self.objects.append(text)
            return text
        if marker == 8:
            millis = struct.unpack(">d", self.take(8))[0]
            self.objects.append({"date": millis})
            return self.objects[-1]
        if marker == 9:
            array = {"dense": [], "associative": {}}
            self.objects.append(array)
            while True:
                key = self.string_body()
                if not key:
                    break
                array["associative"][key] = self.value()
            for _ in range(header >> 1):
                array["dense"].append(self.value())
            return array["dense"] if not array["associative"] else array
        if marker == 10:
            return self.object(header)
        if marker == 12:
            data = self.take(header >> 1)
            self.objects.append({"bytes": data.hex()})
            return self.objects[-1]
        if marker in (13, 14, 15):
            count = header >> 1
            self.u8()
            form, size = {13: (">i", 4), 14: (">I", 4), 15: (">d", 8)}[marker]
            values = [struct.unpack(form, self.take(size))[0] for _ in range(count)]
            self.objects.append(values)
            return values
        if marker == 16:
            count = header >> 1
            self.u8()
            self.string_body()
            values = []
            self.objects.append(values)
            for _ in range(count):
                values.append(self.value())
            return values
        count = header >> 1
        self.u8()
        entries = []
        self.objects.append(entries)
        for _ in range(count):
            entries.append([self.value(), self.value()])
        return entries

    def object(self, header):
        if header & 2 == 0:
            traits = self.traits[header >> 2]
        else:
            if header & 4:
                raise ValueError("externalizable objects are not read")
            dynamic = bool(header & 8)
            name = self.string_body()
            members = [self.string_body() for _ in range(header >> 4)]
            traits = (name, members, dynamic)
            self.traits.append(traits)
        name, members, dynamic = traits
        record = {"class": name}
        self.objects.append(record)
        for member in members:
            record[member] = self.value()
        if dynamic:
            while True:
                key = self.string_body()
                if not key:
                    break
                record[key] = self.value()
        return record

    def feed(self, data):
        """Every whole top-level value the bytes complete."""
        self.data = self.data[self.pos:] + data
        self.pos = 0
        values = []
        while self.pos < len(self.data):
            start, strings, traits = self.pos, len(self.strings), len(self.traits)
            try:
                self.objects = []
                values.append(self.value())
            except NeedMore:
                self.pos = start
                del self.strings[strings:]
                del self.traits[traits:]
                break
        return values


def u29(n):
    n &= 0x1FFFFFFF
    if n < 0x80:
        return bytes([n])
    if n < 0x4000:
        return bytes([(n >> 7) | 0x80, n & 0x7F])
    if n < 0x200000:
        return bytes([(n >> 14) | 0x80, ((n >> 7) & 0x7F) | 0x80, n & 0x7F])
    return bytes([(n >> 22) | 0x80, ((n >> 15) & 0x7F) | 0x80, ((n >> 8) & 0x7F) | 0x80, n & 0xFF])


def string_body(text):
    data = text.encode("utf-8")
    return u29(len(data) << 1 | 1) + data


def encode(value):
    """A JSON value as AMF3 (every string and traits inline)."""
    if value is None:
        return b"\x01"
    if value is True:
        return b"\x03"
    if value is False:
        return b"\x02"
    if isinstance(value, int) and -(1 << 28) <= value < (1 << 28):
        return b"\x04" + u29(value)
    if isinstance(value, (int, float)):
        return b"\x05" + struct.pack(">d", float(value))
    if isinstance(value, str):
        return b"\x06" + string_body(value)
    if isinstance(value, list):
        return b"\x09" + u29(len(value) << 1 | 1) + b"\x01" + b"".join(encode(v) for v in value)
    raise ValueError("cannot send %r" % (value,))


def request(method, params, request_id):
    """A ".request" object: method, params, id."""
    out = b"\x0A" + u29(3 << 4 | 3) + string_body(".request")
    out += string_body("method") + string_body("params") + string_body("id")
    out += encode(method) + (encode(params) if params is not None else b"\x01") + encode(request_id)
    return out


def parse_request(text):
    request_id = None
    if "@" in text:
        text, _, tail = text.rpartition("@")
        request_id = int(tail)
    params = None
    if "=" in text:
        text, _, payload = text.partition("=")
        params = [json.loads(payload)]
    return request(text, params, request_id)


def jsonable(value):
    if isinstance(value, float) and (math.isnan(value) or math.isinf(value)):
        return str(value)
    if isinstance(value, dict):
        return {k: jsonable(v) for k, v in value.items()}
    if isinstance(value, list):
        return [jsonable(v) for v in value]
    return value


def main():
    parser = argparse.ArgumentParser(description="The profiling tool's end of a telemetry connection.")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    parser.add_argument("--out")
    parser.add_argument("--raw", help="the bytes received, as they came")
    parser.add_argument("--request", action="append", default=[])
    parser.add_argument("--stop-reading-after", type=int)
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(1)
    if args.port_file:
        with open(args.port_file + ".part", "w") as f:
            f.write(str(listener.getsockname()[1]))

        os.replace(args.port_file + ".part", args.port_file)

    deadline = time.monotonic() + args.seconds
    out = open(args.out, "w") if args.out else sys.stdout
    raw = open(args.raw, "wb") if args.raw else None
    ready, _, _ = select.select([listener], [], [], max(0.0, deadline - time.monotonic()))
    if not ready:
        print("tlmtool: no player connected", file=sys.stderr)
        return 1
    connection, _ = listener.accept()
    for text in args.request:
        connection.sendall(parse_request(text))
    decoder = Decoder()
    received = 0
    while time.monotonic() < deadline:
        if args.stop_reading_after is not None and received >= args.stop_reading_after:
            time.sleep(0.05)
            continue
        ready, _, _ = select.select([connection], [], [], min(0.2, max(0.0, deadline - time.monotonic())))
        if not ready:
            continue
        data = connection.recv(65536)
        if not data:
            break
        received += len(data)
        if raw:
            raw.write(data)
        for value in decoder.feed(data):
            out.write(json.dumps(jsonable(value), sort_keys=True) + "\n")
        out.flush()
    connection.close()
    if raw:
        raw.close()
    if out is not sys.stdout:
        out.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
