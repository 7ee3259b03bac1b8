#!/usr/bin/python3
"""Writes route-netlink datagrams into the folder named on the command line:
link and address changes (new and deleted, IPv4 and IPv6, with their
attributes), several messages in one datagram, the end marker, an error,
messages of other kinds, and lengths that do not hold."""

import socket
import struct
import sys
from pathlib import Path

sys.dont_write_bytecode = True   # nothing written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from seed_folder import write_seeds  # noqa: E402

RTM_NEWLINK, RTM_DELLINK, RTM_NEWADDR, RTM_DELADDR, RTM_NEWROUTE = 16, 17, 20, 21, 24
NLMSG_NOOP, NLMSG_ERROR, NLMSG_DONE = 1, 2, 3
IFLA_IFNAME, IFLA_MTU = 3, 4
IFA_ADDRESS, IFA_LOCAL, IFA_LABEL = 1, 2, 3


def align(b):
    return b + bytes(-len(b) % 4)


def attribute(kind, value):
    return align(struct.pack("=HH", 4 + len(value), kind) + value)


def message(kind, body, sequence=1, flags=0, length=None):
    body = align(body)
    return struct.pack("=IHHII", length if length is not None else 16 + len(body), kind, flags, sequence, 0) + body


def link(kind, index, name, up=True):
    info = struct.pack("=BxHiII", socket.AF_UNSPEC, 1, index, 0x1 | (0x40 if up else 0), 0xFFFFFFFF)
    return message(kind, info + attribute(IFLA_IFNAME, name + b"\0") + attribute(IFLA_MTU, struct.pack("=I", 1500)))


def address(kind, family, index, raw, prefix):
    info = struct.pack("=BBBBi", family, prefix, 0, 0, index)
    return message(kind, info + attribute(IFA_ADDRESS, raw) + attribute(IFA_LOCAL, raw) + attribute(IFA_LABEL, b"eth0\0"))


V4 = socket.inet_pton(socket.AF_INET, "192.168.1.20")
V6 = socket.inet_pton(socket.AF_INET6, "fe80::1")

SEEDS = {
    "new-link": link(RTM_NEWLINK, 2, b"eth0"),
    "link-down": link(RTM_NEWLINK, 2, b"eth0", up=False),
    "del-link": link(RTM_DELLINK, 3, b"wlan0"),
    "new-address-v4": address(RTM_NEWADDR, socket.AF_INET, 2, V4, 24),
    "new-address-v6": address(RTM_NEWADDR, socket.AF_INET6, 2, V6, 64),
    "del-address": address(RTM_DELADDR, socket.AF_INET, 2, V4, 24),
    "several": link(RTM_NEWLINK, 2, b"eth0") + address(RTM_NEWADDR, socket.AF_INET, 2, V4, 24)
    + address(RTM_DELADDR, socket.AF_INET6, 2, V6, 64) + message(NLMSG_DONE, struct.pack("=i", 0)),
    "other-kinds": message(RTM_NEWROUTE, bytes(12)) + message(NLMSG_NOOP, b"") + link(RTM_NEWLINK, 1, b"lo"),
    "done": message(NLMSG_DONE, struct.pack("=i", 0)),
    "error": message(NLMSG_ERROR, struct.pack("=i", -1) + bytes(16)),
    "change-after-done": message(NLMSG_DONE, struct.pack("=i", 0)) + link(RTM_NEWLINK, 2, b"eth0"),
    # Lengths that do not hold: shorter than a header, past the datagram,
    # zero, unaligned, and a datagram cut inside its second message.
    "length-short": message(RTM_NEWLINK, bytes(16), length=8),
    "length-past-end": message(RTM_NEWADDR, bytes(8), length=4096),
    "length-zero": message(RTM_NEWLINK, bytes(16), length=0) + link(RTM_NEWLINK, 2, b"eth0"),
    "length-unaligned": message(RTM_NEWLINK, bytes(16), length=31) + link(RTM_NEWLINK, 2, b"eth0"),
    "cut": (link(RTM_NEWLINK, 2, b"eth0") + address(RTM_NEWADDR, socket.AF_INET, 2, V4, 24))[:70],
    "attribute-past-message": message(RTM_NEWLINK, bytes(16) + struct.pack("=HH", 200, IFLA_IFNAME) + b"eth0"),
    "header-only": struct.pack("=IHHII", 16, RTM_NEWLINK, 0, 1, 0),
}


def main():
    write_seeds(sys.argv[1], SEEDS)


if __name__ == "__main__":
    main()
