#!/usr/bin/env python3
"""The TLS server of the socket tests on 127.0.0.1:PORT with CERT and KEY.

Modes:
  echo  TLS 1.2 or later; sends back whatever it reads.
  tls1  TLS 1.0 only, at security level 0; sends back whatever it reads.
  half  after the handshake, one record holding "hello world": its first
        half at once (then the file GO.sent is made), the rest once the
        file GO exists.
Each connection runs on a thread of its own; stray probes are ignored."""

import os
import socket
import ssl
import sys
import threading
import time


def context(mode, cert, key):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    if mode == "tls1":
        ctx.set_ciphers("DEFAULT:@SECLEVEL=0")
        ctx.minimum_version = ssl.TLSVersion.TLSv1
        ctx.maximum_version = ssl.TLSVersion.TLSv1
    ctx.load_cert_chain(cert, key)
    return ctx


def echo(ctx, raw):
    try:
        with ctx.wrap_socket(raw, server_side=True) as tls:
            while True:
                data = tls.recv(65536)
                if not data:
                    break
                tls.sendall(data)
    except (OSError, ssl.SSLError):
        pass


def half(ctx, raw, go):
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    tls = ctx.wrap_bio(incoming, outgoing, server_side=True)
    try:
        while True:
            try:
                tls.do_handshake()
                break
            except ssl.SSLWantReadError:
                pending = outgoing.read()
                if pending:
                    raw.sendall(pending)
                data = raw.recv(65536)
                if not data:
                    return
                incoming.write(data)
        pending = outgoing.read()
        if pending:
            raw.sendall(pending)
        tls.write(b"hello world")
        record = outgoing.read()
        cut = len(record) // 2
        raw.sendall(record[:cut])
        open(go + ".sent", "w").close()
        while not os.path.exists(go):
            time.sleep(0.01)
        raw.sendall(record[cut:])
        while raw.recv(65536):
            pass
    except (OSError, ssl.SSLError):
        pass
    finally:
        raw.close()


def main():
    port, mode, cert, key = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    go = sys.argv[5] if len(sys.argv) > 5 else ""
    ctx = context(mode, cert, key)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(16)
    while True:
        raw, _ = listener.accept()
        work = (lambda r=raw: half(ctx, r, go)) if mode == "half" else (lambda r=raw: echo(ctx, r))
        threading.Thread(target=work, daemon=True).start()


if __name__ == "__main__":
    main()
