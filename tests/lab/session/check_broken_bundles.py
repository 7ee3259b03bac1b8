#!/usr/bin/env python3
"""The lab bundle with a broken root movie through qrishell: a truncated
lab.qvx, one whose tag announces more bytes than the movie holds, one whose
header announces more than the file, and random bytes. Each run ends with
status 1 and exactly one line "qrishell: <bundle>/lab.qvx: <what is wrong>
(Error #<id>)" on standard error, never a
signal or a hang. A tag that announces fewer bytes than it holds leaves the
rest to be read as tags: the run may then play or stop with one error line,
but never crashes. The movie's body is zlib (CVQ): the tag is changed in the
inflated body, which is then deflated again."""

import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
import children

QRISHELL, BUNDLE = sys.argv[1], sys.argv[2]
FAILURES = []


def tags_start(body):
    """The offset of the first tag in an inflated body: after the frame
    rectangle (5-bit field size, four fields), the rate and the frame count."""
    bits = body[0] >> 3
    return (5 + 4 * bits + 7) // 8 + 4


def with_tag_length(movie, length):
    """The movie with its first long-form tag announcing 'length' bytes."""
    assert movie[:3] == b"CVQ"
    body = bytearray(zlib.decompress(movie[8:]))
    at = tags_start(body)
    while at < len(body):
        code, = struct.unpack_from("<H", body, at)
        short = code & 0x3F
        if short == 0x3F:
            struct.pack_into("<I", body, at + 2, length)
            return movie[:8] + zlib.compress(bytes(body))
        at += 2 + short
    raise SystemExit("no long-form tag in the movie")


def with_announced_length(movie, extra):
    head = bytearray(movie[:8])
    struct.pack_into("<I", head, 4, struct.unpack_from("<I", head, 4)[0] + extra)
    return bytes(head) + movie[8:]


original = open(os.path.join(BUNDLE, "lab.qvx"), "rb").read()
inflated = len(zlib.decompress(original[8:]))
CASES = [
    ("truncated to half", original[: len(original) // 2]),
    ("truncated inside the header", original[:6]),
    ("a tag longer than the movie", with_tag_length(original, inflated * 2)),
    ("a tag of 2^31 - 1 bytes", with_tag_length(original, 0x7FFFFFFF)),
    ("a header announcing 64 KiB more", with_announced_length(original, 65536)),
    ("random bytes", random.Random(143).randbytes(4096)),
]
# Movies that may play: (name, bytes), with status 0 and nothing on standard error allowed as well.
MAY_PLAY = [(f"a tag cut to {n} bytes", with_tag_length(original, n)) for n in (0, 3, 100)]

with tempfile.TemporaryDirectory() as root:
    for (name, movie), may_play in [(case, False) for case in CASES] + [(case, True) for case in MAY_PLAY]:
        bundle = os.path.join(root, "bundle")
        shutil.rmtree(bundle, ignore_errors=True)
        shutil.copytree(BUNDLE, bundle)
        with open(os.path.join(bundle, "lab.qvx"), "wb") as f:
            f.write(movie)
        try:
            run = children.run([QRISHELL, bundle, "--headless", "--frames", "30", "--seed", "5",
                                  "--sandbox", os.path.join(root, "sandbox-" + str(len(FAILURES)) + name.replace(" ", "-"))],
                                 capture_output=True, text=True, timeout=120)
        except subprocess.TimeoutExpired:
            FAILURES.append(f"{name}: no end within 120 s")
            continue
        lines = [line for line in run.stderr.splitlines() if line.strip()]
        if may_play and run.returncode == 0 and not lines:
            print(f"{name}: plays")
        elif run.returncode != 1:
            FAILURES.append(f"{name}: status {run.returncode}, not 1: {run.stderr.strip()}")
        elif len(lines) != 1 or not re.fullmatch("qrishell: " + re.escape(os.path.join(bundle, "lab.qvx")) + r": \S.* \(Error #\d+\)", lines[0]):
            FAILURES.append(f"{name}: standard error is not one error line: {lines!r}")
        else:
            print(f"{name}: {lines[0]}")

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
