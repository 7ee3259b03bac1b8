"""Text contrast on a rendered frame, measured from its pixels alone.

A panel is the largest area of one flat colour in a part of the frame; its
texts are the connected areas of other colours inside it (a glyph, or
touching glyphs). The colour a glyph is drawn in is its pixel farthest in
luminance from the panel's (its edges blend towards the panel), and its
contrast is the ratio (L1 + 0.05) / (L2 + 0.05) of the relative
luminances of the two."""

import numpy as np

from pngread import png_pixels


def frame(path):
    width, height, rows = png_pixels(path)
    return np.array(rows, dtype=np.uint8).reshape(height, width, 3)


def luminance(rgb):
    c = np.asarray(rgb, dtype=float) / 255
    linear = np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    return linear[..., 0] * 0.2126 + linear[..., 1] * 0.7152 + linear[..., 2] * 0.0722


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def panel(image, area, dark=None):
    """(colour, (x0, y0, x1, y1)) of the most frequent colour within area (x0, y0, x1, y1), among
    pixels of luminance below 0.1 (dark=True) or above 0.5 (dark=False), and the bounds of its pixels."""
    x0, y0, x1, y1 = area
    part = image[y0:y1, x0:x1]
    lum = luminance(part)
    mask = np.ones(lum.shape, bool) if dark is None else (lum < 0.1 if dark else lum > 0.5)
    if not mask.any():
        return None, None
    colours, counts = np.unique(part[mask].reshape(-1, 3), axis=0, return_counts=True)
    colour = colours[counts.argmax()]
    ys, xs = np.nonzero((part == colour).all(-1))
    return colour, (x0 + xs.min(), y0 + ys.min(), x0 + xs.max() + 1, y0 + ys.max() + 1)


def glyphs(image, colour, bounds, least=12):
    """The texts inside bounds on a panel of colour: (drawn colour, pixel count, contrast) of each
    connected area of pixels that differ from the panel, not touching the bounds' edge, of at least
    'least' pixels."""
    x0, y0, x1, y1 = bounds
    part = image[y0:y1, x0:x1].astype(int)
    other = np.abs(part - np.asarray(colour, int)).sum(-1) > 24
    height, width = other.shape
    seen = np.zeros(other.shape, bool)
    background = luminance(colour)
    out = []
    for sy, sx in zip(*np.nonzero(other)):
        if seen[sy, sx]:
            continue
        stack, pixels, edge = [(sy, sx)], [], False
        seen[sy, sx] = True
        while stack:
            y, x = stack.pop()
            pixels.append((y, x))
            edge |= y in (0, height - 1) or x in (0, width - 1)
            for ny, nx in ((y + 1, x), (y - 1, x), (y, x + 1), (y, x - 1)):
                if 0 <= ny < height and 0 <= nx < width and other[ny, nx] and not seen[ny, nx]:
                    seen[ny, nx] = True
                    stack.append((ny, nx))
        if edge or len(pixels) < least:
            continue
        ys, xs = zip(*pixels)
        drawn = part[list(ys), list(xs)]
        far = drawn[np.abs(luminance(drawn) - background).argmax()]
        out.append((tuple(int(v) for v in far), len(pixels), contrast(far, colour)))
    return out


def distinct(colours, apart=40):
    """The colours that differ from every earlier one by more than 'apart' (sum over channels)."""
    kept = []
    for c in colours:
        if all(sum(abs(a - b) for a, b in zip(c, k)) > apart for k in kept):
            kept.append(c)
    return kept
