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
and writes one line for each."""
import hashlib
import hmac
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes


def vlu(data, at):
    value = 0
    while at < len(data):
        b = data[at]
        at += 1
        value = (value << 7) | (b & 0x7F)
        if not b & 0x80:
            return value, at
    return None, at


def enc_vlu(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def option(kind, value=b""):
    body = enc_vlu(kind) + value
    return enc_vlu(len(body)) + body


def identity(text):
    data = bytes.fromhex(text[2:])
    at = 0
    while at < len(data):
        start = at
        length, at = vlu(data, at)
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
        length, at = vlu(plain, at)
        if length is None:
            break
        if length == 0:
            continue
        end = at + length
        kind, at = vlu(plain, at)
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
    print("\n".join(out))


main()
