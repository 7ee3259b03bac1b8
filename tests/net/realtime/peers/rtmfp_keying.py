"""The session keying of the profile as the test peers do it, from RFC 7016
and the profile's rules: keying-component options, static Diffie-Hellman
keys in group 2 (RFC 2409's 1024-bit MODP prime), the derived packet keys,
HMAC keys and nonces, and the protection of session packets (AES-128-CBC
with a zero IV; a sequence number when negotiated; the checksum, or an
HMAC-SHA256 tail of the negotiated length)."""

import hashlib
import hmac as hmac_module
import os

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

from rtmfp_packets import checksum, read_vlu, vlu

# RFC 2409's group 2 and RFC 3526's groups 5 and 14:
# 2^n - 2^(n-64) - 1 + 2^64 * (floor(2^(n-130) pi) + k).
MODP_PRIMES = {
    2: int("FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DDEF9519B3CD3A431B302B0A6DF25F1437"
           "4FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF", 16),
    5: int("FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DDEF9519B3CD3A431B302B0A6DF25F1437"
           "4FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF05"
           "98DA48361C55D39A69163FA8FD24CF5F83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804F1746C08CA237327FFFFFFFFFFFFFFFF", 16),
    14: int("FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DDEF9519B3CD3A431B302B0A6DF25F1437"
            "4FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE45B3DC2007CB8A163BF05"
            "98DA48361C55D39A69163FA8FD24CF5F83655D23DCA3AD961C62F356208552BB9ED529077096966D670C354E4ABC9804F1746C08CA18217C32905E462E36CE3B"
            "E39E772C180E86039B2783A2EC07A28FB5C55DF06F4C52C9DE2BCBF6955817183995497CEA956AE515D2261898FA051015728E5A8AACAA68FFFFFFFFFFFFFFFF", 16),
}
GROUP2 = MODP_PRIMES[2]
STATIC_KEY, RANDOMNESS, HMAC_OPTION, SEQUENCE_OPTION = 0x1D, 0x0E, 0x1A, 0x1E
ASKS, SENDS_WHEN_ASKED, ALWAYS_SENDS = 0x01, 0x02, 0x04


def option(kind, value=b""):
    body = vlu(kind) + value
    return vlu(len(body)) + body


def options(b):
    """{type: value} of an option list (markers skipped)."""
    at, out = 0, {}
    while at < len(b):
        length, at = read_vlu(b, at, len(b))
        if length == 0:
            continue
        kind, body = read_vlu(b, at, at + length)
        out[kind] = b[body:at + length]
        at += length
    return out


def number_bytes(n):
    return n.to_bytes((n.bit_length() + 7) // 8, "big")


def hm(key, data):
    return hmac_module.new(key, data, hashlib.sha256).digest()


class StaticKeys:
    """A peer with a static group-2 key: its certificate names the key."""

    def __init__(self):
        self.private = int.from_bytes(os.urandom(16), "big")
        self.certificate = option(STATIC_KEY, vlu(2) + number_bytes(pow(2, self.private, GROUP2)))

    def secret(self, far_certificate):
        value = options(far_certificate)[STATIC_KEY]
        group, at = read_vlu(value, 0, len(value))
        if group != 2:
            raise ValueError("the far certificate names group %d" % group)
        return number_bytes(pow(int.from_bytes(value[at:], "big"), self.private, GROUP2))


class Protection:
    """One end's packet protection: what it sends (key, HMAC length and key,
    sequence numbers) and what it takes."""

    def __init__(self, send_key, receive_key, send_hmac=(0, b""), receive_hmac=(0, b""), send_sequences=False, receive_sequences=False):
        self.send_key, self.receive_key = send_key, receive_key
        self.send_hmac, self.receive_hmac = send_hmac, receive_hmac
        self.next = 0 if send_sequences else None
        self.receive_sequences = receive_sequences

    def encrypt(self, plain):
        header = b""
        if self.next is not None:
            header += vlu(self.next)
            self.next += 1
        k, key = self.send_hmac
        body = plain + b"\xff" * ((-(len(header) + (0 if k else 2) + len(plain))) % 16)
        if not k:
            header += checksum(body).to_bytes(2, "big")
        e = Cipher(algorithms.AES(self.send_key), modes.CBC(bytes(16))).encryptor()
        packet = e.update(header + body) + e.finalize()
        return packet + (hm(key, packet)[:k] if k else b"")

    def decrypt(self, packet):
        """The plain packet, or None."""
        k, key = self.receive_hmac
        if len(packet) < k + 16 or (len(packet) - k) % 16:
            return None
        if k:
            if hm(key, packet[:-k])[:k] != packet[-k:]:
                return None
            packet = packet[:-k]
        d = Cipher(algorithms.AES(self.receive_key), modes.CBC(bytes(16))).decryptor()
        plain = d.update(packet) + d.finalize()
        at = 0
        if self.receive_sequences:
            _, at = read_vlu(plain, 0, 14)
        if not k:
            stored = int.from_bytes(plain[at:at + 2], "big")
            at += 2
            if checksum(plain[at:]) != stored:
                return None
        return plain[at:]


def session_keys(secret, initiator_component, responder_component, initiator):
    """(send key, receive key, send HMAC key, receive HMAC key, near nonce,
    far nonce) of one end."""
    initiator_send = hm(secret, hm(responder_component, initiator_component))
    responder_send = hm(secret, hm(initiator_component, responder_component))
    send, receive = (initiator_send, responder_send) if initiator else (responder_send, initiator_send)
    own, far = (initiator_component, responder_component) if initiator else (responder_component, initiator_component)
    return send[:16], receive[:16], hm(secret, send), hm(secret, receive), hm(secret, own), hm(secret, far)


def counted_field(value, at):
    n, at = read_vlu(value, at, len(value))
    return value[at:at + n], at + n


def receive_protection(keys, component):
    """What a peer takes from the far end, by the far end's own 0x1a and
    0x1e flags in its component: an HMAC when it always sends one, sequence
    numbers likewise."""
    found = options(component)
    flags, at = found.get(HMAC_OPTION, b"\x00\x00")[0], 1
    length, _ = read_vlu(found.get(HMAC_OPTION, b"\x00\x00"), at, len(found.get(HMAC_OPTION, b"\x00\x00")))
    hmac = (length, keys[3]) if flags & ALWAYS_SENDS else (0, b"")
    sequences = bool(found.get(SEQUENCE_OPTION, b"\x00")[0] & ALWAYS_SENDS)
    return Protection(keys[0], keys[1], receive_hmac=hmac, receive_sequences=sequences)


# A peer that neither sends nor asks for HMACs or sequence numbers.
NEGOTIATION = option(HMAC_OPTION, bytes([0, 0])) + option(SEQUENCE_OPTION, bytes([0]))
