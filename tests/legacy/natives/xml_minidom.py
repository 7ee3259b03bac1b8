#!/usr/bin/python3
"""Random XML documents read by the legacy XML class and written back by its
toString (through legacyprobe, as script code calls them) against Python's
xml.dom.minidom reading and writing the same documents.

The two writers differ in two forms only, which are normalised on our side:
a childless element ends in " />" (minidom "/>"), and an apostrophe is
written "&apos;" (minidom leaves it). Everything else, attribute order,
escaping of & < > ", decoded references, white space and characters past
U+FFFF, must be the same text.

Usage: xml_minidom.py LEGACYPROBE [--count N] [--seed S]"""

import argparse
import pathlib
import random
import sys
import urllib.parse
from xml.dom import minidom

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
import children  # noqa: E402

NAME_START = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_"
NAME_REST = NAME_START + "0123456789.-"
# Characters of texts and attribute values, each with the ways a document
# may write it.
CHARACTERS = {
    "a": ["a"], "Z": ["Z"], "7": ["7"], " ": [" "], "é": ["é", "&#233;", "&#xE9;"], "中": ["中", "&#x4E2D;"],
    "😀": ["😀", "&#x1F600;", "&#128512;"], "&": ["&amp;", "&#38;"], "<": ["&lt;", "&#60;"],
    ">": [">", "&gt;"], '"': ['"', "&quot;"], "'": ["'", "&apos;"], "/": ["/"], "=": ["="], ";": [";"],
}
# White space that texts may hold but attribute values may not (a parser
# normalises it there).
TEXT_ONLY = {"\n": ["\n"], "\t": ["\t"]}


def name(rng):
    return rng.choice(NAME_START) + "".join(rng.choice(NAME_REST) for _ in range(rng.randrange(0, 6)))


def text(rng, pool, quote=None):
    out = []
    for _ in range(rng.randrange(1, 9)):
        char = rng.choice(list(pool))
        forms = pool[char]
        if char == quote:
            forms = [f for f in forms if f != quote]
        out.append(rng.choice(forms))
    return "".join(out)


def element(rng, depth):
    tag = name(rng)
    attributes = []
    used = set()
    for _ in range(rng.randrange(0, 4)):
        key = name(rng)
        if key in used or key.lower().startswith("xml"):
            continue
        used.add(key)
        quote = rng.choice(['"', "'"])
        attributes.append(f" {key}={quote}{text(rng, CHARACTERS, quote)}{quote}")
    parts = [f"<{tag}{''.join(attributes)}"]
    children_count = rng.randrange(0, 5) if depth < 5 else 0
    if children_count == 0 and rng.random() < 0.5:
        return parts[0] + "/>"
    parts.append(">")
    last_was_text = False
    for _ in range(children_count):
        if not last_was_text and rng.random() < 0.4:
            parts.append(text(rng, {**CHARACTERS, **TEXT_ONLY}))
            last_was_text = True
        else:
            parts.append(element(rng, depth + 1))
            last_was_text = False
    parts.append(f"</{tag}>")
    return "".join(parts)


def probe_string(value):
    return '"' + value.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t") + '"'


def ours(probe, documents, version):
    """Each document's toString by the legacy XML class, and its status."""
    lines = [f"# documents read by the XML class, version {version}"]
    for i, document in enumerate(documents):
        lines += [f"d{i} = new XML {probe_string(document)}", f"t = call d{i}.toString", "e = call _global.escape t",
                  "print e", f"s = get d{i}.status", "print s"]
    script = "\n".join(lines) + "\n"
    done = children.run([probe, "--version", str(version), "--case-sensitive", "/dev/stdin"], input=script.encode("utf-8"),
                        capture_output=True)
    if done.returncode != 0:
        raise SystemExit(f"legacyprobe failed ({done.returncode}): {done.stderr.decode()}")
    printed = done.stdout.decode("utf-8").splitlines()
    results = []
    for i in range(len(documents)):
        # The escaped text holds no quote: print shows it between two.
        escaped = printed[2 * i].split(" ", 1)[1][1:-1]
        status = printed[2 * i + 1].split(" ", 1)[1]
        results.append((urllib.parse.unquote(escaped, encoding="utf-8"), status))
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("probe")
    parser.add_argument("--count", type=int, default=400)
    parser.add_argument("--seed", type=int, default=2401)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    documents = [element(rng, 0) for _ in range(args.count)]
    failures = 0
    for version in (7, 10):
        for document, (written, status) in zip(documents, ours(args.probe, documents, version)):
            expected = minidom.parseString(document.encode("utf-8")).documentElement.toxml()
            normalised = written.replace(" />", "/>").replace("&apos;", "'")
            if status != "0" or normalised != expected:
                failures += 1
                if failures <= 5:
                    sys.stderr.write(f"version {version}\n  document {document!r}\n  ours     {written!r} (status {status})\n"
                                     f"  minidom  {expected!r}\n")
    print(f"{len(documents)} documents at versions 7 and 10, {failures} differ from minidom")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
