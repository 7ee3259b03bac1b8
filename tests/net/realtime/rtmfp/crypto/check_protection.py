"""The packet protection and key agreement against a model written here
from the profile's rules, over python3-cryptography's AES-CBC and Python's
hmac: packets under the default session key cross both ways (and come out
byte for byte the same), and the model opens a session as initiator with
the library as responder (static and ephemeral keys), asking for HMACs of 10
bytes (or none) and sequence numbers; the derived nonces agree, each side decrypts the
other's packets, and replayed or altered packets are refused. The library's
side is seeded, so a second run with the same seed answers alike; the
model's packets, made from the first answer, go to the second run."""

import random
import sys

import crypto_driver
from crypto_driver import PRIMES, checksum, hb, read_vlu, vlu
from rtmfp_keying import hm, number_bytes, option, options
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

DRIVER = sys.argv[1]
rng = random.Random(7016)
failures = []
DEFAULT_KEY = b"Kvell Trading 71"
P2, P14 = PRIMES[2], PRIMES[14]


def drive(mode, lines):
    return crypto_driver.drive(DRIVER, mode, lines)


def unhex(t):
    return b"" if t == "-" else bytes.fromhex(t)


def random_bytes(n):
    return bytes(rng.getrandbits(8) for _ in range(n))


class Side:
    """One end's packet protection as the rules give it."""

    def __init__(self, send_key, receive_key, send_hmac=None, receive_hmac=None, hmac_length=0, sequences=False):
        self.send_key, self.receive_key = send_key, receive_key
        self.send_hmac, self.receive_hmac, self.k = send_hmac, receive_hmac, hmac_length
        self.next = 0 if sequences else None
        self.window = set() if sequences else None

    def encrypt(self, plain):
        header = b""
        if self.next is not None:
            header += vlu(self.next)
            self.next += 1
        fill = (-(len(header) + (0 if self.k else 2) + len(plain))) % 16
        body = plain + b"\xff" * fill
        if not self.k:
            header += checksum(body).to_bytes(2, "big")
        e = Cipher(algorithms.AES(self.send_key), modes.CBC(bytes(16))).encryptor()
        packet = e.update(header + body) + e.finalize()
        if self.k:
            packet += hm(self.send_hmac, packet)[:self.k]
        return packet

    def decrypt(self, packet):
        k = self.k
        if len(packet) < k + 16 or (len(packet) - k) % 16:
            return None
        if k:
            if hm(self.receive_hmac, packet[:-k])[:k] != packet[-k:]:
                return None
            packet = packet[:-k]
        d = Cipher(algorithms.AES(self.receive_key), modes.CBC(bytes(16))).decryptor()
        plain = d.update(packet) + d.finalize()
        at = 0
        if self.window is not None:
            try:
                seq, at = read_vlu(plain, 0, 14)
            except ValueError:
                return None
            if seq in self.window:
                return None
        if not k:
            stored = int.from_bytes(plain[at:at + 2], "big")
            at += 2
            if checksum(plain[at:]) != stored:
                return None
        if self.window is not None:
            self.window.add(seq)
            ranges = sum(1 for n in self.window if n - 1 not in self.window)
            if ranges > 1 and seq > 32:
                self.window.update(range(0, seq - 32 + 1))
        return plain[at:]


def filled(plain, header):
    return plain + b"\xff" * ((-(header + len(plain))) % 16)


def check_default_key():
    model = Side(DEFAULT_KEY, DEFAULT_KEY)
    plains = [random_bytes(n) for n in [0, 1, 13, 14, 15, 16, 30, 31, 1200] + [rng.randint(0, 1400) for _ in range(150)]]
    lines = [f"enc {hb(p)}" for p in plains]
    ours = [model.encrypt(p) for p in plains]
    altered = [bytearray(c) for c in ours[:20]]
    for a in altered:
        a[rng.randrange(len(a))] ^= 1 << rng.randrange(8)
    lines += [f"dec {c.hex()}" for c in ours] + [f"dec {bytes(a).hex()}" for a in altered] + ["dec " + ours[5].hex()[:-2]]
    got = drive("default", lines)
    n = len(plains)
    for p, c, g in zip(plains, ours, got[:n]):
        if g != c.hex():
            failures.append(f"default key: {len(p)} bytes encrypted differently")
        elif model.decrypt(unhex(g)) != filled(p, 2):
            failures.append(f"default key: the model does not read back {len(p)} bytes")
    for p, g in zip(plains, got[n:2 * n]):
        if g != hb(filled(p, 2)):
            failures.append(f"default key: {len(p)} bytes of the model not decrypted: {g[:40]}")
    for g in got[2 * n:]:
        if g != "refused":
            failures.append(f"default key: an altered or cut packet was taken: {g[:40]}")
    if len(ours[3]) != 16 or len(ours[4]) != 32:
        failures.append("default key: 14 bytes do not give 16, or 15 do not give 32")


