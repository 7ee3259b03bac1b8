#!/usr/bin/python3
"""Writes the hinting interpreter's seeds into the folder named first on
the command line: a settings byte, a pixels-per-em byte, the lengths of
the font and control value programs (16 bits, big-endian), the two
programs, then a glyph program. Programs of their own, each on a few
instructions the interpreter has (functions, calls and loops, branches,
point moves against the twilight zone, storage and control values,
rounding states, deltas), and the real programs of the fonts named after
the folder (their fpgm and prep tables and the instructions of a few
simple glyphs), which run past the target's small limits."""

import struct
import sys
from pathlib import Path

# Instruction bytes.
SVTCA_Y, SVTCA_X, SRP0, SRP1, SRP2 = 0x00, 0x01, 0x10, 0x11, 0x12
ELSE, JMPR, SCVTCI, DUP, POP, SWAP = 0x1B, 0x1C, 0x1D, 0x20, 0x21, 0x23
LOOPCALL, CALL, FDEF, ENDF, MDAP_R, IUP_Y, IUP_X = 0x2A, 0x2B, 0x2C, 0x2D, 0x2F, 0x30, 0x31
SHP, ALIGNRP, MIAP_R, WS, RS, WCVTP, RCVT = 0x32, 0x3C, 0x3F, 0x42, 0x43, 0x44, 0x45
MPPEM, LT, GT, IF, EIF, DELTAP1, ADD, SUB, MUL, DIV = 0x4B, 0x50, 0x52, 0x58, 0x59, 0x5D, 0x60, 0x61, 0x63, 0x62
SROUND, SLOOP, GETINFO, IDEF, INSTCTRL, NPUSHB = 0x76, 0x17, 0x88, 0x89, 0x8E, 0x40
MDRP = 0xC0
MIRP = 0xE0


def push(*values):
    """The shortest push of the values: bytes when they fit, else words."""
    if all(0 <= v < 256 for v in values) and len(values) <= 8:
        return bytes([0xB0 + len(values) - 1, *values])
    return bytes([0xB8 + len(values) - 1]) + b"".join(struct.pack(">h", v) for v in values)


def seed(settings, ppem, fpgm, prep, glyph):
    return bytes([settings, ppem]) + struct.pack(">HH", len(fpgm), len(prep)) + fpgm + prep + glyph


FUNCTIONS = push(0) + bytes([FDEF]) + push(1) + bytes([ADD, ENDF]) \
    + push(1) + bytes([FDEF, DUP, POP, ENDF]) \
    + push(2) + bytes([FDEF]) + push(0) + bytes([MDAP_R, ENDF])
CVT_SETUP = push(0, 64) + bytes([WCVTP]) + push(1, 128) + bytes([WCVTP]) + push(5, 3) + bytes([WS])
MOVES = bytes([SVTCA_Y]) + push(0) + bytes([MDAP_R]) + push(1, 0) + bytes([MIRP | 0x1D]) + push(2) + bytes([MDRP | 0x0D]) \
    + bytes([SVTCA_X]) + push(3, 1) + bytes([MIAP_R]) + push(0) + bytes([SRP0]) + push(4) + bytes([ALIGNRP]) \
    + push(5) + bytes([SHP, IUP_Y, IUP_X])

