#!/usr/bin/python3
"""Writes the WebSocket client target's seeds into the folder named on the
command line. Each is a step byte (the size of the pieces fed) and then a
server's bytes: either its handshake answer and frames (read by the link
that still waits for the answer), or frames alone (read by the link whose
handshake is done): text, binary, fragments, control frames, the extended
lengths, and the faults a server may send."""

import base64
import hashlib
import struct
import sys
from pathlib import Path

sys.dont_write_bytecode = True   # nothing written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "support"))
from seed_folder import write_seeds  # noqa: E402

GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
KEY = base64.b64encode(bytes(16))   # the target's nonce is all zeros
ACCEPT = base64.b64encode(hashlib.sha1(KEY + GUID).digest()).decode()


def frame(opcode, payload=b"", fin=True, mask=None, rsv=0):
    head = bytes([(0x80 if fin else 0) | rsv << 4 | opcode])
    n = len(payload)
    mask_bit = 0x80 if mask else 0
    if n < 126:
        head += bytes([mask_bit | n])
    elif n < 0x10000:
        head += bytes([mask_bit | 126]) + struct.pack(">H", n)
    else:
        head += bytes([mask_bit | 127]) + struct.pack(">Q", n)
    if mask:
        head += mask
        payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
    return head + payload


def answer(extra=""):
    return ("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            f"Sec-WebSocket-Accept: {ACCEPT}\r\n{extra}\r\n").encode()


def close(code, reason=b""):
    return frame(8, struct.pack(">H", code) + reason)


FRAMES = {
    "text": frame(1, b"hello"),
    "text-utf8": frame(1, "h\u00e9llo \u4e16\u754c".encode()),
    "binary": frame(2, bytes(range(256))),
    "length-16": frame(2, bytes(300)),
    "length-64": frame(2, b"\xab" * 70000),
    "fragments": frame(1, b"hel", fin=False) + frame(0, b"l", fin=False) + frame(0, b"o"),
    "ping-inside-fragments": frame(2, b"ab", fin=False) + frame(9, b"p") + frame(0, b"cd"),
    "ping-pong": frame(9, b"are you there") + frame(10, b"yes"),
    "close": close(1000, b"bye"),
    "close-then-text": close(1001) + frame(1, b"after"),
    "close-empty": frame(8),
    "messages": frame(1, b"one") + frame(2, b"two") + frame(1, b"") + frame(1, b"four"),
    # Faults: a masked frame from the server, reserved bits, an unknown
    # opcode, a control frame too long or fragmented, a continuation with
    # nothing to continue, bad UTF-8, a close with a one-byte body or a
    # reserved code, a length past the cap, a frame cut short.
    "masked": frame(1, b"masked", mask=b"\x01\x02\x03\x04"),
    "reserved-bits": frame(1, b"x", rsv=4),
    "opcode-unknown": frame(3, b"x"),
    "control-too-long": frame(9, b"p" * 126),
    "control-fragmented": frame(9, b"p", fin=False),
    "continuation-alone": frame(0, b"lost"),
    "text-bad-utf8": frame(1, b"\xc3\x28\xff"),
    "text-split-utf8": frame(1, "\u4e16".encode()[:2], fin=False) + frame(0, "\u4e16".encode()[2:]),
    "close-one-byte": frame(8, b"\x03"),
    "close-reserved-code": close(1005),
    "length-past-cap": bytes([0x82, 127]) + struct.pack(">Q", (16 << 20) + 1) + b"\x00" * 16,
    "length-high-bit": bytes([0x82, 127]) + struct.pack(">Q", 1 << 63),
    "length-not-minimal": bytes([0x81, 126, 0, 3]) + b"abc",
    "cut-header": b"\x81",
    "cut-payload": frame(2, bytes(100))[:40],
}

ANSWERS = {
    "answer": answer() + frame(1, b"hello"),
    "answer-protocol": answer("Sec-WebSocket-Protocol: echo-protocol\r\n") + frame(2, b"\x00\x01"),
    "answer-other-protocol": answer("Sec-WebSocket-Protocol: other\r\n"),
    "answer-extension": answer("Sec-WebSocket-Extensions: permessage-deflate\r\n"),
    "answer-wrong-accept": answer().replace(ACCEPT.encode(), base64.b64encode(bytes(20))),
    "answer-no-upgrade": b"HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\n\r\n",
    "answer-refused": b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n",
    "answer-http10": answer().replace(b"HTTP/1.1", b"HTTP/1.0"),
    "answer-bare-newlines": answer().replace(b"\r\n", b"\n"),
    "answer-cut": answer()[:50],
    "answer-endless-header": b"HTTP/1.1 101 Switching Protocols\r\nX: " + b"a" * 9000,
}


def main():
    seeds = {name: steps + data for steps, table in ((b"\x3f", FRAMES), (b"\x00", ANSWERS)) for name, data in table.items()}
    # The ordinary ones again, fed a few bytes at a time.
    for name in ("fragments", "ping-inside-fragments", "messages"):
        seeds[name + "-in-pieces"] = b"\x02" + FRAMES[name]
    seeds["answer-in-pieces"] = b"\x04" + ANSWERS["answer"]
    write_seeds(sys.argv[1], seeds)


if __name__ == "__main__":
    main()
