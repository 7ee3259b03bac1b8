#!/usr/bin/python3
"""Writes the telemetry input ring's seeds into the folder named first on
the command line, from the request stream of the commands seed named
second (its first byte is that target's piece count; the rest are AMF3
request objects): a cut count byte, the cuts (fractions of the rest, /256),
then the requests, whole or cut short, and followed by a value that is not
a command."""

import sys
from pathlib import Path

CUTS = {
    "whole": [],
    "halves": [128],
    "thirds": [85, 170],
    "many": [1, 30, 31, 90, 128, 200, 255],
    "at-start": [0, 0],
}


def main():
    folder, requests = Path(sys.argv[1]), Path(sys.argv[2])
    folder.mkdir(parents=True, exist_ok=True)
    stream = requests.read_bytes()[1:]
    bodies = {
        "requests": stream,
        "requests-cut": stream[: len(stream) * 2 // 3],
        "first-request": stream[: stream.find(b"\x0a", 1)],
        "then-not-a-command": stream + b"\x04\x05\x06\x05hello",
        "then-unknown-marker": stream + b"\x7f\x00\x00",
    }
    for body_name, body in bodies.items():
        for cut_name, cuts in CUTS.items():
            (folder / f"{body_name}-{cut_name}").write_bytes(bytes([len(cuts)] + cuts) + body)


if __name__ == "__main__":
    main()
