#!/usr/bin/env python3
# An independent rewrite of the 44100 Hz converter for raw samples, in
# plain Python and double arithmetic: the Kaiser-windowed sinc table with
# its series for I0, the ring of 32 frames and the phase accumulator.
#
#   resample_reference.py RATE IN OUT FRAMES
# IN holds little-endian float32 stereo frames in -1..1; OUT gets FRAMES
# little-endian int16 stereo frames.
import math
import struct
import sys


def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]


def i0(z):
    half = z / 2.0
    total, term, j = 1.0, 1.0, 1
    while j < 1000:
        term *= half / j
        t = term * term
        total += t
        if t <= 1e-21 * total:
            break
        j += 1
    return total


def table(rate):
    r = int(round(rate))
    q = 4 if r in (11025, 22050, 88200) else (0 if r == 44100 else 64)
    cutoff = min(1.0, 44100.0 / rate)
    rows = []
    for k in range(max(q, 1)):
        d = k / q if q else 0.0
        row = []
        for i in range(32):
            x = (i - 15) - d
            a = 3.14159265 * cutoff * x
            s = 1.0 if abs(a) < 1.8e-8 else math.sin(a) / a
            w = i0(16 * math.sqrt(max(0.0, 1 - (x / 16) ** 2)))
            row.append(f32(s * w))
        total = sum(row)
        rows.append([f32(c / total) for c in row])
    if q:
        rows.append(list(rows[0]))
    return q, rows


def clamp(v):
    v = int(round(v))
    return max(-32768, min(32767, v))


def main():
    rate = float(sys.argv[1])
    data = open(sys.argv[2], 'rb').read()
    frames_out = int(sys.argv[4])
    src = [struct.unpack_from('<ff', data, 8 * i) for i in range(len(data) // 8)]
    q, rows = (0, None) if rate == 44100.0 else table(rate)
    z = q / 44100.0
    ring = [(0.0, 0.0)] * 32
    n, acc, read, out = 0, 0.0, 0, []
    while len(out) < frames_out:
        if acc >= 0:
            while acc >= 0 and read < len(src):
                acc -= 44100
                l, r = src[read]
                read += 1
                ring[n % 32] = (f32(l * 32767), f32(r * 32767))
                n += 1
            if acc >= 0:
                break
        if q:
            row = rows[int(round(z * (acc + 44100)))]
            l = sum(row[t] * ring[(n + t) % 32][0] for t in range(32))
            r = sum(row[t] * ring[(n + t) % 32][1] for t in range(32))
        else:
            l, r = ring[n % 32]
        out.append((clamp(l), clamp(r)))
        acc += rate
    out += [(0, 0)] * (frames_out - len(out))
    with open(sys.argv[3], 'wb') as f:
        for l, r in out:
            f.write(struct.pack('<hh', l, r))


main()
