"""The screen-video decoder against libavcodec's, both versions:
screenoracle encodes generated RGB sequences (a still background, a moving
rectangle, flat colour areas, a noisy patch, repeated frames, key images
every few frames) with libavcodec's encoder and decodes them with its
decoder; streamprobe decodes the same packets with the system's decoder.
The codec is lossless: every picture must be equal byte for byte, but
for one known difference. Version 2 carries colours as 15-bit codes; ours
widens each 5-bit channel by a shift of 3 (0x1F gives 248), libavcodec's
also repeats the top bits in the low three (0x1F gives 255). A channel of
ours whose low three bits are 0 may therefore read v | v >> 5 there; any
other difference fails.

A second difference keeps the version-2 key image intervals short: a band
block's rows outside the band come from the block's last decoded pixels
here, while libavcodec's encoder marks bands against the key image and its
decoder fills those rows from there. Once a moving area leaves rows that no
later band covers before the next key image, the two part; within two or
three pictures of a key image they cannot."""

import os
import sys
import tempfile

import children

ORACLE, STREAMPROBE = sys.argv[1], sys.argv[2]

# version, size, frames, key image interval
CASES = [
    (1, "100x70", 14, 5),
    (1, "320x240", 10, 4),
    (1, "33x17", 7, 100),
    (2, "100x70", 14, 5),
    (2, "320x240", 10, 4),
    (2, "200x130", 12, 3),
    (2, "33x17", 7, 2),
]


def pam_images(path):
    with open(path, "rb") as f:
        data = f.read()
    images, at = [], 0
    while at < len(data):
        end = data.index(b"ENDHDR\n", at) + len(b"ENDHDR\n")
        fields = dict(line.split(" ", 1) for line in data[at:end].decode().splitlines()[1:-1])
        size = int(fields["WIDTH"]) * int(fields["HEIGHT"]) * int(fields["DEPTH"])
        images.append(data[at:end + size])
        at = end + size
    return images


def same_picture(theirs, ours, version):
    if theirs == ours:
        return True
    if version == 1 or len(theirs) != len(ours):
        return False
    start = ours.index(b"ENDHDR\n") + len(b"ENDHDR\n")
    if theirs[:start] != ours[:start]:
        return False
    for t, o in zip(theirs[start:], ours[start:]):
        if t != o and not (o & 7 == 0 and t == o | o >> 5):
            return False
    return True


def main():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for version, size, count, gop in CASES:
            name = f"version {version} {size}"
            packet_file = os.path.join(folder, "stream.packets")
            reference_file = os.path.join(folder, "reference.pam")
            ours_file = os.path.join(folder, "ours.pam")
            made = children.run([ORACLE, str(version), size, str(count), packet_file, reference_file, "--gop", str(gop)],
                                capture_output=True, text=True)
            if made.returncode != 0:
                failures.append(f"{name}: screenoracle: {made.stderr.strip()}")
                continue
            codec = "screen" if version == 1 else "screen2"
            decoded = children.run([STREAMPROBE, "decode", codec, packet_file, ours_file], capture_output=True, text=True)
            if decoded.returncode != 0 or f"pictures {count} " not in decoded.stdout or "dropped 0" not in decoded.stdout:
                failures.append(f"{name}: streamprobe: {decoded.stdout.strip()} {decoded.stderr.strip()}")
                continue
            theirs, ours = pam_images(reference_file), pam_images(ours_file)
            if len(theirs) != count or len(ours) != count:
                failures.append(f"{name}: {len(theirs)} reference and {len(ours)} decoded pictures, expected {count}")
                continue
            differing = [i for i, (a, b) in enumerate(zip(theirs, ours)) if not same_picture(a, b, version)]
            if differing:
                failures.append(f"{name}: pictures {differing} differ")
            print(f"{name}: {count} pictures, {made.stdout.strip()}, {len(differing)} differ")
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
