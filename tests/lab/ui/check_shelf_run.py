#!/usr/bin/env python3
"""labprobe's shelf mode: check_shelf_run.py LABPROBE CSV SHELF OUT [--update].

Replays the pointer files of SHELF (a folder) into the opened shelf and
checks the strip's events, its trace and where it settles: a fling throws
the strip one page on, a fling that would carry it five pages moves it one
page too, a tap alone traces "not enough length" and, on the backdrop,
closes the shelf. Then draws the open shelf with the lab's catalogue (the
first liquid page and the first solid page with its letter tiles, in en with
the formulas and in ko with the names), twice, and compares the frames byte
for byte with each other and with the references in SHELF (--update
rewrites them)."""
import filecmp
import math
import os
import shutil
import sys
import children

FRAMES = 20


def run(labprobe, csv, args, env=None):
    out = children.run([labprobe, "--shelf", "--csv", csv] + args, capture_output=True, text=True, env=env)
    if out.returncode != 0:
        raise SystemExit(f"labprobe {' '.join(args)}: status {out.returncode}: {out.stderr}")
    # The tiles' diagnostic lines ("vm: i cells prev letter") are left out.
    return [l for l in out.stdout.splitlines() if not (l.startswith("vm: ") and l[4:5].isdigit())]


def main():
    labprobe, csv, shelf, out = sys.argv[1:5]
    update = "--update" in sys.argv[5:]
    failures = []

    cases = [
        ("fling.input", ["frame=17 SCROLLSTART", "frame=32 SCROLLEND page=1", "end page=1 x=-640 moving=false open=true"]),
        ("fling5.input", ["frame=17 SCROLLSTART", "frame=26 SCROLLEND page=1", "end page=1 x=-640 moving=false open=true"]),
        ("tap.input", ["vm: not enough length", "end page=0 x=0 moving=false open=false"]),
    ]
    for name, want in cases:
        got = run(labprobe, csv, ["--frames", "60", "--input", os.path.join(shelf, name)])
        if got != want:
            failures.append(f"{name}: got {got}, want {want}")

    liquids = int(children.run([labprobe, "--csv", csv, 'com.zent.data.db.Database.Get("Liquid").length'],
                                 capture_output=True, text=True, check=True).stdout.strip())
    solid_page = math.ceil(liquids / 21)
    views = [
        ("en-liquids", "en_US.UTF-8", 0, []),
        ("en-solids", "en_US.UTF-8", solid_page, []),
        ("ko-liquids", "ko_KR.UTF-8", 0, ["--names"]),
        ("ko-solids", "ko_KR.UTF-8", solid_page, ["--names"]),
    ]
    last = f"frame-{FRAMES - 1:04d}.png"
    for name, lang, page, extra in views:
        env = dict(os.environ, LANG=lang)
        env.pop("LANGUAGE", None)
        env.pop("LC_ALL", None)
        frames = []
        for attempt in (1, 2):
            folder = os.path.join(out, f"{name}-{attempt}")
            shutil.rmtree(folder, ignore_errors=True)
            run(labprobe, csv, ["--frames", str(FRAMES), "--page", str(page), "--png", folder] + extra, env)
            frames.append(os.path.join(folder, last))
        if not filecmp.cmp(frames[0], frames[1], shallow=False):
            failures.append(f"{name}: two runs drew different frames")
        reference = os.path.join(shelf, f"{name}.png")
        if update:
            shutil.copyfile(frames[0], reference)
        elif not os.path.exists(reference) or not filecmp.cmp(frames[0], reference, shallow=False):
            failures.append(f"{name}: {frames[0]} differs from {reference}")

    for f in failures:
        print("FAIL", f)
    print(f"{len(cases)} replays, {len(views)} views: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
