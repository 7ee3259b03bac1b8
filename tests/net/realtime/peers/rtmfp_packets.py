"""The packets of RFC 7016 as the test peers write and read them, from the
published text and the profile's rules: variable-length unsigned integers,
the 16-bit checksum, the default-key protection (AES-128-CBC with a zero
IV, the checksum in front, 0xff fill), the scrambled session id, the
packet header and its chunks."""

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

DEFAULT_KEY = b"Kvell Trading 71"


def vlu(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def read_vlu(b, at, end):
    n = 0
    while True:
        if at >= end:
            raise ValueError("short VLU")
        byte = b[at]
        at += 1
        n = n << 7 | (byte & 0x7F)
        if not byte & 0x80:
            return n, at


def checksum(data):
    total = 0
    for i in range(0, len(data) - 1, 2):
        total += data[i] << 8 | data[i + 1]
    if len(data) % 2:
        total += data[-1]
    total = (total >> 16) + (total & 0xFFFF)
    total += total >> 16
    return ~total & 0xFFFF


def counted(b):
    return vlu(len(b)) + b


def scramble(session_id, packet):
    """The 4 bytes in front of PACKET: the id XOR its first two words."""
    words = session_id.to_bytes(4, "little")
    padded = packet + bytes(8)
    return bytes(words[k] ^ padded[k] ^ padded[4 + k] for k in range(4))


def seal(plain, session_id=0, key=DEFAULT_KEY):
    body = plain + b"\xff" * ((-(2 + len(plain))) % 16)
    e = Cipher(algorithms.AES(key), modes.CBC(bytes(16))).encryptor()
    packet = e.update(checksum(body).to_bytes(2, "big") + body) + e.finalize()
    return scramble(session_id, packet) + packet


def unseal(datagram, key=DEFAULT_KEY):
    """(session id, plain packet or None when the checksum fails)."""
    packet = datagram[4:]
    session_id = int.from_bytes(bytes(a ^ b for a, b in zip(datagram[:4], scramble(0, packet))), "little")
    d = Cipher(algorithms.AES(key), modes.CBC(bytes(16))).decryptor()
    plain = d.update(packet) + d.finalize()
    stored, body = int.from_bytes(plain[:2], "big"), plain[2:]
    return session_id, body if checksum(body) == stored else None


def chunks(body):
    """(flags, [(type, value)]) of a plain packet; the fill ends the walk."""
    flags, at = body[0], 1
    at += 2 if flags & 0x08 else 0
    at += 2 if flags & 0x04 else 0
    out = []
    while at + 3 <= len(body):
        kind, length = body[at], int.from_bytes(body[at + 1:at + 3], "big")
        if kind == 0xFF or at + 3 + length > len(body):
            break
        out.append((kind, body[at + 3:at + 3 + length]))
        at += 3 + length
    return flags, out


def startup(kind, value):
    """A startup-mode packet (flags 0x0b, timestamp 0) of one chunk, sealed for session id 0."""
    return seal(bytes([0x0B, 0, 0, kind]) + len(value).to_bytes(2, "big") + value)


def chunk(kind, value):
    return bytes([kind]) + len(value).to_bytes(2, "big") + value


def user_data(found):
    """The fragments of User Data and Next User Data chunks: (flow id,
    sequence number, flags, {option type: value}, data)."""
    out = []
    for kind, value in found:
        if kind not in (0x10, 0x11) or not value:
            continue
        flags, at = value[0], 1
        if kind == 0x10:
            flow, at = read_vlu(value, at, len(value))
            sequence, at = read_vlu(value, at, len(value))
            _, at = read_vlu(value, at, len(value))
        elif out:
            flow, sequence = out[-1][0], out[-1][1] + 1
        else:
            continue
        found_options = {}
        if flags & 0x80:
            while True:
                n, at = read_vlu(value, at, len(value))
                if n == 0:
                    break
                option_type, body = read_vlu(value, at, at + n)
                found_options[option_type] = value[body:at + n]
                at += n
        out.append((flow, sequence, flags, found_options, value[at:]))
    return out


def fragments(found):
    """The fragments of User Data and Next User Data chunks: (flow id,
    sequence number, flags, data)."""
    return [(flow, sequence, flags, data) for flow, sequence, flags, _, data in user_data(found)]


def acknowledgements(found):
    """The (flow id, buffer blocks, cumulative) of each 0x51 chunk."""
    out = []
    for kind, value in found:
        if kind == 0x51:
            flow, at = read_vlu(value, 0, len(value))
            blocks, at = read_vlu(value, at, len(value))
            cumulative, at = read_vlu(value, at, len(value))
            out.append((flow, blocks, cumulative))
    return out
