#!/usr/bin/env python3
"""An AMF remoting gateway on loopback, written from the published AMF0
remoting format (version, headers, bodies) over amf.py's values.

Usage: remoting_gateway.py PORT CONTROL

Every request is appended to CONTROL/requests.txt as lines:
  "> METHOD PATH CONTENT-TYPE", then for the envelope "version N",
  "header NAME MUST LENGTH VALUE" and "body TARGET RESPONSE LENGTH VALUE"
  (values as amf.describe prints them), "end" or "bad envelope" with the
  reason and the bytes in hexadecimal.

The answer is a version-0 envelope with one body per request body, whose
target is the request's response URI followed by:
  target "echo"    "/onResult", the argument array
  target "fail"    "/onStatus", {level: "error", code: "Gateway.Failed"}
  target "status"  "/onStatus", {level: "status", code: "Gateway.Fine"}
  target "notify"  "/onNotice", the argument array
  anything else    "/onError", the target's name
Paths change the envelope:
  /header     a header "serverSays" = "hello" first
  /must       a must-understand header "nobodyKnows" = 1 first
  /version3   version 3
  /truncated  the last body cut 3 bytes short
  /short      five bytes
  /slow       the answer after 0.3 s
"""

import os
import struct
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "realtime", "peers"))
import amf  # noqa: E402

LOCK = threading.Lock()


def text16(s):
    b = s.encode("utf-8")
    return struct.pack(">H", len(b)) + b


def value0(value):
    writer = amf.Writer()
    writer.write0(value)
    return bytes(writer.out)


def read_envelope(data, lines):
    reader = amf.Reader(data)
    bodies = []
    try:
        lines.append("version %d" % reader.u16())
        for _ in range(reader.u16()):
            name = reader.utf(reader.u16())
            must = reader.u8()
            length = reader.u32()
            lines.append("header %s %d %d %s" % (name, must, length, amf.describe(reader.read0())))
        for _ in range(reader.u16()):
            target = reader.utf(reader.u16())
            response = reader.utf(reader.u16())
            length = reader.u32()
            value = reader.read0()
            lines.append("body %s %s %d %s" % (target, response, length, amf.describe(value)))
            bodies.append((target, response, value))
        lines.append("end" if reader.at_end() else "trailing bytes")
    except Exception as e:  # noqa: BLE001 - any malformed envelope is logged as such
        lines.append("bad envelope (%s) %s" % (e, data.hex()))
    return bodies


def answer_body(target, response, value):
    arguments = value if isinstance(value, list) else []
    if target == "echo":
        return response + "/onResult", arguments
    if target == "fail":
        return response + "/onStatus", amf.TypedObject("", {"level": "error", "code": "Gateway.Failed"})
    if target == "status":
        return response + "/onStatus", amf.TypedObject("", {"level": "status", "code": "Gateway.Fine"})
    if target == "notify":
        return response + "/onNotice", arguments
    return response + "/onError", target


def envelope(path, bodies):
    headers = []
    if path == "/header":
        headers.append(("serverSays", 0, "hello"))
    if path == "/must":
        headers.append(("nobodyKnows", 1, 1.0))
    out = struct.pack(">HH", 3 if path == "/version3" else 0, len(headers))
    for name, must, value in headers:
        data = value0(value)
        out += text16(name) + bytes([must]) + struct.pack(">I", len(data)) + data
    out += struct.pack(">H", len(bodies))
    for target, response, value in bodies:
        answer_target, answer = answer_body(target, response, value)
        data = value0(answer)
        out += text16(answer_target) + text16("null") + struct.pack(">I", len(data)) + data
    if path == "/truncated":
        out = out[:-3]
    if path == "/short":
        out = out[:5]
    return out


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    control = "."

    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        data = self.rfile.read(length) if length > 0 else b""
        lines = ["> %s %s %s" % (self.command, self.path, self.headers.get("Content-Type"))]
        bodies = read_envelope(data, lines)
        with LOCK, open(self.control + "/requests.txt", "a") as log:
            log.write("\n".join(lines) + "\n")
        if self.path == "/slow":
            time.sleep(0.3)
        reply = envelope(self.path, bodies)
        self.send_response(200)
        self.send_header("Content-Type", "application/x-amf")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)


def main():
    Handler.control = sys.argv[2]
    server = ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler)
    server.daemon_threads = True
    server.serve_forever()


if __name__ == "__main__":
    main()
