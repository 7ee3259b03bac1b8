#!/usr/bin/env python3
"""Reads an image with Pillow (a PNG, or a DDS file of S3TC blocks) and
writes its pixels as a little-endian u32 width, u32 height, then rows of
blue, green, red, alpha bytes.

usage: pil_pixels.py IN OUT
"""
import struct
import sys

from PIL import Image


def main():
    source, target = sys.argv[1], sys.argv[2]
    with Image.open(source) as image:
        rgba = image.convert("RGBA")
        r, g, b, a = rgba.split()
        bgra = Image.merge("RGBA", (b, g, r, a))
        with open(target, "wb") as out:
            out.write(struct.pack("<II", rgba.width, rgba.height))
            out.write(bgra.tobytes())


if __name__ == "__main__":
    main()
