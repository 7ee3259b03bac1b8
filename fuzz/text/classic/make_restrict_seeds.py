#!/usr/bin/python3
"""Writes restrict pattern seeds into the folder named on the command line:
an enabled byte (bit 0), then the pattern as UTF-16 little-endian units:
ranges, exclusions, escapes, characters past Latin, a surrogate pair, and
patterns that end inside a range or an escape."""

import sys
from pathlib import Path

PATTERNS = {
    "lower": "a-z",
    "digits-and-dot": "0-9.",
    "except-digits": "^0-9",
    "letters-except-q": "A-Za-z^qQ",
    "toggle-back": "a-z^aeiou^e",
    "escaped-dash": "a\\-z",
    "escaped-caret": "\\^abc",
    "escaped-backslash": "\\\\",
    "cyrillic": "\u0400-\u04ff",
    "cjk-and-space": "\u4e00-\u9fff ",
    "surrogate-pair": "\U0001f600",
    "reversed-range": "z-a",
    "ends-in-range": "a-",
    "ends-in-escape": "abc\\",
    "dash-only": "-",
    "caret-only": "^",
    "empty": "",
}


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name, pattern in PATTERNS.items():
        units = pattern.encode("utf-16-le")
        (folder / name).write_bytes(b"\x01" + units)
    (folder / "lower-disabled").write_bytes(b"\x00" + PATTERNS["lower"].encode("utf-16-le"))
    (folder / "odd-unit").write_bytes(b"\x01" + "a-z".encode("utf-16-le") + b"\x41")


if __name__ == "__main__":
    main()
