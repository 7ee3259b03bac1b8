"""The library's cryptography against outside references: modular powers
against Python's pow (up to 2048 bits, with the even-modulus refusal),
SHA-256 against hashlib over lengths around the block edges, HMAC against
Python's hmac on the RFC 4231 cases (the 131-byte key included) and random
keys, the checksum against a ones'-complement sum written from RFC 1071,
AES-CBC against python3-cryptography, and Diffie-Hellman over the MODP
groups of RFC 2409 and RFC 3526 (agreeing both ways, equal to pow)."""

import hashlib
import hmac
import random
import sys

import crypto_driver
from crypto_driver import PRIMES, hb
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

DRIVER = sys.argv[1]
rng = random.Random(2104)
failures = []


def drive(mode, lines):
    return crypto_driver.drive(DRIVER, mode, lines)


def hx(n):
    text = format(n, "x")
    return "0" + text if len(text) % 2 else text


def check_modpow():
    lines, want = [], []
    for _ in range(1000):
        bits = rng.choice([8, 32, 64, 100, 256, 512, 1024, 1536, 2048])
        n = rng.getrandbits(bits) | 1 | (1 << (bits - 1))
        a = rng.getrandbits(rng.randint(1, bits + 40))
        e = rng.getrandbits(rng.randint(0, bits)) if rng.random() < 0.95 else 0
        lines.append(f"{hx(a)} {hx(e) if e else '00'} {hx(n)}")
        want.append(hx(pow(a, e, n)) if pow(a, e, n) else "0")
    lines.append("03 05 0a"); want.append("error 4")
    lines.append("03 05 0c"); want.append("error 4")
    for line, got, w in zip(lines, drive("modpow", lines), want):
        got = got.lstrip("0") or "0"
        w = w.lstrip("0") or "0"
        if got != w:
            failures.append(f"modpow {line[:60]}...: {got[:40]}, expected {w[:40]}")


def check_digests():
    datas = [b"", b"abc"] + [bytes(rng.getrandbits(8) for _ in range(n)) for n in (55, 56, 63, 64, 65, 119, 120, 1000, 1200)]
    for data, got in zip(datas, drive("sha256", [hb(d) for d in datas])):
        if got != hashlib.sha256(data).hexdigest():
            failures.append(f"sha256 of {len(data)} bytes: {got}")
    cases = [  # RFC 4231, test cases 1 to 7
        (b"\x0b" * 20, b"Hi There"),
        (b"Jefe", b"what do ya want for nothing?"),
        (b"\xaa" * 20, b"\xdd" * 50),
        (bytes(range(1, 26)), b"\xcd" * 50),
        (b"\x0c" * 20, b"Test With Truncation"),
        (b"\xaa" * 131, b"Test Using Larger Than Block-Size Key - Hash Key First"),
        (b"\xaa" * 131, b"This is a test using a larger than block-size key and a larger than block-size data. The key needs to be hashed "
                        b"before being used by the HMAC algorithm."),
    ]
    cases += [(bytes(rng.getrandbits(8) for _ in range(rng.randint(0, 200))), bytes(rng.getrandbits(8) for _ in range(rng.randint(0, 300))))
              for _ in range(200)]
    for (key, data), got in zip(cases, drive("hmac", [f"{hb(k)} {hb(d)}" for k, d in cases])):
        if got != hmac.new(key, data, hashlib.sha256).hexdigest():
            failures.append(f"hmac key {len(key)} data {len(data)}: {got}")
    buffers = [bytes(rng.getrandbits(8) for _ in range(rng.randint(0, 1500))) for _ in range(10000)]
    for data, got in zip(buffers, drive("checksum", [hb(d) for d in buffers])):
        total = 0
        for i in range(0, len(data) - 1, 2):
            total += data[i] << 8 | data[i + 1]
        if len(data) % 2:
            total += data[-1]
        while total >> 16:
            total = (total >> 16) + (total & 0xFFFF)
        if int(got, 16) != (~total & 0xFFFF):
            failures.append(f"checksum of {len(data)} bytes: {got}")


def check_aes():
    lines, want = [], []
    for _ in range(300):
        key = bytes(rng.getrandbits(8) for _ in range(rng.choice([16, 24, 32])))
        iv = bytes(rng.getrandbits(8) for _ in range(16))
        data = bytes(rng.getrandbits(8) for _ in range(16 * rng.randint(1, 80)))
        e = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
        lines.append(f"{key.hex()} {iv.hex()} {data.hex()}")
        want.append(f"{(e.update(data) + e.finalize()).hex()} {data.hex()}")
    for line, got, w in zip(lines, drive("aescbc", lines), want):
        if got != w:
            failures.append(f"aes-cbc {line[:40]}...")


def check_dh():
    lines, want = [], []
    for group, prime in PRIMES.items():
        size = (prime.bit_length() + 7) // 8
        for _ in range(4):
            a = rng.getrandbits(256) | 1
            b = rng.getrandbits(256) | 1
            ya, yb = pow(2, a, prime), pow(2, b, prime)
            secret = pow(yb, a, prime)
            lines.append(f"2 {prime.to_bytes(size, 'big').hex()} {hx(a)} {hx(b)}")
            want.append(f"{hx(ya)} {hx(yb)} {hx(secret)} {hx(secret)}")
    for line, got, w in zip(lines, drive("dh", lines), want):
        if got != w:
            failures.append(f"dh: {got[:80]}, expected {w[:80]}")


check_modpow()
check_digests()
check_aes()
check_dh()
for f in failures[:20]:
    print("FAIL", f)
print(f"{len(failures)} differences")
sys.exit(1 if failures else 0)
