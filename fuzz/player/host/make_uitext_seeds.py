#!/usr/bin/python3
"""Writes UI text file seeds into the folder named first on the command
line, from the UI text file named second: the file as it is, in UTF-16 of
either order behind its mark, cut short, and variants with entities,
several values, a missing name and a document element of another name."""

import sys
from pathlib import Path

sys.dont_write_bytecode = True   # nothing written into the source tree
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "support"))
from seed_folder import write_seeds  # noqa: E402

MARKS = {"utf-16-le": b"\xff\xfe", "utf-16-be": b"\xfe\xff"}

VARIANTS = {
    "entities": '<asf><str name="A&amp;B"><val>&lt;x&gt; &#233; &#x4e16;</val></str></asf>',
    "several-values": '<asf><str name="A"><val>one</val><val>two</val></str><str name="B"/></asf>',
    "no-name": '<asf><str><val>orphan</val></str><str name="C"><val>kept</val></str></asf>',
    "other-root": '<strings><str name="A"><val>x</val></str></strings>',
    "cdata": '<asf><str name="A"><val><![CDATA[<b>raw</b>]]></val></str></asf>',
    "unclosed": '<asf><str name="A"><val>never closed',
    "empty-root": "<asf/>",
}


def main():
    folder, source = Path(sys.argv[1]), Path(sys.argv[2])
    original = source.read_bytes()
    text = original.decode("utf-8")
    seeds = {"original": original, "original-cut": original[: len(original) // 2],
             "utf8-mark": b"\xef\xbb\xbf" + original}
    for encoding, mark in MARKS.items():
        seeds["original-" + encoding] = mark + text.encode(encoding)
        seeds["original-" + encoding + "-odd"] = (mark + text.encode(encoding))[:-1]
    for name, variant in VARIANTS.items():
        seeds[name] = ('<?xml version="1.0" encoding="utf-8"?>\n' + variant).encode()
    write_seeds(folder, seeds)


if __name__ == "__main__":
    main()
