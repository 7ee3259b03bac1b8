#!/usr/bin/python3
"""Writes QTF files of split block planes with their raw counterparts, for
the texture decoder's tests.

For each compressed block format (2, 4, 10, 12, 13) it writes a version-3
cube map of 8 x 8 faces with two levels twice: planes-F.qtf, every family's
blocks split into planes (LZMA planes through Python's lzma, raw LZMA1 with
an end marker; endpoint images as lossless JPEG XR files of JxrEncApp), and
raw-F.qtf, the same blocks as raw groups of the raw format (3, 5, 11). The
blocks are random (fixed seed); their endpoint fields are packed here from
random endpoint values, one image pixel per block colour, the way the
decoder packs them. bad-plane.qtf has an index plane one byte short.

Endpoint images that do not fit (a format-2 2-D level of 16 x 16, DXT1
group only): short-endpoints.qtf has a DXT colour image of 2 x 6 pixels
where 4 x 8 are expected, short-endpoints-raw.qtf the blocks it decodes to
(colours of uncovered blocks zero); wrong-format.qtf the right size in the
555 format.

Image formats: image-F.qtf for F = 0, 1, 6, 8 (a 2-D texture of 32 x 64
with two levels, JPEG XR images of the format's pixel format in several
tile rows, level 1's smaller than the level) and image-F.expected, the level data the decoder
should give (32-bit pixels, or 16-bit texels bottom-up).

Usage: write_qtf_planes.py FOLDER
       write_qtf_planes.py FOLDER --single FORMAT LOG2SIDE
         (one 2-D level of 2^LOG2SIDE squared: planes-F-single.qtf and
         raw-F-single.qtf, for benchmarks)
"""

import lzma
import os
import random
import struct
import subprocess
import sys

RAW_OF = {2: 3, 4: 5, 10: 11, 12: 3, 13: 5}
ALPHA = (4, 10, 13)


def lzma_plane(data):
    lc, lp, pb, dictionary = 3, 0, 2, 1 << 16
    stream = lzma.compress(bytes(data), format=lzma.FORMAT_RAW,
                           filters=[{"id": lzma.FILTER_LZMA1, "dict_size": dictionary, "lc": lc, "lp": lp, "pb": pb}])
    return bytes([(pb * 5 + lp) * 9 + lc]) + struct.pack("<I", dictionary) + stream


def block_count(side):
    return 1 if side < 4 else side // 4


def pvrtc_block_count(side):
    return 2 if side < 8 else side // 4


# Each family's planes: (kind, bytes a block, offset); kind "copy", "flags"
# (PVRTC mode and opaque bits), "modes" (2-bit block modes), "jxr" (role,
# offset of the colour block).
def plane_steps(family, fmt):
    alpha = fmt in ALPHA
    if family == "dxt":
        if alpha:
            return [("copy", 6, 2), ("jxr", "dxt-alpha", 0), ("copy", 4, 12), ("jxr", "dxt", 8)]
        return [("copy", 4, 4), ("jxr", "dxt", 0)]
    if family == "pvrtc":
        return [("flags",), ("copy", 4, 0), ("jxr", "pvrtc", 0)]
    if family == "etc1":
        return [("copy", 1, 3), ("copy", 4, 4), ("jxr", "etc1", 0)]
    if fmt == 12:
        return [("copy", 1, 3), ("modes",), ("copy", 4, 4), ("jxr", "etc2", 0)]
    if fmt == 13:
        return [("copy", 1, 1), ("copy", 6, 2), ("jxr", "etc2-alpha", 0), ("copy", 1, 11), ("modes",), ("copy", 4, 12),
                ("jxr", "etc2", 8)]
    if alpha:
        return [("copy", 1, 1), ("copy", 6, 2), ("jxr", "etc2-alpha", 0), ("copy", 1, 11), ("copy", 4, 12),
                ("jxr", "etc2", 8)]
    return [("copy", 1, 3), ("copy", 4, 4), ("jxr", "etc2", 0)]


# The JPEG XR glue's pixel-format code of each endpoint image.
ROLE_CODE = {"dxt": 56, "dxt-alpha": 48, "pvrtc": 55, "etc1": 55, "etc2": 1, "etc2-alpha": 48}


