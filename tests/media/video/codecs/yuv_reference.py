"""The YUV to RGB conversion of the video decoders, evaluated with numpy
from its formulas (the tables' construction and the per-pixel clamps), as
the outside check of the packed lookup the codec library uses.

usage: yuv_reference.py WIDTH HEIGHT MATRIX RANGE IN.yuv OUT.rgb
IN holds the Y plane (WIDTH x HEIGHT) and the U and V planes
(ceil(WIDTH/2) x ceil(HEIGHT/2)); OUT receives R, G, B bytes per pixel."""

import sys

import numpy as np

MATRICES = {1: (0.2126, 0.0722), 2: (0.212, 0.087), 3: (0.3, 0.11)}


def tables(matrix, full_range):
    kr, kb = MATRICES.get(matrix, (0.299, 0.114))
    kg = 1 - kr - kb
    offset, luma_scale, chroma_scale = (0.0, 1.0, 1.0) if full_range else (16.0, 255 / 219, 255 / 224)
    rv = (2 - 2 * kr) * chroma_scale
    bu = (2 - 2 * kb) * chroma_scale
    gv = kr * (2 - 2 * kr) * chroma_scale / kg
    gu = kb * (2 - 2 * kb) * chroma_scale / kg
    i = np.arange(256, dtype=np.float64)

    def term(x):
        # C's conversion truncates toward zero; the shift is arithmetic.
        return np.right_shift(np.trunc(x + 128).astype(np.int64), 8)

    luma = np.clip(i, 16, 235)
    y = term((luma - offset) * luma_scale * 256)
    c = np.clip(i - 128, -112, 112)
    return y, term(rv * 256 * c), term(-gv * 256 * c), term(bu * 256 * c), term(-gu * 256 * c)


def main():
    width, height, matrix, full = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]) == 1
    cw, ch = (width + 1) // 2, (height + 1) // 2
    data = np.fromfile(sys.argv[5], dtype=np.uint8)
    ys = data[: width * height].reshape(height, width)
    us = data[width * height: width * height + cw * ch].reshape(ch, cw)
    vs = data[width * height + cw * ch:].reshape(ch, cw)
    y_t, r_t, gv_t, b_t, gu_t = tables(matrix, full)
    u = np.repeat(np.repeat(us, 2, axis=0), 2, axis=1)[:height, :width]
    v = np.repeat(np.repeat(vs, 2, axis=0), 2, axis=1)[:height, :width]
    luma = y_t[ys]
    r = np.clip(luma + r_t[v], 0, 255)
    g = np.clip(luma + gu_t[u] + gv_t[v], 0, 255)
    b = np.clip(luma + b_t[u], 0, 255)
    np.stack([r, g, b], axis=-1).astype(np.uint8).tofile(sys.argv[6])


if __name__ == "__main__":
    main()
