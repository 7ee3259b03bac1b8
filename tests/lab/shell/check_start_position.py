#!/usr/bin/env python3
"""The position qrishell is started with (--geo) reaches the lab: the lab
makes its Geolocation while it is constructed, at the player's first
moment, and its first fix goes to the entry server as GET
/<latitude>/<longitude>. Without the permission (--geo-auth denied) no fix
comes and nothing is asked. The entry server is python3's http.server on a
free loopback port; the relay address points at a port nobody listens on."""

import http.server
import os
import socket
import sys
import tempfile
import threading
import time
import children

sys.dont_write_bytecode = True   # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pairing_run import pointed_bundle  # noqa: E402

QRISHELL, BUNDLE = sys.argv[1], sys.argv[2]
FAILURES = []


def check(what, ok, detail=""):
    if not ok:
        FAILURES.append(what + (": " + detail if detail else ""))


class Entry(http.server.BaseHTTPRequestHandler):
    paths = []

    def do_GET(self):
        Entry.paths.append(self.path)
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def log_message(self, *args):
        pass


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]




server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Entry)
threading.Thread(target=server.serve_forever, daemon=True).start()
with tempfile.TemporaryDirectory() as root:
    bundle = pointed_bundle(BUNDLE, root, closed_port(), server.server_address[1], server.server_address[1])
    for answer, wanted in (("always", ["/47.25/8.5", "/47.25/8.5"]), ("denied", [])):
        Entry.paths.clear()
        run = children.run([QRISHELL, bundle, "--headless", "--frames", "60", "--seed", "5", "--sandbox", os.path.join(root, answer),
                              "--geo", "47.25,8.5", "--geo-auth", answer], capture_output=True, text=True, timeout=120)
        check(answer + ": status", run.returncode == 0, run.stderr)
        # Both entry servers are this one: the fix is announced twice. The
        # server's handler threads may still be reading what the run sent
        # before it ended: wait for them (bounded), so that nothing of this
        # run is counted as the next one's.
        deadline = time.monotonic() + 10
        while len(Entry.paths) < len(wanted) and time.monotonic() < deadline:
            time.sleep(0.02)
        check(answer + ": the entry requests", Entry.paths == wanted, repr(Entry.paths))
server.shutdown()

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
