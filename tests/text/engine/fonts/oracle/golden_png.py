"""PNG reading and writing for the golden-picture checks (8-bit gray or RGB,
filter 0 rows, as fontprobe writes them), and fontprobe's cmap of a font."""

import struct
import zlib
import children


def read_png(path):
    """Width, height, channels and rows of an 8-bit gray or RGB PNG with filter 0 rows."""
    data = open(path, "rb").read()
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (0, 2):
                raise ValueError("%s is not 8-bit gray or RGB" % path)
            channels = 1 if colour == 0 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels + 1
    rows = []
    for y in range(height):
        row = raw[y * stride:(y + 1) * stride]
        if row[0] != 0:
            raise ValueError("%s uses row filters" % path)
        rows.append(bytes(row[1:]))
    return width, height, channels, rows


def write_png(path, width, height, channels, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 0 if channels == 1 else 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                  + chunk(b"IEND", b""))


def glyph_ids(probe, font):
    out = children.run([probe, font, "--cmap"], check=True, capture_output=True, text=True).stdout
    mapping = {}
    for line in out.splitlines():
        cp, glyph = line.split()
        mapping[int(cp, 16)] = int(glyph)
    return mapping
