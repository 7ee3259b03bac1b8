#!/usr/bin/env python3
"""The HTTP server of the HTTP connection and download tests, on loopback.

Usage: http_test_server.py PORT CONTROL [CERT KEY]

Paths (any method unless said):
  /open/N          echoes "open N:" and the request body, with a length
  /silent          reads the request and never answers
  /headers-silent  sends a 200 header with a length of 10 and no body
  /continue        sends an unasked "100 Continue", then 200 "after continue"
  /setcookie       200 with "Set-Cookie: token=abc; Path=/"
  /cookie          200 whose body is the request's Cookie header (or "none")
  /agent           200 whose body is the request's User-Agent header
  /form            reads a multipart/form-data body with the email package;
                   writes part K's bytes to CONTROL/form-part-K and answers
                   200 with a line per part: "NAME|FILENAME|LENGTH"
  /data?size=N     200 with N pattern bytes (byte i is (i * 7 + i // 251) & 255)
  /slowdata?size=N the same, the second half only once CONTROL/go exists
  /status/N?size=M status N with M pattern bytes
  /pieces?file=PATH&size=N  the file at PATH (with its length), N bytes at a
                   time with a pause of 0.2 s after each piece
  /redirect?to=URL 302 to URL
  /self            302 to itself
  /hops?n=N        302 to /hops?n=N+1, without end
  /drip?count=N&every=S  a 200 header announcing 2N bytes, then N bytes
                   one every S seconds, then silence
  /endless         200 without a length, "e" in 64 KiB blocks until the
                   client goes away
  /crossdomain.xml CONTROL/policy-HOST.xml for the request's host (no port),
                   404 without one; held while CONTROL/hold-HOST exists
Every request is appended to CONTROL/requests.txt as "METHOD PATH HOST".
The server listens on 127.0.0.1 and on 127.0.0.2, at the same port.
With CERT and KEY the server speaks TLS.
"""

import os
import ssl
import sys
import threading
import time
from email.parser import BytesParser
from email.policy import HTTP
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse


def pattern(size):
    return bytes(((i * 7 + i // 251) & 255) for i in range(size))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    control = "."

    def log_message(self, *args):
        pass

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def reply(self, status, payload, extra=()):
        self.send_response(status)
        for name, value in extra:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(payload)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(payload)
        self.wfile.flush()

    def host(self):
        return (self.headers.get("Host") or "").rsplit(":", 1)[0]

    def handle_any(self):
        url = urlparse(self.path)
        query = parse_qs(url.query)
        with open(os.path.join(self.control, "requests.txt"), "a") as log:
            log.write(f"{self.command} {url.path} {self.host()}\n")
        payload = self.body()
        path = url.path
        if path.startswith("/open/"):
            self.reply(200, b"open " + path[6:].encode() + b":" + payload)
        elif path == "/silent":
            while True:
                time.sleep(1)
        elif path == "/headers-silent":
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            self.wfile.flush()
            while True:
                time.sleep(1)
        elif path == "/continue":
            self.wfile.write(b"HTTP/1.1 100 Continue\r\n\r\n")
            self.wfile.flush()
            self.reply(200, b"after continue")
        elif path == "/setcookie":
            self.reply(200, b"set", [("Set-Cookie", "token=abc; Path=/")])
        elif path == "/cookie":
            self.reply(200, (self.headers.get("Cookie") or "none").encode())
        elif path == "/agent":
            self.reply(200, (self.headers.get("User-Agent") or "").encode())
        elif path == "/form":
            head = b"Content-Type: " + (self.headers.get("Content-Type") or "").encode() + b"\r\n\r\n"
            form = BytesParser(policy=HTTP).parsebytes(head + payload)
            lines = []
            for k, part in enumerate(form.iter_parts()):
                data = part.get_payload(decode=True) or b""
                with open(os.path.join(self.control, f"form-part-{k}"), "wb") as out:
                    out.write(data)
                name = part.get_param("name", header="content-disposition")
                lines.append(f"{name}|{part.get_filename()}|{len(data)}")
            self.reply(200, "\n".join(lines).encode())
        elif path == "/data":
            self.reply(200, pattern(int(query.get("size", ["0"])[0])),
                       [("Content-Type", "application/octet-stream")])
        elif path == "/slowdata":
            data = pattern(int(query.get("size", ["0"])[0]))
            half = len(data) // 2
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(data[:half])
            self.wfile.flush()
            while not os.path.exists(os.path.join(self.control, "go")):
                time.sleep(0.01)
            self.wfile.write(data[half:])
            self.wfile.flush()
        elif path == "/pieces":
            with open(query["file"][0], "rb") as f:
                data = f.read()
            size = int(query.get("size", ["1000"])[0])
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.send_header("Connection", "close")
            self.end_headers()
            for at in range(0, len(data), size):
                self.wfile.write(data[at:at + size])
                self.wfile.flush()
                time.sleep(0.2)
        elif path.startswith("/status/"):
            self.reply(int(path[8:]), pattern(int(query.get("size", ["0"])[0])))
        elif path == "/redirect":
            self.reply(302, b"", [("Location", query["to"][0])])
        elif path == "/self":
            self.reply(302, b"", [("Location", "/self")])
        elif path == "/hops":
            self.reply(302, b"", [("Location", "/hops?n=%d" % (int(query.get("n", ["0"])[0]) + 1))])
        elif path == "/drip":
            count = int(query.get("count", ["10"])[0])
            every = float(query.get("every", ["0.1"])[0])
            self.send_response(200)
            self.send_header("Content-Length", str(2 * count))
            self.end_headers()
            for _ in range(count):
                self.wfile.write(b"d")
                self.wfile.flush()
                time.sleep(every)
            while True:
                time.sleep(1)
        elif path == "/endless":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            block = b"e" * 65536
            try:
                while True:
                    self.wfile.write(block)
            except (BrokenPipeError, ConnectionResetError):
                self.close_connection = True
        elif path == "/crossdomain.xml":
            host = self.host()
            while os.path.exists(os.path.join(self.control, "hold-" + host)):
                time.sleep(0.01)
            policy = os.path.join(self.control, "policy-" + host + ".xml")
            if os.path.exists(policy):
                with open(policy, "rb") as f:
                    self.reply(200, f.read(), [("Content-Type", "text/x-cross-domain-policy")])
            else:
                self.reply(404, b"no policy")
        else:
            self.reply(404, b"unknown")

    do_GET = handle_any
    do_POST = handle_any
    do_PUT = handle_any


def main():
    port = int(sys.argv[1])
    Handler.control = sys.argv[2]
    # 127.0.0.2 on the same port is a further host of the same server.
    servers = [ThreadingHTTPServer((address, port), Handler) for address in ("127.0.0.1", "127.0.0.2")]
    for server in servers:
        server.daemon_threads = True
        if len(sys.argv) > 4:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(sys.argv[3], sys.argv[4])
            server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=servers[1].serve_forever, daemon=True).start()
    servers[0].serve_forever()


if __name__ == "__main__":
    main()
