"""What the cryptography's differential scripts share: the MODP primes (from
the test peers' keying model), the wire helpers of the
test peers (variable-length integers, the packet checksum), and the run of
the driver over lines of input, one answer a line."""

import os
import sys

import children

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "peers"))
from rtmfp_keying import MODP_PRIMES  # noqa: E402
from rtmfp_packets import checksum, read_vlu, vlu  # noqa: E402,F401  (the scripts take them from here)

PRIMES = MODP_PRIMES


def drive(driver, mode, lines):
    result = children.run([driver, mode], input="\n".join(lines) + "\n", capture_output=True, text=True)
    out = result.stdout.splitlines()
    if result.returncode != 0 or len(out) != len(lines):
        sys.exit(f"{mode}: {len(out)} answers to {len(lines)} lines, status {result.returncode}: {result.stderr}")
    print(f"{mode}: {len(lines)} cases")
    return out


def hb(b):
    return b.hex() if b else "-"
