#!/usr/bin/env python3
"""A socket policy server on a loopback port, for the socket tests.

socket_policy_server.py HOST PORT MODE ANSWER_FILE REQUEST_LOG [CERT KEY [PLAIN_ANSWER_FILE]]

Each connection's request (the bytes up to and including the first NUL, or
to the peer's end) is appended to REQUEST_LOG as one line of hex. Then, by
MODE: "nul" sends the answer and a NUL byte and closes; "close" sends the
answer and closes without a NUL; "hold" sends the answer and keeps the
connection open; "silent" sends nothing and keeps the connection open. A connection that sends nothing (a readiness probe) gets
no answer. With CERT and KEY every connection is a TLS one (TLS 1.2 or
later): the request is read and the answer sent through it, and a
connection whose handshake fails is dropped unlogged. With PLAIN_ANSWER_FILE
as well, a connection whose first byte does not open a TLS handshake record
is served in plain text with that file's answer (one port speaking both, as
a server that asks its clients for TLS does). The server stops when it is
sent SIGTERM.
"""
import socket
import ssl
import sys
import threading


def serve(connection, mode, answers, log_path, lock, tls):
    request = b""
    answer = answers[0]
    try:
        if tls and answers[1] is not None and connection.recv(1, socket.MSG_PEEK) not in (b"\x16", b""):
            answer = answers[1]
        elif tls:
            connection = tls.wrap_socket(connection, server_side=True)
        while b"\0" not in request and len(request) < 4096:
            piece = connection.recv(4096)
            if not piece:
                break
            request += piece
        if not request:
            return
        with lock, open(log_path, "a") as log:
            log.write(request.hex() + "\n")
        if mode == "silent":
            threading.Event().wait()
        connection.sendall(answer + (b"\0" if mode == "nul" else b""))
        if mode == "hold":
            threading.Event().wait()
        connection.shutdown(socket.SHUT_WR)
    except OSError:
        pass
    finally:
        if mode not in ("silent", "hold"):
            connection.close()


def main():
    host, port, mode, answer_path, log_path = sys.argv[1:6]
    tls = None
    if len(sys.argv) > 7:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(sys.argv[6], sys.argv[7])
    with open(answer_path, "rb") as f:
        answers = [f.read(), None]
    if len(sys.argv) > 8:
        with open(sys.argv[8], "rb") as f:
            answers[1] = f.read()
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    listener = socket.socket(family, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((host, int(port)))
    listener.listen(16)
    lock = threading.Lock()
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection, mode, answers, log_path, lock, tls), daemon=True).start()


if __name__ == "__main__":
    main()