PROGRAMS = {
    "functions-and-calls": (FUNCTIONS, CVT_SETUP, push(7, 0) + bytes([CALL]) + push(3, 1) + bytes([LOOPCALL]) + MOVES),
    "branches": (b"", push(9) + bytes([MPPEM, LT, IF]) + push(1) + bytes([ELSE]) + push(2) + bytes([EIF, POP]),
                 bytes([MPPEM]) + push(20) + bytes([GT, IF]) + push(4) + bytes([JMPR]) + bytes([POP, POP, POP, EIF]) + MOVES),
    "storage-and-cvt": (b"", CVT_SETUP, push(5) + bytes([RS]) + push(0) + bytes([RCVT, ADD]) + push(3) + bytes([MUL, POP]) + MOVES),
    "rounding": (b"", push(0x48) + bytes([SROUND]) + push(68) + bytes([SCVTCI]), MOVES),
    "deltas": (b"", CVT_SETUP, push(0x35, 1, 1) + bytes([DELTAP1]) + MOVES),
    "getinfo-instctrl": (b"", push(1) + bytes([GETINFO, POP]) + push(1, 3) + bytes([INSTCTRL]), push(0x21) + bytes([GETINFO, POP]) + MOVES),
    "idef": (push(0x93) + bytes([IDEF]) + push(1) + bytes([POP, ENDF]), b"", bytes([0x93]) + MOVES),
    "sloop": (b"", b"", push(0, 1, 2, 3) + bytes([SRP0]) + push(3) + bytes([SLOOP, ALIGNRP])),
    # Faults the interpreter must stop at: a call of an undefined function,
    # a recursion, a stack underflow, a division by zero, a jump out of the
    # program, a point and a storage index past their arrays, an endless
    # loop, a push cut short, a function left open.
    "call-undefined": (b"", b"", push(5) + bytes([CALL])),
    "recursion": (push(0) + bytes([FDEF]) + push(0) + bytes([CALL, ENDF]), b"", push(0) + bytes([CALL])),
    "underflow": (b"", b"", bytes([ADD, ADD, POP])),
    "divide-by-zero": (b"", b"", push(64, 0) + bytes([DIV])),
    "jump-out": (b"", b"", push(120) + bytes([JMPR])),
    "point-past-zone": (b"", b"", push(200) + bytes([MDAP_R])),
    "storage-past-end": (b"", b"", push(99, 1) + bytes([WS]) + push(99) + bytes([RS])),
    "endless-loop": (b"", b"", push(-3) + bytes([JMPR])),   # back to its own push
    "push-cut": (b"", b"", bytes([NPUSHB, 40, 1, 2, 3])),
    "function-open": (push(0) + bytes([FDEF, DUP, DUP]), b"", push(0) + bytes([CALL])),
}


def tables(font):
    count = struct.unpack(">H", font[4:6])[0]
    out = {}
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", font[12 + 16 * i:28 + 16 * i])
        out[tag.decode("latin-1")] = font[offset:offset + length]
    return out


def glyph_programs(t, limit):
    """The instructions of the first simple glyphs that have some."""
    long_offsets = struct.unpack(">h", t["head"][50:52])[0] == 1
    loca = t["loca"]
    if long_offsets:
        offsets = struct.unpack(">%dI" % (len(loca) // 4), loca)
    else:
        offsets = [2 * o for o in struct.unpack(">%dH" % (len(loca) // 2), loca)]
    found = []
    for start, end in zip(offsets, offsets[1:]):
        glyph = t["glyf"][start:end]
        if len(glyph) < 12:
            continue
        contours = struct.unpack(">h", glyph[:2])[0]
        if contours <= 0:
            continue
        at = 10 + 2 * contours
        length = struct.unpack(">H", glyph[at:at + 2])[0]
        if length:
            found.append(glyph[at + 2:at + 2 + length])
        if len(found) == limit:
            break
    return found


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for index, (name, (fpgm, prep, glyph)) in enumerate(PROGRAMS.items()):
        settings = index % 8   # render modes 0 and 7, and non-uniform scale, in turn
        (folder / name).write_bytes(seed(settings, 8 + 3 * index, fpgm, prep, glyph))
    for path in (Path(p) for p in sys.argv[2:]):
        t = tables(path.read_bytes())
        fpgm, prep = t.get("fpgm", b""), t.get("prep", b"")
        for number, glyph in enumerate(glyph_programs(t, 3)):
            (folder / f"{path.stem}-glyph{number}").write_bytes(seed(number % 8, 12 + 4 * number, fpgm, prep, glyph))
        (folder / f"{path.stem}-prep-only").write_bytes(seed(4, 16, b"", prep, b""))
        (folder / f"{path.stem}-fpgm-cut").write_bytes(seed(0, 9, fpgm[: len(fpgm) // 2], b"", b""))


if __name__ == "__main__":
    main()
