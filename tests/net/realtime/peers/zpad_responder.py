"""A discovery node for the tests, written from the DHCP message layout
(RFC 2131/2132): listens on 127.0.0.1 and ::1 on one free UDP port, logs
each request it hears and answers it with the datagrams asked for, then
logs the one-byte replies the client sends back.

  zpad_responder.py --port-file F --log F [--answer ANSWER]... [--bound SECONDS]

ANSWER is OP|BANNER|TYPE|TEXT: a message with that op, option 53 of one
byte TYPE (none when empty), option 60 BANNER (none when empty), option 43
TEXT, then option 255; every answer goes to the IPv4 request only, so
each is heard once.

Log lines:
  request FAMILY LENGTH CODES TEXT   CODES: the option codes in wire order
                                     (comma separated), TEXT option 43's
  reply FAMILY HEX                   a datagram that came back after answers
  done
"""

import argparse
import os
import select
import socket
import sys
import time

COOKIE = bytes([0x63, 0x82, 0x53, 0x63])


def options_of(data):
    codes, text, at = [], b"", 240
    while at < len(data):
        code = data[at]
        at += 1
        codes.append(code)
        if code in (0, 255):
            continue
        length = data[at]
        value = data[at + 1:at + 1 + length]
        at += 1 + length
        if code == 43:
            text = value
    return codes, text


def answer(described):
    op, banner, kind, text = described.split("|", 3)
    fixed = bytearray(240)
    fixed[0] = int(op)
    fixed[236:240] = COOKIE
    out = bytes(fixed)
    if kind:
        out += bytes([53, 1, int(kind)])
    if banner:
        out += bytes([60, len(banner)]) + banner.encode("latin-1")
    body = text.encode("latin-1")
    out += bytes([43, len(body)]) + body + bytes([255])
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--answer", action="append", default=[])
    parser.add_argument("--bound", type=float, default=20)
    args = parser.parse_args()
    out = open(args.log, "a", buffering=1)

    def log(line):
        out.write(line + "\n")

    v4 = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    v4.bind(("127.0.0.1", 0))
    port = v4.getsockname()[1]
    v6 = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
    v6.bind(("::1", port))
    temporary = args.port_file + ".part"
    with open(temporary, "w") as f:
        f.write("%d\n" % port)
    os.rename(temporary, args.port_file)
    deadline = time.monotonic() + args.bound
    names = {v4: "ipv4", v6: "ipv6"}
    requests = 0
    while time.monotonic() < deadline and requests < 2:
        ready, _, _ = select.select([v4, v6], [], [], 0.05)
        for sock in ready:
            data, sender = sock.recvfrom(2048)
            family = names[sock]
            if len(data) < 240 or data[236:240] != COOKIE:
                log("reply %s %s" % (family, data.hex()))
                continue
            requests += 1
            codes, text = options_of(data)
            log("request %s %d %s %s" % (family, len(data), ",".join(map(str, codes)), text.decode("latin-1")))
            if family == "ipv4":
                for described in args.answer:
                    sock.sendto(answer(described), sender)
    # The client's one-byte replies to the answers.
    end = min(deadline, time.monotonic() + 1.0)
    while time.monotonic() < end:
        ready, _, _ = select.select([v4, v6], [], [], 0.05)
        for sock in ready:
            data, _ = sock.recvfrom(2048)
            log("reply %s %s" % (names[sock], data.hex()))
    log("done")


if __name__ == "__main__":
    main()
