#!/usr/bin/env python3
"""labprobe --contact-sheet against the bundle's own movie:
check_contact_sheets.py QVXDUMP BUNDLE_MOVIE LABPROBE CONTENT_DIR WORKDIR.

The clips to find are the sprites the bundle's movie binds to a class (its
SymbolClass entries, read through qvxdump; the sounds aside). labprobe must
write one sheet a language, each PNG as large as its cell list says, with
one cell for each of those classes and no other, none failed; every cell
inside the sheet and clear of the others; every label holding ink of the
label colour, at least a few pixels a letter; the shelf's backdrop drawn at
its own size, the whole screen; and the clips of the interface texts drawn
differently in each language while the vessel's base is the same in all."""
import os
import re
import shutil
import struct
import sys

import numpy as np

from asset_report import finish
import children

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngread import png_pixels  # noqa: E402

LANGUAGES = ["en", "zh", "tw", "jp", "ko"]
INK = np.array([0x1E, 0x2A, 0x38])
SCREEN = (640, 1136)
INK_PER_LETTER = 3


def bound_sprites(qvxdump, movie):
    dump = children.run([qvxdump, movie], check=True, capture_output=True, text=True).stdout
    sprites = {int(i) for i in re.findall(r"^DefineSprite .*?\bid=(\d+)", dump, re.M)}
    classes = set()
    for line in dump.splitlines():
        if line.startswith("SymbolClass"):
            classes |= {name for sid, name in re.findall(r' (\d+):"([^"]*)"', line) if int(sid) in sprites}
    return classes


def short(name):
    return name.rsplit(".", 1)[-1]


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def read_cells(path):
    cells = {}
    for line in open(path, encoding="utf-8").read().splitlines():
        name, *rest = line.split(" ")
        numbers = [int(v) for v in rest[:8]]
        error = " ".join(rest[8:])
        cells[name] = (numbers, error)
    return cells


def main():
    qvxdump, movie, labprobe, content, work = sys.argv[1:6]
    failures = []
    wanted = bound_sprites(qvxdump, movie)
    if len(wanted) < 60:
        return finish([f"the bundle binds only {len(wanted)} sprites"], "")
    shutil.rmtree(work, ignore_errors=True)
    done = children.run([labprobe, "--contact-sheet", work, "--csv", content], capture_output=True, text=True,
                        timeout=children.LONG_RUN)
    if done.returncode != 0:
        failures.append(f"labprobe exited {done.returncode}: {done.stderr.strip()}")
    written = sorted(os.listdir(work)) if os.path.isdir(work) else []
    expected = sorted([f"sheet-{lang}.png" for lang in LANGUAGES] + [f"sheet-{lang}.txt" for lang in LANGUAGES])
    if written != expected:
        return finish(failures + [f"wrote {written}, not {expected}"], "")
    images = {}
    for lang in LANGUAGES:
        cells = read_cells(os.path.join(work, f"sheet-{lang}.txt"))
        png = os.path.join(work, f"sheet-{lang}.png")
        width, height = png_size(png)
        names = {short(n) for n in cells}
        missing = sorted(short(n) for n in wanted if short(n) not in names)
        extra = sorted(n for n in cells if short(n) not in {short(w) for w in wanted})
        if missing or extra:
            failures.append(f"{lang}: missing {missing}, not bound {extra}")
        for name, (_, error) in cells.items():
            if error:
                failures.append(f"{lang}: {name}: {error}")
        w, h, rows = png_pixels(png)
        image = np.array(rows, dtype=np.uint8).reshape(h, w, 3)
        images[lang] = (image, cells)
        boxes = []
        for name, (n, _) in cells.items():
            x, y, cw, ch, lx, ly, lw, lh = n
            boxes.append((name, x, y, x + max(cw, lw), ly + lh))
            if x < 0 or y < 0 or x + cw > width or ly + lh > height or lx + lw > width:
                failures.append(f"{lang}: {name} lies outside the {width}x{height} sheet: {n}")
                continue
            label = image[ly:ly + lh, lx:lx + lw].astype(int)
            inked = int((np.abs(label - INK).sum(axis=2) < 60).sum())
            if inked < INK_PER_LETTER * len(name):
                failures.append(f"{lang}: the label of {name} has {inked} pixels of ink")
        boxes.sort(key=lambda b: (b[2], b[1]))
        for i, a in enumerate(boxes):
            for b in boxes[i + 1:]:
                if a[1] < b[3] and b[1] < a[3] and a[2] < b[4] and b[2] < a[4]:
                    failures.append(f"{lang}: the cells of {a[0]} and {b[0]} overlap")
        backdrop = next((n for name, (n, _) in cells.items() if short(name) == "ContentMask"), None)
        if backdrop and tuple(backdrop[2:4]) != SCREEN:
            failures.append(f"{lang}: the shelf's backdrop is drawn {backdrop[2]}x{backdrop[3]}, not the screen's {SCREEN}")

    def cell(lang, wanted_name):
        image, cells = images[lang]
        found = [n for name, (n, _) in cells.items() if short(name) == wanted_name]
        if not found:
            return None
        x, y, w, h = found[0][:4]
        return image[y:y + h, x:x + w]

    for name, alike in (("toolText", False), ("welcome", False), ("LiquidBase", True)):
        pictures = [cell(lang, name) for lang in LANGUAGES]
        if any(p is None for p in pictures):
            continue
        for lang, p in zip(LANGUAGES[1:], pictures[1:]):
            same = p.shape == pictures[0].shape and np.array_equal(p, pictures[0])
            if same != alike:
                failures.append(f"{name} is drawn {'differently' if alike else 'the same'} in en and {lang}")
    if not failures:
        shutil.rmtree(work, ignore_errors=True)
    return finish(failures, f"{len(wanted)} clips in {len(LANGUAGES)} sheets")


if __name__ == "__main__":
    sys.exit(main())