def initiator(kind, with_hmac):
    """The model's certificate, offer and private key: static (group 2) or ephemeral (group 14)."""
    if kind == "static":
        x = int.from_bytes(random_bytes(16), "big")
        cert = option(0x1D, vlu(2) + number_bytes(pow(2, x, P2)))
        offer = option(0x1D, vlu(2)) + option(0x0E, random_bytes(64))
        group = 2
    else:
        x = int.from_bytes(random_bytes(48), "big")
        cert = option(0x0A) + option(0x0E, random_bytes(64)) + b"".join(option(0x15, vlu(g)) for g in (2, 5, 14))
        offer = option(0x0D, vlu(14) + number_bytes(pow(2, x, P14)))
        group = 14
    # Ask for sequence numbers and send them when asked; HMACs the same, or never.
    offer += option(0x1A, bytes([0x03, 10]) if with_hmac else bytes([0x00, 0])) + option(0x1E, bytes([0x03]))
    return cert, offer, x, group


def check_session(kind, seed, with_hmac=True):
    cert, offer, x, group = initiator(kind, with_hmac)
    k = 10 if with_hmac else 0
    header = 1 if with_hmac else 3   # a sequence byte, then the checksum without HMAC
    kind_text = kind + ("" if with_hmac else " without HMAC")
    first = drive("respond", [f"{kind} {seed} {cert.hex()} {offer.hex()} - -"])[0].split()
    if len(first) != 6:
        failures.append(f"{kind_text}: the library did not answer: {first}")
        return
    their_cert, answer = unhex(first[0]), unhex(first[1])
    reply = options(answer)
    # It sends sequence numbers and asks for them; it sends HMACs when asked and asks for them.
    if reply.get(0x1A) != (bytes([0x05, 10]) if with_hmac else bytes([0x01, 0])) or reply.get(0x1E) != bytes([0x05]):
        failures.append(f"{kind_text}: the answer does not say it sends and asks: {answer[:8].hex()}")
    cert_options = options(their_cert)
    if 0x1D in cert_options:
        g, at = read_vlu(cert_options[0x1D], 0, len(cert_options[0x1D]))
        far_key = cert_options[0x1D][at:]
    else:
        g, at = read_vlu(reply[0x0D], 0, len(reply[0x0D]))
        far_key = reply[0x0D][at:]
    if g != group:
        failures.append(f"{kind_text}: group {g}, expected {group}")
        return
    secret = number_bytes(pow(int.from_bytes(far_key, "big"), x, PRIMES[group]))
    encryption = hm(secret, hm(answer, offer))
    decryption = hm(secret, hm(offer, answer))
    model = Side(encryption[:16], decryption[:16], hm(secret, encryption), hm(secret, decryption), k, True)
    near, far = hm(secret, offer), hm(secret, answer)
    if unhex(first[2]) != far or unhex(first[3]) != near:
        failures.append(f"{kind_text}: the nonces do not cross")

    plains = [random_bytes(n) for n in (0, 14, 15, 16, 100, 1200)]
    packets = [model.encrypt(p) for p in plains]
    replay = packets[1]
    altered = bytearray(model.encrypt(b"altered"))
    altered[-1] ^= 0x40
    cut = packets[4][:-1]
    sent = packets + [replay, bytes(altered), cut]
    theirs_plain = [random_bytes(n) for n in (1, 15, 31, 500)]
    line = f"{kind} {seed} {cert.hex()} {offer.hex()} {','.join(p.hex() for p in sent)} {','.join(p.hex() for p in theirs_plain)}"
    second = drive("respond", [line])[0].split()
    if second[:4] != first[:4]:
        failures.append(f"{kind_text}: a second run with the same seed answered differently")
    results = second[4].split(",")
    for p, r in zip(plains, results):
        if r != hb(filled(p, header)):
            failures.append(f"{kind_text}: {len(p)} bytes of the model not decrypted: {r[:40]}")
    for what, r in zip(("replayed", "altered", "cut"), results[len(plains):]):
        if r != "refused":
            failures.append(f"{kind_text}: a {what} packet was taken")
    for p, c in zip(theirs_plain, second[5].split(",")):
        packet = unhex(c)
        if len(packet) != len(filled(p, header)) + header + k:
            failures.append(f"{kind_text}: {len(p)} bytes gave a packet of {len(packet)}")
        if model.decrypt(packet) != filled(p, header):
            failures.append(f"{kind_text}: the model does not read the library's {len(p)}-byte packet")
    if model.decrypt(unhex(second[5].split(",")[0])) is not None:
        failures.append(f"{kind_text}: the model took a replayed packet")


check_default_key()
check_session("static", 41)
check_session("ephemeral", 42)
check_session("static", 43, with_hmac=False)
for f in failures[:20]:
    print("FAIL", f)
print(f"{len(failures)} differences")
sys.exit(1 if failures else 0)
