"""streamprobe's encoder over YUV4MPEG2 files: colour bars with a moving
square and a drifting texture at 176 x 144 and 320 x 240, at quality 80 and
within a bandwidth. libavcodec's decoder of this variant (h263oracle) must
decode every picture without an error; the system's decoder (streamprobe
decode) must stay above a PSNR floor against the input at quality 80, and
near the bandwidth asked for. Files the reader cannot take fail with one
line saying why."""

import math
import os
import sys
import tempfile

import children

ORACLE, STREAMPROBE = sys.argv[1], sys.argv[2]

# The input goes through the RGB conversion on its way into the encoder, so
# the floor allows its rounding besides the coding loss.
PSNR_FLOOR = 33.0
BARS = [(235, 128, 128), (210, 16, 146), (170, 166, 16), (145, 54, 34), (106, 202, 222), (81, 90, 240), (41, 240, 110), (16, 128, 128)]


def bars_frame(w, h, f):
    y = bytearray(w * h)
    cw, ch = (w + 1) // 2, (h + 1) // 2
    u, v = bytearray(cw * ch), bytearray(cw * ch)
    side = h // 4
    left, top = (f * 4) % w, h // 2 - side // 2
    for row in range(h):
        for x in range(w):
            inside = left <= x < left + side and top <= row < top + side
            y[row * w + x] = 126 if inside else BARS[x * 8 // w][0]
    for row in range(ch):
        for x in range(cw):
            b = BARS[min(2 * x, w - 1) * 8 // w]
            inside = left <= 2 * x < left + side and top <= 2 * row < top + side
            u[row * cw + x], v[row * cw + x] = (128, 128) if inside else (b[1], b[2])
    return bytes(y + u + v)


def texture_frame(w, h, f):
    y = bytes(max(16, min(235, int(128 + 70 * math.sin((x + 2 * f) * 0.13) * math.cos((r - f) * 0.09)))) for r in range(h) for x in range(w))
    cw, ch = (w + 1) // 2, (h + 1) // 2
    u = bytes(int(128 + 30 * math.sin((x + r + f) * 0.1)) for r in range(ch) for x in range(cw))
    v = bytes(int(128 + 30 * math.cos((x - r) * 0.08)) for r in range(ch) for x in range(cw))
    return y + u + v


def write_y4m(path, w, h, frames, maker):
    with open(path, "wb") as out:
        out.write(f"YUV4MPEG2 W{w} H{h} F15:1 Ip A1:1 C420jpeg\n".encode())
        for f in range(frames):
            out.write(b"FRAME\n" + maker(w, h, f))


def read_y4m(path):
    with open(path, "rb") as f:
        data = f.read()
    header, _, rest = data.partition(b"\n")
    fields = dict((t[0], t[1:]) for t in header.decode().split()[1:])
    w, h = int(fields["W"]), int(fields["H"])
    size = w * h + 2 * ((w + 1) // 2) * ((h + 1) // 2)
    frames = []
    while rest:
        assert rest.startswith(b"FRAME\n"), path
        frames.append(rest[6:6 + size])
        rest = rest[6 + size:]
    return frames


def luma_psnr(a, b, n):
    error = sum((x - y) ** 2 for x, y in zip(a[:n], b[:n])) / n
    return math.inf if error == 0 else 10 * math.log10(255 * 255 / error)


def run(args):
    return children.run(args, capture_output=True, text=True)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "in.y4m")
        packets = os.path.join(folder, "out.packets")
        ours = os.path.join(folder, "ours.y4m")
        theirs = os.path.join(folder, "theirs.y4m")
        cases = [
            ("bars 176x144 quality 80", 176, 144, 24, bars_frame, ["--quality", "80"], None),
            ("bars 320x240 quality 80", 320, 240, 16, bars_frame, ["--quality", "80", "--key-interval", "8"], None),
            ("texture 176x144 quality 80", 176, 144, 12, texture_frame, [], None),
            ("texture 320x240 at 30000 B/s", 320, 240, 45, texture_frame, ["--bandwidth", "30000", "--fps", "15"], 30000),
        ]
        for name, w, h, count, maker, options, bandwidth in cases:
            write_y4m(source, w, h, count, maker)
            made = run([STREAMPROBE, "encode", "h263", source, packets] + options)
            if made.returncode != 0 or not made.stdout.startswith(f"pictures {count} size {w}x{h} "):
                failures.append(f"{name}: streamprobe encode: {made.stdout.strip()} {made.stderr.strip()}")
                continue
            checked = run([ORACLE, "decode", packets, theirs])
            if checked.returncode != 0 or not checked.stdout.startswith(f"frames {count} errors 0"):
                failures.append(f"{name}: libavcodec: {checked.stdout.strip()} {checked.stderr.strip()}")
            decoded = run([STREAMPROBE, "decode", "h263", packets, ours])
            if decoded.returncode != 0 or f"pictures {count} " not in decoded.stdout:
                failures.append(f"{name}: streamprobe decode: {decoded.stdout.strip()} {decoded.stderr.strip()}")
                continue
            inputs, outputs = read_y4m(source), read_y4m(ours)
            worst = min(luma_psnr(a, b, w * h) for a, b in zip(inputs, outputs))
            size = os.path.getsize(packets) - 4 - 4 * count
            rate = size * 15 / count
            print(f"{name}: {size} bytes ({rate:.0f} B/s), worst luma PSNR {worst:.2f} dB")
            if bandwidth is None and worst < PSNR_FLOOR:
                failures.append(f"{name}: worst luma PSNR {worst:.2f} dB, below {PSNR_FLOOR}")
            if bandwidth is not None and not 0.5 * bandwidth < rate < 1.5 * bandwidth:
                failures.append(f"{name}: {rate:.0f} bytes a second for {bandwidth}")

        refused = [
            (b"", "not a YUV4MPEG2 file"),
            (b"YUV4MPEG2 W16 H16\nFRAME\n" + bytes(100), "frame 0 is cut short: 100 of 384 bytes"),
            (b"YUV4MPEG2 W16 H16 C444\nFRAME\n" + bytes(768), "the chroma layout '444' is not 4:2:0"),
            (b"YUV4MPEG2 W0 H16\n", "the width '0' is not 1..16384"),
            (b"YUV4MPEG2 W16 H16 F0:1\n", "the frame rate '0:1' is not a positive fraction"),
            (b"YUV4MPEG2 W16 H16\nFRAMEX\n", "frame 0 has no FRAME line at byte 18"),
            (b"YUV4MPEG2 W16 H16\n", "no frames"),
        ]
        for data, reason in refused:
            with open(source, "wb") as f:
                f.write(data)
            r = run([STREAMPROBE, "encode", "h263", source, packets])
            if r.returncode != 1 or r.stderr.strip() != f"streamprobe: {source}: {reason}":
                failures.append(f"{data[:30]!r}: status {r.returncode}, {r.stderr.strip()!r}, wanted {reason!r}")
        bad = run([STREAMPROBE, "encode", "h263", source, packets, "--quality", "101"])
        if bad.returncode != 2 or "--quality" not in bad.stderr:
            failures.append(f"--quality 101: status {bad.returncode}, {bad.stderr.strip()!r}")
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