def twiddle(w, h, x, y):
    """PVRTC block order: column bits at odd positions, row bits at even
    ones, up to the shorter side's bit count; the longer side's high bits
    above."""
    shorter = min(w, h).bit_length() - 1
    index, bit = 0, 0
    for i in range(shorter):
        index |= ((y >> i) & 1) << bit
        index |= ((x >> i) & 1) << (bit + 1)
        bit += 2
    rest = (x if w > h else y) >> shorter
    return index | rest << bit


def signed3(v):
    return (v & 3) - (v & 4)


def overflow_bits(low, delta):
    """Filler making a 5-bit field plus its 3-bit delta leave 0..31: the
    field's three high bits and the delta's sign bit."""
    return (7, 0) if low + delta >= 4 else (0, 1)


def in_range_bit(field4, delta3):
    return 1 if field4 + signed3(delta3) < 0 else 0


def etc2_colours(rng, block, o, mode_plane, mode):
    """Random ETC2 colours for the block's mode, packed into bytes o .. o+2;
    returns the upper and lower image values (blue, green, red)."""
    r4 = lambda: rng.randrange(16)
    if not block[o + 3] & 2:
        first = [rng.randrange(256) for _ in range(3)]
        second = [rng.randrange(256) for _ in range(3)]
        for k in range(3):
            block[o + 2 - k] = (first[k] >> 4) << 4 | second[k] >> 4
        return first, second
    if mode == 2:
        base = [rng.randrange(32) for _ in range(3)]
        if mode_plane:
            deltas = [rng.randrange(max(-4, -b), min(3, 31 - b) + 1) for b in base]
            second = [(b + d) << 3 | rng.randrange(8) for b, d in zip(base, deltas)]
            fields = [d & 7 for d in deltas]
        else:
            fields = [rng.randrange(8) for _ in range(3)]
            second = [f << 5 | rng.randrange(32) for f in fields]
        first = [b << 3 | rng.randrange(8) for b in base]
        for k in range(3):
            block[o + 2 - k] = base[k] << 3 | fields[k]
    elif mode in (0, 1):
        # T and H: four bits of each colour.
        c1 = [r4() for _ in range(3)]
        c2 = [r4() for _ in range(3)]
        first = [c << 4 | r4() for c in c1]
        second = [c << 4 | r4() for c in c2]
    if mode == 0:
        blue1, green1, red1 = c1
        high, sign = overflow_bits(red1 >> 2, red1 & 3)
        block[o] = high << 5 | (red1 >> 2) << 3 | sign << 2 | (red1 & 3)
        block[o + 1] = green1 << 4 | blue1
        block[o + 2] = c2[2] << 4 | c2[1]
    elif mode == 1:
        blue, green, red = c1
        high, sign = overflow_bits((green & 1) << 1 | blue >> 3, blue >> 1 & 3)
        block[o] = in_range_bit(red, green >> 1) << 7 | red << 3 | green >> 1
        block[o + 1] = high << 5 | (green & 1) << 4 | (blue >> 3) << 3 | sign << 2 | (blue >> 1 & 3)
        block[o + 2] = (blue & 1) << 7 | c2[2] << 3 | c2[1] >> 1
    elif mode == 3:
        red, green, blue = rng.randrange(64), rng.randrange(128), rng.randrange(64)
        first = [blue << 2 | rng.randrange(4), green << 1 | rng.randrange(2), red << 2 | rng.randrange(4)]
        second = [rng.randrange(256) for _ in range(3)]
        high, sign = overflow_bits(blue >> 3 & 3, blue >> 1 & 3)
        block[o] = in_range_bit(red >> 2, (red & 3) << 1 | green >> 6) << 7 | red << 1 | green >> 6
        block[o + 1] = in_range_bit(green >> 2 & 15, (green & 3) << 1 | blue >> 5) << 7 | (green & 63) << 1 | blue >> 5
        block[o + 2] = high << 5 | (blue >> 3 & 3) << 3 | sign << 2 | (blue >> 1 & 3)
    if not mode_plane:
        # The mode in the upper value's low bits: red 0 T, 2 differential,
        # 1 or 3 then blue 3 planar, otherwise H.
        red_low = {0: 0, 2: 2}.get(mode, rng.choice((1, 3)))
        first[2] = (first[2] & ~3) | red_low
        if mode == 3:
            first[0] = (first[0] & ~3) | 3
        elif mode == 1:
            first[0] = (first[0] & ~3) | rng.randrange(3)
    return first, second


