#!/usr/bin/python3
"""An XML socket peer on 127.0.0.1:PORT. Messages end with a zero byte.
Each message M a client sends is answered with "<got>M</got>" and a zero,
except:
  "bye"    the peer closes the connection;
  "flood"  the peer sends 17 MiB without any zero byte, then closes.
A connection that sends nothing (the harness's readiness probe) is let go.
Runs until killed; one connection at a time."""

import socket
import sys

FLOOD_BYTES = 17 << 20


def serve(connection):
    pending = b""
    while True:
        data = connection.recv(65536)
        if not data:
            return
        pending += data
        while b"\0" in pending:
            message, pending = pending.split(b"\0", 1)
            if message == b"bye":
                return
            if message == b"flood":
                block = b"x" * (1 << 20)
                try:
                    for _ in range(FLOOD_BYTES // len(block)):
                        connection.sendall(block)
                except OSError:
                    pass
                return
            connection.sendall(b"<got>" + message + b"</got>\0")


def main(port):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(4)
    while True:
        connection, _ = listener.accept()
        with connection:
            try:
                serve(connection)
            except OSError:
                pass


if __name__ == "__main__":
    main(int(sys.argv[1]))
