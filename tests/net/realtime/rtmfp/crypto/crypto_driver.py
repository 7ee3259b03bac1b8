"""What the cryptography's differential scripts (and the instance's
initiator test) share: the MODP primes of RFC 2409 (group 2) and RFC 3526
(groups 5 and 14), RFC 7016's variable-length integers, the packet
checksum, and the run of the driver over lines of input, one answer a
line."""

import sys

import children

# 2^n - 2^(n-64) - 1 + 2^64 * (floor(2^(n-130) pi) + k).
PRIMES = {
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


def drive(driver, mode, lines):
    result = children.run([driver, mode], input="\n".join(lines) + "\n", capture_output=True, text=True)
    out = result.stdout.splitlines()
    if result.returncode != 0 or len(out) != len(lines):
        sys.exit(f"{mode}: {len(out)} answers to {len(lines)} lines, status {result.returncode}: {result.stderr}")
    print(f"{mode}: {len(lines)} cases")
    return out


def hb(b):
    return b.hex() if b else "-"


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