def random_blocks(family, fmt, columns, rows, size, rng):
    """Blocks whose every byte a plane carries is random and the rest zero,
    their endpoint fields packed from random values; with the endpoint
    images (role, pixels by block row, upper half then lower) and the
    block modes of formats 12 and 13."""
    count = columns * rows
    blocks = [bytearray(size) for _ in range(count)]
    modes = [rng.randrange(4) for _ in range(count)]
    images = []
    for step in plane_steps(family, fmt):
        if step[0] == "copy":
            for block in blocks:
                block[step[2]:step[2] + step[1]] = rng.randbytes(step[1])
        elif step[0] == "flags":
            for block in blocks:
                flags = rng.randrange(8)
                block[4] |= flags & 1
                block[5] |= (flags >> 1 & 1) << 7
                block[7] |= (flags >> 2 & 1) << 7
        elif step[0] == "jxr":
            role, o = step[1], step[2]
            upper = [None] * count
            lower = [None] * count
            for y in range(rows):
                for x in range(columns):
                    i = y * columns + x
                    block = blocks[twiddle(columns, rows, x, y) if role == "pvrtc" else i]
                    if role == "dxt":
                        a = [rng.randrange(32), rng.randrange(64), rng.randrange(32)]
                        b = [rng.randrange(32), rng.randrange(64), rng.randrange(32)]
                        block[o:o + 4] = struct.pack("<HH", a[2] << 11 | a[1] << 5 | a[0], b[2] << 11 | b[1] << 5 | b[0])
                    elif role in ("dxt-alpha", "etc2-alpha"):
                        a, b = [rng.randrange(256)], [rng.randrange(256)]
                        block[o] = a[0]
                        if role == "dxt-alpha":
                            block[o + 1] = b[0]
                    elif role == "pvrtc":
                        a = [rng.randrange(32) for _ in range(3)]
                        b = [rng.randrange(32) for _ in range(3)]
                        opaque = 0 if fmt in ALPHA else 0x8000
                        word = struct.unpack_from("<I", block, 4)[0]
                        word |= (a[2] << 10 | a[1] << 5 | (a[0] & 0x1E) | opaque)
                        word |= (b[2] << 10 | b[1] << 5 | b[0] | opaque) << 16
                        struct.pack_into("<I", block, 4, word)
                    elif role == "etc1":
                        if block[o + 3] & 2:
                            base = [rng.randrange(32) for _ in range(3)]
                            deltas = [rng.randrange(max(-4, -v), min(3, 31 - v) + 1) for v in base]
                            a, b = base, [v + d for v, d in zip(base, deltas)]
                            for k in range(3):
                                block[o + 2 - k] = base[k] << 3 | (deltas[k] & 7)
                        else:
                            a = [rng.randrange(32) for _ in range(3)]
                            b = [rng.randrange(32) for _ in range(3)]
                            for k in range(3):
                                block[o + 2 - k] = (a[k] >> 1) << 4 | b[k] >> 1
                    else:
                        a, b = etc2_colours(rng, block, o, fmt in (12, 13), modes[i])
                    upper[i], lower[i] = a, b
            pixels = upper if role == "etc2-alpha" else upper + lower
            images.append((role, columns, len(pixels) // columns, pixels))
    return blocks, images, modes


def bmp(width, height, bits, pixels):
    """A bottom-up BMP of 24 or 32 bits; pixels are (b, g, r[, a])."""
    row = (width * bits // 8 + 3) & ~3
    data = bytearray(b"BM" + struct.pack("<IHHI", 54 + row * height, 0, 0, 54))
    data += struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, row * height, 2835, 2835, 0, 0)
    for y in range(height - 1, -1, -1):
        line = b"".join(bytes(pixels[y * width + x]) for x in range(width))
        data += line + bytes(row - len(line))
    return bytes(data)


def jxr_enc_app(folder, extension, data, options):
    """JxrEncApp's lossless file of the image file 'data'."""
    source = os.path.join(folder, "jxr-in." + extension)
    target = os.path.join(folder, "jxr-out.jxr")
    with open(source, "wb") as out:
        out.write(data)
    subprocess.run(["JxrEncApp", "-i", source, "-o", target, *options], check=True, timeout=60,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(target, "rb") as f:
        encoded = f.read()
    os.remove(source)
    os.remove(target)
    return encoded


def encode_image(folder, role, width, height, pixels, options=()):
    """A lossless JPEG XR file of the glue's pixel format for the role;
    pixels are (c0, c1, c2) or (c0,) rows."""
    code = ROLE_CODE[role]
    if code == 48:
        data = b"P5\n%d %d\n255\n" % (width, height) + bytes(p[0] for p in pixels)
        return jxr_enc_app(folder, "pgm", data, ("-c", "2", *options))
    if code == 1:
        return jxr_enc_app(folder, "bmp", bmp(width, height, 24, pixels), ("-c", "0", *options))
    # 555 or 565 values widened to 8 bits; the coder keeps their top bits.
    green = 6 if code == 56 else 5
    wide = lambda v, bits: (v << (8 - bits) | v >> (2 * bits - 8)) & 255
    data = b"P6\n%d %d\n255\n" % (width, height) + b"".join(
        bytes((wide(p[2], 5), wide(p[1], green), wide(p[0], 5))) for p in pixels)
    return jxr_enc_app(folder, "ppm", data, ("-c", "30" if code == 56 else "29", *options))


def planes_of(folder, family, fmt, blocks, images, modes, short=False):
    out = []
    pending = list(images)
    for step in plane_steps(family, fmt):
        if step[0] == "jxr":
            out.append(encode_image(folder, *pending.pop(0)))
        elif step[0] == "flags":
            out.append(lzma_plane(bytes((b[4] & 1) | (b[5] >> 7) << 1 | (b[7] >> 7) << 2 for b in blocks)))
        elif step[0] == "modes":
            packed = bytearray((len(blocks) + 3) // 4)
            for i, mode in enumerate(modes):
                packed[i // 4] |= mode << (2 * (i % 4))
            out.append(lzma_plane(packed))
        else:
            plane = b"".join(bytes(b[step[2]:step[2] + step[1]]) for b in blocks)
            if short:
                plane, short = plane[:-1], False
            out.append(lzma_plane(plane))
    return out


class Qtf:
    def __init__(self, fmt, log2w, log2h, levels, cube):
        self.body = bytearray([fmt | (0x80 if cube else 0), log2w, log2h, levels])

    def sub_block(self, data):
        self.body += struct.pack(">I", len(data)) + data

    def finish(self):
        body = self.body + b"\0"
        return b"QTF\0\0\0" + bytes([255, 3]) + struct.pack(">I", len(body)) + body


def write_pair(folder, fmt, rng, short=False, log2=3, levels=2, cube=True, suffix=""):
    alpha = fmt in ALPHA
    raw = Qtf(RAW_OF[fmt], log2, log2, levels, cube)
    planes = Qtf(fmt, log2, log2, levels, cube)
    for _face in range(6 if cube else 1):
        for level in range(levels):
            side = max(1, (1 << log2) >> level)
            n = block_count(side) ** 2
            b, pb = block_count(side), pvrtc_block_count(side)
            families = [
                ("dxt", b, 16 if alpha else 8, 1),
                ("pvrtc", pb, 8, 2 if fmt == 10 else 1),
                ("etc1", b, 8, 2 if alpha else 1),
                ("etc2", b, 16 if alpha else 8, 1),
            ]
            for family, columns, size, images in families:
                everything = b""
                for _image in range(images):
                    blocks, endpoint_images, modes = random_blocks(family, fmt, columns, columns, size, rng)
                    everything += b"".join(bytes(b) for b in blocks)
                    for plane in planes_of(folder, family, fmt, blocks, endpoint_images, modes,
                                           short and family == "dxt"):
                        planes.sub_block(plane)
                raw.sub_block(everything)
    if short:
        with open(os.path.join(folder, "bad-plane.qtf"), "wb") as out:
            out.write(planes.finish())
        return
    with open(os.path.join(folder, f"raw-{fmt}{suffix}.qtf"), "wb") as out:
        out.write(raw.finish())
    with open(os.path.join(folder, f"planes-{fmt}{suffix}.qtf"), "wb") as out:
        out.write(planes.finish())


def write_endpoint_misfits(folder, rng):
    """A format-2 16 x 16 level whose DXT colour image is 2 x 6 (of 4 x 8):
    the covered blocks' colour 0 for columns 0-1 of rows 0-3, colour 1 of
    rows 0-1; and the same blocks with a 555 image of the right size."""
    blocks, images, modes = random_blocks("dxt", 2, 4, 4, 8, rng)
    role, width, height, pixels = images[0]
    short = [pixels[y * width + x] for y in range(6) for x in range(2)]
    expected = [bytearray(b) for b in blocks]
    for y in range(4):
        for x in range(4):
            block = expected[y * 4 + x]
            if x >= 2:
                block[0:4] = bytes(4)
            elif y >= 2:
                block[2:4] = bytes(2)
    for name, image, result in (("short-endpoints", encode_image(folder, "dxt", 2, 6, short), expected),
                                ("wrong-format", encode_image(folder, "pvrtc", width, height,
                                                              [(p[0], p[1] & 31, p[2]) for p in pixels]), None)):
        qtf = Qtf(2, 4, 4, 1, False)
        qtf.sub_block(lzma_plane(b"".join(bytes(b[4:8]) for b in blocks)))
        qtf.sub_block(image)
        for _ in range(6):
            qtf.sub_block(b"")
        with open(os.path.join(folder, name + ".qtf"), "wb") as out:
            out.write(qtf.finish())
        if result is not None:
            raw = Qtf(3, 4, 4, 1, False)
            raw.sub_block(b"".join(bytes(b) for b in result))
            for _ in range(3):
                raw.sub_block(b"")
            with open(os.path.join(folder, name + "-raw.qtf"), "wb") as out:
                out.write(raw.finish())


def write_image(folder, fmt, rng):
    """A 32 x 64 texture of two levels in image format 0, 1, 6 or 8, its
    images in tile rows of 1, 1 and 2 macroblock rows (level 0) and 1 and 1
    (level 1); level 1 (16 x 32) carries a 12 x 32 image, the rest of it
    staying zero."""
    qtf = Qtf(fmt, 5, 6, 2, False)
    expected = b""
    for level, (w, h, iw, tiles) in enumerate(((32, 64, 32, ("1", "1", "2")), (16, 32, 12, ("1", "1")))):
        if fmt == 8:
            pixels = [(rng.randrange(32), rng.randrange(64), rng.randrange(32)) for _ in range(iw * h)]
            role = "dxt"
        else:
            pixels = [tuple(rng.randrange(256) for _ in range(3 if fmt == 0 else 4)) for _ in range(iw * h)]
            role = "etc2"
        options = ("-H", *tiles)
        qtf.sub_block(encode_bgra(folder, iw, h, pixels, options) if len(pixels[0]) == 4
                      else encode_image(folder, role, iw, h, pixels, options))
        if fmt in (0, 1):
            out = bytearray(w * h * 4)
            for y in range(h):
                for x in range(iw):
                    p = pixels[y * iw + x]
                    out[(y * w + x) * 4:(y * w + x) * 4 + 4] = bytes((p[2], p[1], p[0], 255 if fmt == 0 else p[3]))
        else:
            out = bytearray(w * h * 2)
            for y in range(h):
                for x in range(iw):
                    p = pixels[y * iw + x]
                    if fmt == 8:
                        texel = p[2] << 11 | p[1] << 5 | p[0]
                    else:
                        texel = (p[2] >> 4) << 12 | (p[1] >> 4) << 8 | (p[0] >> 4) << 4 | p[3] >> 4
                    struct.pack_into("<H", out, ((h - 1 - y) * w + x) * 2, texel)
        expected += bytes(out)
    with open(os.path.join(folder, f"image-{fmt}.qtf"), "wb") as out:
        out.write(qtf.finish())
    with open(os.path.join(folder, f"image-{fmt}.expected"), "wb") as out:
        out.write(expected)


def encode_bgra(folder, width, height, pixels, options=()):
    """A lossless 32-bit BGRA JPEG XR file (planar alpha) of (b, g, r, a)."""
    return jxr_enc_app(folder, "bmp", bmp(width, height, 32, pixels), ("-c", "22", "-a", "2", *options))


def main():
    folder = sys.argv[1]
    rng = random.Random(233)
    if len(sys.argv) == 5 and sys.argv[2] == "--single":
        write_pair(folder, int(sys.argv[3]), rng, log2=int(sys.argv[4]), levels=1, cube=False, suffix="-single")
        return
    for fmt in RAW_OF:
        write_pair(folder, fmt, rng)
    write_pair(folder, 2, rng, short=True)
    write_endpoint_misfits(folder, rng)
    for fmt in (0, 1, 6, 8):
        write_image(folder, fmt, rng)


if __name__ == "__main__":
    main()
