#!/usr/bin/env python3
"""Renders the lab's contact sheet twice: check_sheet.py QVXRUN SHEET REFERENCE_DIR [--update].

Frame N of the sheet shows every clip at its own frame N, its class name
under it: frames 1 to 5 give the texts in each language, 2, 11 and 52
Effect's labelled animations, 31 and 37 ImageColor's liquid frames. Both runs must give the same bytes, and
the same bytes as the reference PNGs, which were looked at by eye;
--update writes new references."""
import filecmp
import os
import shutil
import sys
import tempfile

from asset_report import finish
import children

SNAPSHOTS = [0, 1, 2, 3, 4, 10, 30, 36, 51]   # frame indices from 0


def render(qvxrun, sheet, folder):
    children.run([qvxrun, sheet, "--frames", str(max(SNAPSHOTS) + 1), "--png", folder,
                    "--snapshots", ",".join(map(str, SNAPSHOTS))], check=True, capture_output=True)
    return sorted(os.listdir(folder))


def main():
    qvxrun, sheet, reference = sys.argv[1:4]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        first, second = os.path.join(tmp, "1"), os.path.join(tmp, "2")
        os.mkdir(first); os.mkdir(second)
        names = render(qvxrun, sheet, first)
        if render(qvxrun, sheet, second) != names or len(names) != len(SNAPSHOTS):
            failures.append(f"the runs wrote {names}")
        for name in names:
            if not filecmp.cmp(os.path.join(first, name), os.path.join(second, name), shallow=False):
                failures.append(f"{name}: the two runs differ")
        if "--update" in sys.argv[4:]:
            os.makedirs(reference, exist_ok=True)
            for name in names:
                shutil.copy(os.path.join(first, name), os.path.join(reference, name))
        for name in names:
            kept = os.path.join(reference, name)
            if not os.path.exists(kept):
                failures.append(f"{name}: no reference")
            elif not filecmp.cmp(os.path.join(first, name), kept, shallow=False):
                failures.append(f"{name}: differs from the reference")
    return finish(failures, f"{len(SNAPSHOTS)} frames")


if __name__ == "__main__":
    sys.exit(main())
