"""The H.263-style decoder against libavcodec's: h263oracle encodes a
synthetic moving picture at each size code (explicit 8-bit and 16-bit sizes,
CIF, QCIF, 255 x 1), with and without four-vector macroblocks, and decodes
it itself; streamprobe decodes the same packets with the system's decoder.
Intra pictures agree within 1 per sample; every picture stays above the
PSNR floor (the inverse transforms may differ within IEEE 1180, and inter
pictures carry the difference on)."""

import math
import os
import sys
import tempfile

import children

ORACLE, STREAMPROBE = sys.argv[1], sys.argv[2]

# size, frames, options, expected size code
CASES = [
    ("176x144", 20, ["--gop", "12", "--qscale", "4"], 3),
    ("352x288", 12, ["--gop", "6", "--qscale", "6", "--mv4"], 2),
    ("64x48", 16, ["--gop", "8", "--qscale", "2", "--mv4"], 0),
    ("400x300", 8, ["--gop", "4", "--qscale", "10"], 1),
    ("255x1", 6, ["--gop", "3", "--qscale", "3"], 0),
]
PSNR_FLOOR = 50.0


def frames(path):
    with open(path, "rb") as f:
        data = f.read()
    header, _, rest = data.partition(b"\n")
    fields = dict((w[0], w[1:]) for w in header.decode().split()[1:])
    width, height = int(fields["W"]), int(fields["H"])
    size = width * height + 2 * ((width + 1) // 2) * ((height + 1) // 2)
    out = []
    while rest:
        assert rest.startswith(b"FRAME\n"), path
        out.append(rest[6:6 + size])
        rest = rest[6 + size:]
    return (width, height), out


def packets(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:4] == b"QXPK"
    at, out = 4, []
    while at < len(data):
        n = int.from_bytes(data[at:at + 4], "big")
        out.append(data[at + 4:at + 4 + n])
        at += 4 + n
    return out


def header_fields(packet):
    bits = "".join(format(b, "08b") for b in packet[:12])
    size_code = int(bits[30:33], 2)
    at = 33 + (16 if size_code == 0 else 32 if size_code == 1 else 0)
    return size_code, int(bits[at:at + 2], 2)


def psnr(a, b):
    error = sum((x - y) ** 2 for x, y in zip(a, b)) / len(a)
    return math.inf if error == 0 else 10 * math.log10(255 * 255 / error)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for size, count, options, size_code in CASES:
            packet_file = os.path.join(folder, "stream.packets")
            reference_file = os.path.join(folder, "reference.y4m")
            ours_file = os.path.join(folder, "ours.y4m")
            made = children.run([ORACLE, size, str(count), packet_file, reference_file] + options, capture_output=True, text=True)
            if made.returncode != 0:
                failures.append(f"{size}: h263oracle: {made.stderr.strip()}")
                continue
            decoded = children.run([STREAMPROBE, "decode", "h263", packet_file, ours_file], capture_output=True, text=True)
            if decoded.returncode != 0 or f"pictures {count} " not in decoded.stdout or "dropped 0" not in decoded.stdout:
                failures.append(f"{size}: streamprobe: {decoded.stdout.strip()} {decoded.stderr.strip()}")
                continue
            kinds = [header_fields(p) for p in packets(packet_file)]
            if any(code != size_code for code, _ in kinds):
                failures.append(f"{size}: size codes {sorted(set(c for c, _ in kinds))}, expected {size_code}")
            (_, reference), ((w, h), ours) = frames(reference_file), frames(ours_file)
            worst = math.inf
            for index, (theirs, mine) in enumerate(zip(reference, ours)):
                value = psnr(theirs, mine)
                worst = min(worst, value)
                if kinds[index][1] == 0:
                    largest = max(abs(x - y) for x, y in zip(theirs, mine))
                    if largest > 1:
                        failures.append(f"{size}: intra picture {index} differs by {largest}")
                if value < PSNR_FLOOR:
                    failures.append(f"{size}: picture {index} at {value:.2f} dB, below {PSNR_FLOOR}")
            intra = sum(1 for _, t in kinds if t == 0)
            print(f"{size}: {len(ours)} pictures ({intra} intra), worst PSNR {worst:.2f} dB")
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
