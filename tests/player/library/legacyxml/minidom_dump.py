#!/usr/bin/env python3
"""Prints the element tree of an XML file as xml.dom.minidom reads it, one
line per element start ("E name", then "A name=value" per attribute in name
order), text ("T text") and element end ("/E"); comments, processing
instructions and the document type are left out. CDATA sections are text.

References the legacy tokenizer leaves as written (numeric ones at or above
U+10000, named ones other than amp, lt, gt, quot, apos and nbsp) are turned
into literal text before minidom reads the file, and nbsp into its number,
so both sides see the same characters."""

import re
import sys
from xml.dom import minidom

KNOWN = {"amp", "lt", "gt", "quot", "apos"}


def keep_reference(match):
    body = match.group(1)
    if body.startswith("#"):
        value = int(body[2:], 16) if body[1:2] in ("x", "X") else int(body[1:])
        return match.group(0) if value < 0x10000 else "&amp;" + body + ";"
    if body in KNOWN:
        return match.group(0)
    if body == "nbsp":
        return "&#160;"
    return "&amp;" + body + ";"


def escape(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t")


def dump(node, out):
    for child in node.childNodes:
        if child.nodeType == child.ELEMENT_NODE:
            out.append("E " + child.tagName)
            for name in sorted(child.attributes.keys()):
                out.append("A " + name + "=" + escape(child.attributes[name].value))
            dump(child, out)
            out.append("/E")
        elif child.nodeType in (child.TEXT_NODE, child.CDATA_SECTION_NODE):
            out.append("T " + escape(child.data))


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        source = f.read()
    # Outside CDATA sections only.
    parts = re.split(r"(<!\[CDATA\[.*?\]\]>)", source, flags=re.S)
    for i in range(0, len(parts), 2):
        parts[i] = re.sub(r"&([#A-Za-z0-9_:.-]+);", keep_reference, parts[i])
    document = minidom.parseString("".join(parts).encode("utf-8"))
    out = []
    dump(document, out)
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
