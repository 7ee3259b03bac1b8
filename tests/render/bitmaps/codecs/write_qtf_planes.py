#!/usr/bin/python3
"""Writes QTF files of split block planes with their raw counterparts, for
the texture decoder's tests.

For each compressed block format (2, 4, 10, 12, 13) it writes a version-3
cube map of 8 x 8 faces with two levels twice: planes-F.qtf, every family's
blocks split into planes (LZMA planes through Python's lzma, raw LZMA1 with
an end marker; the JPEG XR endpoint planes empty), and raw-F.qtf, the same
blocks as raw groups of the raw format (3, 5, 11). The blocks are random
(fixed seed) with the endpoint fields zero, as a file without endpoint
images decodes. bad-plane.qtf has an index plane one byte short.

Usage: write_qtf_planes.py FOLDER
       write_qtf_planes.py FOLDER --single FORMAT LOG2SIDE
         (one 2-D level of 2^LOG2SIDE squared: planes-F-single.qtf and
         raw-F-single.qtf, for benchmarks)
"""

import lzma
import os
import random
import struct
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
# (PVRTC mode and opaque bits), "modes" (2-bit block modes), "jxr".
def plane_steps(family, fmt):
    alpha = fmt in ALPHA
    if family == "dxt":
        if alpha:
            return [("copy", 6, 2), ("jxr",), ("copy", 4, 12), ("jxr",)]
        return [("copy", 4, 4), ("jxr",)]
    if family == "pvrtc":
        return [("flags",), ("copy", 4, 0), ("jxr",)]
    if family == "etc1":
        return [("copy", 1, 3), ("copy", 4, 4), ("jxr",)]
    if fmt == 12:
        return [("copy", 1, 3), ("modes",), ("copy", 4, 4), ("jxr",)]
    if fmt == 13:
        return [("copy", 1, 1), ("copy", 6, 2), ("jxr",), ("copy", 1, 11), ("modes",), ("copy", 4, 12), ("jxr",)]
    if alpha:
        return [("copy", 1, 1), ("copy", 6, 2), ("jxr",), ("copy", 1, 11), ("copy", 4, 12), ("jxr",)]
    return [("copy", 1, 3), ("copy", 4, 4), ("jxr",)]


def random_blocks(family, fmt, count, size, rng):
    """Blocks whose every byte a plane carries is random and the rest zero."""
    blocks = [bytearray(size) for _ in range(count)]
    for block in blocks:
        for step in plane_steps(family, fmt):
            if step[0] == "copy":
                block[step[2]:step[2] + step[1]] = rng.randbytes(step[1])
            elif step[0] == "flags":
                flags = rng.randrange(8)
                block[4] |= flags & 1
                block[5] |= (flags >> 1 & 1) << 7
                block[7] |= (flags >> 2 & 1) << 7
    return blocks


def planes_of(family, fmt, blocks, short=False):
    out = []
    for step in plane_steps(family, fmt):
        if step[0] == "jxr":
            out.append(b"")
        elif step[0] == "flags":
            out.append(lzma_plane(bytes((b[4] & 1) | (b[5] >> 7) << 1 | (b[7] >> 7) << 2 for b in blocks)))
        elif step[0] == "modes":
            modes = bytearray((len(blocks) + 3) // 4)
            rng = random.Random(len(blocks))
            for i in range(len(blocks)):
                modes[i // 4] |= rng.randrange(4) << (2 * (i % 4))
            out.append(lzma_plane(modes))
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
            families = [
                ("dxt", n, 16 if alpha else 8, 1),
                ("pvrtc", pvrtc_block_count(side) ** 2, 8, 2 if fmt == 10 else 1),
                ("etc1", n, 8, 2 if alpha else 1),
                ("etc2", n, 16 if alpha else 8, 1),
            ]
            for family, count, size, images in families:
                everything = b""
                for _image in range(images):
                    blocks = random_blocks(family, fmt, count, size, rng)
                    everything += b"".join(bytes(b) for b in blocks)
                    for plane in planes_of(family, fmt, blocks, short and family == "dxt"):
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


def main():
    folder = sys.argv[1]
    rng = random.Random(233)
    if len(sys.argv) == 5 and sys.argv[2] == "--single":
        write_pair(folder, int(sys.argv[3]), rng, log2=int(sys.argv[4]), levels=1, cube=False, suffix="-single")
        return
    for fmt in RAW_OF:
        write_pair(folder, fmt, rng)
    write_pair(folder, 2, rng, short=True)


if __name__ == "__main__":
    main()
