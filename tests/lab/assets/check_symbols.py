#!/usr/bin/env python3
"""Compares the symbols of a movie with a table: check_symbols.py QVXDUMP MOVIE TABLE.

The movie is read only through qvxdump: each sprite's frame count (its
ShowFrame tags), its labels at their frames and the names it places, and the
SymbolClass lines binding sprites to classes. The table's lines are
"Class frames labels children" (see symbols.txt); a line "Class.child" names
the clip the class places under that name. The sounds' DefineSound lines are
checked too: each Au_ class binds a 44100 Hz MP3 sound with samples."""
import re
import sys

from asset_report import finish
import children as bounded


def parse(dump):
    sprites, sounds, classes = {}, {}, {}
    current = None
    for line in dump.splitlines():
        nested = line.startswith("  ")
        text = line.strip()
        kind = text.split(" ", 1)[0]
        if not nested:
            current = None
            if kind == "DefineSprite":
                sid = int(re.search(r" id=(\d+)", text).group(1))
                current = sprites[sid] = {"frames": 0, "labels": [], "children": {}}
            elif kind == "DefineSound":
                fields = dict(re.findall(r"(\w+)=(\S+)", text))
                sounds[int(fields["id"])] = fields
            elif kind == "SymbolClass":
                for sid, name in re.findall(r' (\d+):"([^"]*)"', text):
                    classes[name] = int(sid)
            continue
        if current is None:
            continue
        if kind == "ShowFrame":
            current["frames"] += 1
        elif kind == "FrameLabel":
            label = re.search(r'name="([^"]*)"', text).group(1)
            current["labels"].append(f"{current['frames'] + 1}:{label}")
        elif kind.startswith("PlaceObject"):
            name = re.search(r'name="([^"]*)"', text)
            cid = re.search(r" id=(\d+)", text)
            if name and cid:
                current["children"][name.group(1)] = int(cid.group(1))
    return sprites, sounds, classes


def main():
    qvxdump, movie, table = sys.argv[1:4]
    dump = bounded.run([qvxdump, movie], check=True, capture_output=True, text=True).stdout
    sprites, sounds, classes = parse(dump)
    failures = []
    for line in open(table):
        if not line.strip() or line.startswith("#"):
            continue
        name, frames, labels, children = line.split()
        path = name.split(".")
        # Class names may hold dots (a package): the longest bound prefix is the class.
        split = next((k for k in range(len(path), 0, -1) if ".".join(path[:k]) in classes), 1)
        rest = path[split:]
        sid = classes.get(".".join(path[:split]))
        for child in rest:
            sid = sprites.get(sid, {}).get("children", {}).get(child)
        sprite = sprites.get(sid)
        if sprite is None:
            failures.append(f"{name}: no such clip")
            continue
        got = (str(sprite["frames"]), ",".join(sprite["labels"]) or "-", ",".join(sorted(sprite["children"])) or "-")
        if got != (frames, labels, children):
            failures.append(f"{name}: frames, labels, children are {' '.join(got)}; the table says {frames} {labels} {children}")
    au = {n: sid for n, sid in classes.items() if n.startswith("Au_")}
    if len(au) != 67:
        failures.append(f"{len(au)} Au_ classes are bound")
    for n, sid in sorted(au.items()):
        s = sounds.get(sid)
        if not s or s["format"] != "2" or s["rate"] != "44100" or int(s["samples"]) <= 0:
            failures.append(f"{n}: not a 44100 Hz MP3 sound with samples: {s}")
    return finish(failures, f"{len(sprites)} clips, {len(au)} sounds")


if __name__ == "__main__":
    sys.exit(main())
