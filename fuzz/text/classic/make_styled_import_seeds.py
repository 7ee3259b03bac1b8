#!/usr/bin/python3
"""Writes the styled import seeds into the folder named first on the
command line, from the htmlText seeds named after it (whose first byte,
their own target's options, is dropped): an options byte (bit 0 the older
movie version, bit 1 a button down), the sheet's length (16 bits, little
endian), a style sheet, then the HTML."""

import struct
import sys
from pathlib import Path

SHEETS = {
    "classes": "p { color: #FF0000; font-size: 14px }\n.x { font-weight: bold; text-decoration: underline }",
    "links": "a:link { color: #0000ff } a:hover { color: #ff00ff; text-decoration: underline } a:active { color: red }",
    "fonts": "p { font-family: Liberation Sans, _sans, serif; font-style: italic; letter-spacing: 2; "
             "margin-left: 10px; text-indent: -4; leading: 3; display: block }",
    "tags": "li { display: inline } textformat { text-align: center } span { kerning: true }",
    "comments": "/* a */ p { color: #abc } /* unclosed",
    "bad": "p { color: ; } { } .y { : red } z { color: #GGGGGG; font-size: 1e400px",
}

EXTRA_HTML = {
    "classed": '<p class="x">plain <a href="event:go">link</a> and <span class="x">span</span></p>',
    "hover-grid": "".join(f'<p><a href="u{i}">line {i} link</a> text</p>' for i in range(6)),
}


def seed(options, sheet, html):
    css = sheet.encode()
    return bytes([options]) + struct.pack("<H", len(css)) + css + html


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    htmls = {Path(p).stem: Path(p).read_bytes()[1:] for p in sys.argv[2:]}
    htmls.update({name: text.encode() for name, text in EXTRA_HTML.items()})
    for index, (sheet_name, sheet) in enumerate(SHEETS.items()):
        for html_name, html in htmls.items():
            (folder / f"{sheet_name}-{html_name}").write_bytes(seed(index % 4, sheet, html))
    # A length past the input (the sheet takes all there is) and no HTML.
    (folder / "sheet-length-past-end").write_bytes(b"\x00\xff\xff" + SHEETS["classes"].encode())
    (folder / "sheet-only").write_bytes(seed(0, SHEETS["links"], b""))


if __name__ == "__main__":
    main()
