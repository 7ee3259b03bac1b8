#!/usr/bin/env python3
"""The HTTP server of the legacy data-load tests, on loopback.

Usage: data_server.py PORT CONTROL

Every request is appended to CONTROL/requests.txt as a block of lines:
  "> METHOD PATH", then "H NAME: VALUE" per header in the order received,
  then "B HEX" (the body's bytes in hexadecimal, empty for none).
Paths (any method):
  /vars            200 "a=1&b=x%20y"
  /text            200 "raw text & more=1"
  /utf16le         200: FF FE and "h\u00e9llo" in little-endian UTF-16
  /empty           200 with no body
  /missing         404 "missing"
  /files/NAME      200 with the bytes of CONTROL/NAME (404 when there is none)
  /slow/NAME       the same, its first 20 bytes at once and the rest 2 s later
  /lower/NAME      the same, its length sent as "content-length" (lower case)
  /unsized/NAME    the same with no length: the body ends when the connection closes
  /crossdomain.xml CONTROL/crossdomain.xml as a policy file (404 when there is none)
  anything else    200 "ok"
"""

import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

BODIES = {
    "/vars": b"a=1&b=x%20y",
    "/text": b"raw text & more=1",
    "/utf16le": b"\xff\xfe" + "h\u00e9llo".encode("utf-16-le"),
    "/empty": b"",
}

LOCK = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    control = "."

    def log_message(self, *args):
        pass

    def record(self, body):
        lines = ["> %s %s" % (self.command, self.path)]
        for name, value in self.headers.items():
            lines.append("H %s: %s" % (name, value))
        lines.append("B " + body.hex())
        with LOCK, open(self.control + "/requests.txt", "a") as log:
            log.write("\n".join(lines) + "\n")

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        self.record(body)
        path = self.path.split("?", 1)[0]
        status, reply = (404, b"missing") if path == "/missing" else (200, BODIES.get(path, b"ok"))
        content_type = "text/plain"
        if path == "/crossdomain.xml":
            name = os.path.join(self.control, "crossdomain.xml")
            status, reply = (200, open(name, "rb").read()) if os.path.isfile(name) else (404, b"missing")
            content_type = "text/x-cross-domain-policy"
        slow = path.startswith("/slow/")
        lower = path.startswith("/lower/")
        unsized = path.startswith("/unsized/")
        if path.startswith("/files/") or slow or lower or unsized:
            name = os.path.join(self.control, os.path.basename(path))
            if os.path.isfile(name):
                with open(name, "rb") as f:
                    status, reply = 200, f.read()
            else:
                status, reply = 404, b"missing"
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if unsized:
            self.send_header("Connection", "close")
        else:
            self.send_header("content-length" if lower else "Content-Length", str(len(reply)))
        self.end_headers()
        if slow:
            self.wfile.write(reply[:20])
            self.wfile.flush()
            time.sleep(2)
            reply = reply[20:]
        self.wfile.write(reply)

    do_GET = answer
    do_POST = answer


def main():
    Handler.control = sys.argv[2]
    server = ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler)
    server.daemon_threads = True
    server.serve_forever()


if __name__ == "__main__":
    main()
