#!/usr/bin/env python3
"""The position qrishell is started with (--geo) reaches the lab: the lab
makes its Geolocation while it is constructed, at the player's first
moment, and its first fix goes to the entry server as GET
/<latitude>/<longitude>. Without the permission (--geo-auth denied) no fix
comes and nothing is asked. The entry server is python3's http.server on a
free loopback port; the relay address points at a port nobody listens on."""

import http.server
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading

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


def pointed_bundle(root, entry_port):
    bundle = os.path.join(root, "bundle")
    shutil.copytree(BUNDLE, bundle)
    descriptor = os.path.join(bundle, "META-INF", "QRI", "application.xml")
    with open(descriptor, encoding="utf-8") as f:
        text = f.read()
    for name, value in (("relayServer", "127.0.0.1:%d" % closed_port()), ("entryServer", "http://127.0.0.1:%d/" % entry_port),
                        ("entryServer2", "http://127.0.0.1:%d/" % entry_port)):
        text, count = re.subn("<%s>[^<]*</%s>" % (name, name), "<%s>%s</%s>" % (name, value, name), text)
        if count != 1:
            sys.exit("the bundle's descriptor has no single " + name)
    with open(descriptor, "w", encoding="utf-8") as f:
        f.write(text)
    return bundle


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Entry)
threading.Thread(target=server.serve_forever, daemon=True).start()
with tempfile.TemporaryDirectory() as root:
    bundle = pointed_bundle(root, server.server_address[1])
    for answer, wanted in (("always", ["/47.25/8.5", "/47.25/8.5"]), ("denied", [])):
        Entry.paths.clear()
        run = subprocess.run([QRISHELL, bundle, "--headless", "--frames", "60", "--seed", "5", "--sandbox", os.path.join(root, answer),
                              "--geo", "47.25,8.5", "--geo-auth", answer], capture_output=True, text=True, timeout=120)
        check(answer + ": status", run.returncode == 0, run.stderr)
        # Both entry servers are this one: the fix is announced twice.
        check(answer + ": the entry requests", Entry.paths == wanted, repr(Entry.paths))
server.shutdown()

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
