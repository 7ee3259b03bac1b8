#!/usr/bin/env python3
"""Group datagrams, written from their published form: a specifier's
identity is its text up to the first zero-length option ("G:" included);
the cipher key is the first 16 bytes of SHA-256 of the identity and the
MAC key the identity's characters. A datagram is AES-128-CBC (zero IV) of
the option list filled with zero bytes to whole blocks, then the first 8
bytes of HMAC-SHA-256 of that ciphertext.

Reads the file named by the first argument, one request a line:
  seal SPECIFIER PAYLOAD_HEX      -> the datagram in hex
  open SPECIFIER DATAGRAM_HEX     -> "options" and TYPE:VALUE_HEX words, or
                                     "bad-size" / "bad-tag"
  announce FINGERPRINT_HEX [solicit] -> the option list of an announcement
  options [TYPE:VALUE_HEX ...]       -> the option list of those options
  send ADDRESS:PORT DATAGRAM_HEX     -> "sent N": the bytes sent in one UDP
                                     datagram (multicast only inside the
                                     tests' private network namespace)
and writes one line for each."""
import hashlib
import hmac
import os
import socket
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes  # noqa: E402

from rtmfp_packets import read_vlu, vlu  # noqa: E402


def option(kind, value=b""):
    body = vlu(kind) + value
    return vlu(len(body)) + body


def identity(text):
    data = bytes.fromhex(text[2:])
    at = 0
    while at < len(data):
        start = at
        length, at = read_vlu(data, at, len(data))
        if length == 0:
            return text[: 2 + 2 * start]
        at += length
    return text


def keys(text):
    ident = identity(text).encode()
    return hashlib.sha256(ident).digest()[:16], ident


def seal(text, payload):
    key, mac = keys(text)
    payload += b"\0" * (-len(payload) % 16)
    enc = Cipher(algorithms.AES(key), modes.CBC(b"\0" * 16)).encryptor()
    body = enc.update(payload) + enc.finalize()
    return body + hmac.new(mac, body, hashlib.sha256).digest()[:8]


def open_(text, datagram):
    key, mac = keys(text)
    if len(datagram) > 8192 or len(datagram) < 8 or (len(datagram) - 8) % 16:
        return "bad-size"
    body, tag = datagram[:-8], datagram[-8:]
    if not hmac.compare_digest(hmac.new(mac, body, hashlib.sha256).digest()[:8], tag):
        return "bad-tag"
    dec = Cipher(algorithms.AES(key), modes.CBC(b"\0" * 16)).decryptor()
    plain = dec.update(body) + dec.finalize()
    words = ["options"]
    at = 0
    while at < len(plain):
        try:
            length, at = read_vlu(plain, at, len(plain))
            if length == 0:
                continue
            end = at + length
            kind, at = read_vlu(plain, at, end)
        except ValueError:
            break
        words.append("%d:%s" % (kind, plain[at:end].hex()))
        at = end
    return " ".join(words)


def main():
    out = []
    for line in open(sys.argv[1]):
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "seal":
            out.append(seal(parts[1], bytes.fromhex(parts[2] if len(parts) > 2 else "")).hex())
        elif parts[0] == "open":
            out.append(open_(parts[1], bytes.fromhex(parts[2] if len(parts) > 2 else "")))
        elif parts[0] == "announce":
            payload = option(26, bytes.fromhex(parts[1]))
            if len(parts) > 2:
                payload += option(42)
            out.append(payload.hex())
        elif parts[0] == "options":
            payload = b""
            for word in parts[1:]:
                kind, value = word.split(":")
                payload += option(int(kind), bytes.fromhex(value))
            out.append(payload.hex())
        elif parts[0] == "send":
            host, port = parts[1].rsplit(":", 1)
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
                s.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 1)
                out.append("sent %d" % s.sendto(bytes.fromhex(parts[2]), (host, int(port))))
    print("\n".join(out))


main()
