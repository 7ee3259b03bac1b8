"""The peer-to-peer library's base against outside references: VLU coding
against an RFC 7016 coder written here from the RFC, 256-bit ring numbers
against Python's integers modulo 2^256 (fromFraction against
floor(Fraction(x) * 2^256)), range sets against a model of sorted disjoint
intervals near 0 and 2^64 - 1, and IPv6 text against ipaddress's compressed
form (RFC 5952), with the two dotted-quad forms the library writes
asserted apart."""

import ipaddress
import random
import sys
from fractions import Fraction

import children

DRIVER = sys.argv[1]
M256 = 1 << 256
MAX64 = (1 << 64) - 1
rng = random.Random(7016)
failures = []


def drive(mode, lines):
    result = children.run([DRIVER, mode], input="\n".join(lines) + "\n", capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{mode}: driver failed: {result.stderr}")
    out = result.stdout.splitlines()
    if len(out) != len(lines):
        sys.exit(f"{mode}: {len(out)} answers to {len(lines)} lines")
    print(f"{mode}: {len(lines)} cases")
    return out


def rfc_vlu(value):
    """RFC 7016 section 2.1.2: 7 bits a byte, most significant first, every byte
    but the last with its high bit set."""
    groups = []
    while True:
        groups.append(value & 0x7F)
        value >>= 7
        if not value:
            break
    groups.reverse()
    return bytes([g | 0x80 for g in groups[:-1]] + [groups[-1]])


def check_vlu():
    values = [0, 1, 127, 128, 16383, 16384, MAX64, MAX64 - 1, 1 << 63]
    values += [rng.getrandbits(rng.randint(1, 64)) for _ in range(10000)]
    for value, line in zip(values, drive("vlu", [str(v) for v in values])):
        encoded, decoded, used = line.split()
        expected = rfc_vlu(value)
        if bytes.fromhex(encoded) != expected or int(decoded) != value or int(used) != len(expected):
            failures.append(f"vlu {value}: {line}, expected {expected.hex()}")


def h(n):
    return format(n % M256, "064x")


def check_u256():
    specials = [0, 1, M256 - 1, 1 << 255, (1 << 255) - 1, (1 << 255) + 1]
    numbers = specials + [rng.getrandbits(256) for _ in range(400)]
    lines, expected = [], []
    for _ in range(4000):
        a, b, c = rng.choice(numbers), rng.choice(numbers), rng.choice(numbers)
        op = rng.choice(["add", "sub", "neg", "shr", "lt", "dist", "arc", "frac"])
        if op == "add":
            lines.append(f"add {h(a)} {h(b)}"); expected.append(h(a + b))
        elif op == "sub":
            lines.append(f"sub {h(a)} {h(b)}"); expected.append(h(a - b))
        elif op == "neg":
            lines.append(f"neg {h(a)}"); expected.append(h(-a))
        elif op == "shr":
            lines.append(f"shr {h(a)}"); expected.append(h(a >> 1))
        elif op == "lt":
            lines.append(f"lt {h(a)} {h(b)}"); expected.append("1" if a < b else "0")
        elif op == "dist":
            d = (a - b) % M256
            lines.append(f"dist {h(a)} {h(b)}"); expected.append(h(d if d < (1 << 255) else (b - a)))
        elif op == "arc":
            lines.append(f"arc {h(a)} {h(b)} {h(c)}"); expected.append("1" if (c - a) % M256 <= (b - a) % M256 else "0")
        else:
            # The word-by-word evaluation, in exact fractions rounded as
            # doubles at each step, is what the library computes.
            x = 0.0
            for i in range(8):
                x = (x + ((a >> (32 * i)) & 0xFFFFFFFF)) * 2.0 ** -32
            lines.append(f"frac {h(a)}"); expected.append(x.hex())
    for _ in range(1000):
        x = rng.random()
        lines.append(f"fromfrac {x.hex()}")
        expected.append(h(int(Fraction(x) * M256)))
    for x in [0.0, 0.5, 1.0, -1.0, 2.0, 2.0 ** -1074]:
        lines.append(f"fromfrac {x.hex()}")
        expected.append(h(0 if x <= 0 else M256 - 1 if x >= 1 else int(Fraction(x) * M256)))
    for line, got, want in zip(lines, drive("u256", lines), expected):
        if got.strip() != want and not (line.startswith("frac") and float.fromhex(got) == float.fromhex(want)):
            failures.append(f"u256 {line}: {got}, expected {want}")


def normalise(intervals):
    out = []
    for s, e in sorted(intervals):
        if out and s <= out[-1][1] + 1:
            out[-1][1] = max(out[-1][1], e)
        else:
            out.append([s, e])
    return out


def model_remove(intervals, s, e):
    out = []
    for a, b in intervals:
        if b < s or a > e:
            out.append([a, b])
            continue
        if a < s:
            out.append([a, s - 1])
        if b > e:
            out.append([e + 1, b])
    return out


def model_text(intervals):
    card = sum(b - a + 1 for a, b in intervals)
    if intervals == [[0, MAX64]]:
        card = MAX64
    return " ".join(f"{a}-{b}" for a, b in intervals) + f" #{card % (1 << 64)}"


def check_ranges():
    def near():
        base = rng.choice([0, MAX64 - 200, 1 << 32])
        return min(MAX64, base + rng.randint(0, 200))
    lines, expected, model = [], [], []
    for _ in range(10000):
        s, e = sorted((near(), near()))
        if rng.random() < 0.3 and abs(s - e) > 100:
            e = s + rng.randint(0, 20)
        op = rng.random()
        if op < 0.55:
            lines.append(f"add {s} {e}"); model = normalise(model + [[s, e]])
        elif op < 0.9:
            lines.append(f"remove {s} {e}"); model = model_remove(model, s, e)
        elif op < 0.95:
            lines.append("complement")
            out, cursor = [], 0
            for a, b in model:
                if a > cursor:
                    out.append([cursor, a - 1])
                cursor = b + 1
            if cursor <= MAX64:
                out.append([cursor, MAX64])
            model = out
        else:
            lines.append(f"intersect {s} {e}")
            model = [[max(a, s), min(b, e)] for a, b in model if not (b < s or a > e)]
        expected.append(model_text(model))
    for i, (got, want) in enumerate(zip(drive("ranges", lines), expected)):
        if got.strip() != want.strip():
            failures.append(f"ranges after {lines[i]!r} (line {i}): {got!r}, expected {want!r}")
            break


def check_ipv6():
    addresses = [bytes(16), bytes(15) + b"\x01", b"\x00\x01" + bytes(14), b"\x20\x01\x0d\xb8" + bytes(11) + b"\x01"]
    for _ in range(3000):
        groups = [rng.choice([0, 0, 0, 1, 0xffff, rng.getrandbits(16)]) for _ in range(8)]
        addresses.append(b"".join(g.to_bytes(2, "big") for g in groups))
    addresses.append(bytes(10) + b"\xff\xff" + bytes([192, 0, 2, 1]))
    addresses.append(bytes(12) + bytes([1, 2, 3, 4]))
    for raw, got in zip(addresses, drive("ipv6", [a.hex() for a in addresses])):
        groups = [int.from_bytes(raw[i:i + 2], "big") for i in range(0, 16, 2)]
        dotted = ".".join(str(b) for b in raw[12:])
        if groups[:6] == [0] * 6 and groups[6:] != [0, 0] and groups[6] != 0:
            want = "::" + dotted
        elif groups[:6] == [0] * 6 and groups[6] == 0 and groups[7] != 0:
            # ::0.0.x.y: the zero run is groups 0 to 6, longer than 0 to 5
            want = ipaddress.IPv6Address(raw).compressed
        elif groups[:5] == [0] * 5 and groups[5] == 0xffff:
            want = "::ffff:" + dotted
        else:
            want = ipaddress.IPv6Address(raw).compressed
        if got.strip() != want:
            failures.append(f"ipv6 {raw.hex()}: {got}, expected {want}")


check_vlu()
check_u256()
check_ranges()
check_ipv6()
for f in failures[:20]:
    print("FAIL", f)
print(f"{len(failures)} differences")
sys.exit(1 if failures else 0)
