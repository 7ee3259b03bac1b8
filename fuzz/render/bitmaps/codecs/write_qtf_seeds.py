#!/usr/bin/python3
"""Writes the seeds of the QTF fuzz target: raw block files of every raw
format, cube maps, short and extended headers (versions 2 and 3, the latter
with ETC2 groups), 16-bit raw levels, the split-plane files of the tests'
plane writer (LZMA planes and JPEG XR endpoint images, one of them smaller
than its blocks), its JPEG XR image files (formats 1 and 6) and truncations, each behind the mode byte the target reads
(content version, alpha blocks admitted, target).

Usage: write_qtf_seeds.py FOLDER   (the folder is emptied of *.qtf first)
"""

import os
import random
import struct
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../tests/render/bitmaps/codecs"))
import write_qtf_planes  # noqa: E402


def block_count(side):
    return 1 if side < 4 else side // 4


def pvrtc_block_count(side):
    return 2 if side < 8 else side // 4


class Qtf:
    """A QTF file: the short header (version None) or the extended one."""

    def __init__(self, fmt, log2w, log2h, levels, version=None, cube=False):
        self.version = version
        self.body = bytearray([fmt | (0x80 if cube else 0), log2w, log2h, levels])

    def sub_block(self, data):
        width = 3 if self.version is None else 4
        self.body += len(data).to_bytes(width, "big") + bytes(data)
        return self

    def finish(self):
        body = self.body + b"\0"   # the field readers want a byte beyond the last field
        if self.version is None:
            return b"QTF" + len(body).to_bytes(3, "big") + body
        return b"QTF\0\0\0" + bytes([255, self.version]) + struct.pack(">I", len(body)) + body


def raw_file(fmt, log2w, log2h, levels, version=None, cube=False, rng=None):
    alpha = fmt in (5, 11)
    f = Qtf(fmt, log2w, log2h, levels, version, cube)
    for _face in range(6 if cube else 1):
        for level in range(levels):
            w, h = max(1, (1 << log2w) >> level), max(1, (1 << log2h) >> level)
            if fmt in (7, 9):
                f.sub_block(rng.randbytes(w * h * 2))
                continue
            blocks = block_count(w) * block_count(h)
            pvrtc = pvrtc_block_count(w) * pvrtc_block_count(h) * (2 if fmt == 11 else 1)
            groups = [blocks * (16 if alpha else 8), pvrtc * 8, blocks * 8 * (2 if alpha else 1)]
            if version is not None and version >= 3:
                groups.append(blocks * (16 if alpha else 8))
            for size in groups:
                f.sub_block(rng.randbytes(size))
    return f.finish()


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        if name.endswith(".qtf"):
            os.remove(os.path.join(folder, name))
    rng = random.Random(233)
    files = {
        "dxt-etc1-pvrtc": raw_file(3, 3, 3, 4, rng=rng),
        "alpha-blocks": raw_file(5, 3, 2, 3, rng=rng),
        "luma-in-alpha": raw_file(11, 2, 3, 2, version=2, rng=rng),
        "etc2-groups": raw_file(3, 3, 3, 2, version=3, rng=rng),
        "etc2-alpha-groups": raw_file(5, 2, 2, 3, version=3, rng=rng),
        "cube-map": raw_file(3, 2, 2, 2, version=3, cube=True, rng=rng),
        "rgba4444": raw_file(7, 2, 1, 2, rng=rng),
        "rgb565": raw_file(9, 1, 2, 2, version=2, rng=rng),
    }
    with tempfile.TemporaryDirectory() as planes:
        rng_planes = random.Random(233)
        for fmt in (2, 13):
            write_qtf_planes.write_pair(planes, fmt, rng_planes)
            with open(os.path.join(planes, f"planes-{fmt}.qtf"), "rb") as f:
                files[f"planes-{fmt}"] = f.read()
        write_qtf_planes.write_endpoint_misfits(planes, rng_planes)
        with open(os.path.join(planes, "short-endpoints.qtf"), "rb") as f:
            files["planes-short-endpoints"] = f.read()
        for fmt in (1, 6):
            write_qtf_planes.write_image(planes, fmt, rng_planes)
            with open(os.path.join(planes, f"image-{fmt}.qtf"), "rb") as f:
                files[f"image-{fmt}"] = f.read()
    files["truncated-planes"] = files["planes-13"][:-40]
    files["truncated-image"] = files["image-1"][:-300]
    files["truncated-level"] = files["etc2-groups"][:-20]
    files["truncated-header"] = files["alpha-blocks"][:9]
    for name, data in files.items():
        # Targets 0-7 at content 60 with alpha blocks admitted; the pixel
        # target also at contents 20 and 30 (below the extended header's
        # and the version-3 formats' versions).
        # The block and pixel targets once more with a pool of workers.
        modes = [3 | 4 | target << 3 for target in range(8)] + [0 | 4 | 4 << 3, 1 | 4 << 3]
        if name.startswith(("planes", "image")):
            modes += [0x40 | 3 | 4 | target << 3 for target in (0, 4)]
        for mode in modes:
            with open(os.path.join(folder, f"{name}-{mode:03d}.qtf"), "wb") as out:
                out.write(bytes([mode]) + data)


if __name__ == "__main__":
    main()
