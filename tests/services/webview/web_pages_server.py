#!/usr/bin/env python3
"""The web server of the web view tests, on loopback.

Usage: web_pages_server.py PORT FOLDER

Serves the files of FOLDER (python3's http.server), and:
  /redirect?to=URL  302 to URL
"""

import functools
import sys
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlparse


class Handler(SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        url = urlparse(self.path)
        if url.path == "/redirect":
            target = parse_qs(url.query).get("to", ["/"])[0]
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        super().do_GET()


def main():
    port = int(sys.argv[1])
    handler = functools.partial(Handler, directory=sys.argv[2])
    ThreadingHTTPServer(("127.0.0.1", port), handler).serve_forever()


if __name__ == "__main__":
    main()
