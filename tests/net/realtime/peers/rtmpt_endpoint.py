"""An RTMPT endpoint for the tunnel's tests, written from the published
RTMPT text: POST /fcs/ident2, /open/1 (the session id and a line feed),
then /send/ID/N, /idle/ID/N and /close/ID/N, each answered with one
interval byte and the server's pending bytes. Behind the tunnel runs the
RTMP side of the test peers' server: the handshake is answered and every
message the client sends is logged once the session closes.

  rtmpt_endpoint.py --port-file F --log F [--ident TEXT] [--session ID]
                    [--interval BYTE] [--pipeline N] [--hold-until N]
                    [--hold-bound SECONDS] [--bound SECONDS]

--ident TEXT answers /fcs/ident2 with TEXT and a line feed (without it:
404). --pipeline N sends "X-RTMPT-Max-Pipelined-Requests: N" with the
open. --hold-until N keeps each send and idle response until N of them
are in progress or --hold-bound passes, so a client that keeps more in
flight than allowed shows it in the peak.

Log lines, as they happen:
  request PATH HOST       every request on arrival
  handshake VERSION       the client's C0
  peak N                  the most send and idle requests in progress at once
  message CSID KIND MSID TIMESTAMP HEX   at close, each message the client sent
  done
"""

import argparse
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rtmp_chunker  # noqa: E402

HANDSHAKE = rtmp_chunker.HANDSHAKE


class Session:
    def __init__(self):
        self.wire = bytearray()     # everything the client sent
        self.pending = bytearray()  # what goes back with the next response
        self.answered = False
        self.s1 = bytes(8) + os.urandom(HANDSHAKE - 8)

    def take(self, body, log):
        self.wire += body
        if not self.answered and len(self.wire) >= 1 + HANDSHAKE:
            self.answered = True
            log("handshake %d" % self.wire[0])
            self.pending += bytes([3]) + self.s1 + bytes(self.wire[1:1 + HANDSHAKE])

    def messages(self):
        try:
            return rtmp_chunker.dechunk(bytes(self.wire), keep_control=True)
        except (ValueError, IndexError):
            return []


class State:
    def __init__(self, args, log):
        self.args = args
        self.log = log
        self.lock = threading.Condition()
        self.session = Session()
        self.in_progress = 0
        self.peak = 0
        self.closed = threading.Event()


def make_handler(state):
    args = state.args

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *unused):
            pass

        def reply(self, status, body, headers=()):
            self.send_response(status)
            self.send_header("Content-Type", "application/x-fcs")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            for name, value in headers:
                self.send_header(name, value)
            self.end_headers()
            self.close_connection = True
            try:
                self.wfile.write(body)
                self.wfile.flush()
            except OSError:
                pass   # the client let go of the reply (a close does not wait for it)

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length) if length else b""
            path = self.path
            state.log("request %s %s" % (path, self.headers.get("Host", "")))
            if path == "/fcs/ident2":
                if args.ident is None:
                    return self.reply(404, b"")
                return self.reply(200, args.ident.encode("latin-1") + b"\n")
            if path == "/open/1":
                headers = []
                if args.pipeline:
                    headers.append(("X-RTMPT-Max-Pipelined-Requests", str(args.pipeline)))
                return self.reply(200, args.session.encode("latin-1") + b"\n", headers)
            parts = path.split("/")
            if len(parts) != 4 or parts[2] != args.session or parts[1] not in ("send", "idle", "close"):
                return self.reply(404, b"")
            kind = parts[1]
            if kind == "close":
                state.closed.set()
                return self.reply(200, bytes([0]))
            with state.lock:
                if kind == "send":
                    state.session.take(body, state.log)
                state.in_progress += 1
                state.peak = max(state.peak, state.in_progress)
                state.lock.notify_all()
                until = time.monotonic() + args.hold_bound
                while state.in_progress < args.hold_until and time.monotonic() < until:
                    state.lock.wait(max(0.01, until - time.monotonic()))
                out = bytes([args.interval]) + bytes(state.session.pending)
                state.session.pending.clear()
                # Answered from here on: a client may see the reply's end
                # before this thread runs again.
                state.in_progress -= 1
            self.reply(200, out)

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--ident")
    parser.add_argument("--session", default="s7q")
    parser.add_argument("--interval", type=lambda text: int(text, 0), default=0x01)
    parser.add_argument("--pipeline", type=int, default=0)
    parser.add_argument("--hold-until", type=int, default=0)
    parser.add_argument("--hold-bound", type=float, default=1.0)
    parser.add_argument("--bound", type=float, default=30)
    args = parser.parse_args()
    out = open(args.log, "a", buffering=1)
    write_lock = threading.Lock()

    def log(line):
        with write_lock:
            out.write(line + "\n")

    state = State(args, log)
    server = ThreadingHTTPServer(("127.0.0.1", 0), make_handler(state))
    server.daemon_threads = True
    temporary = args.port_file + ".part"
    with open(temporary, "w") as f:
        f.write("%d\n" % server.server_address[1])
    os.rename(temporary, args.port_file)
    threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True).start()
    state.closed.wait(args.bound)
    # Requests still in flight finish their replies first.
    time.sleep(0.2)
    server.shutdown()
    log("peak %d" % state.peak)
    for csid, kind, msid, ts, payload in state.session.messages():
        log("message %d %d %d %d %s" % (csid, kind, msid, ts, payload.hex()))
    log("done")


if __name__ == "__main__":
    main()
