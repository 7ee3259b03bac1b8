#!/usr/bin/env python3
"""The lab bundle through qrishell, headless on a fixed seed: the lab
starts and runs 150 frames with no error, twice over the same sandbox (the
second run reads what the first stored), and two first runs in fresh
sandboxes write the same frames. The shelf button's taps are checked on
the document tests' session: under the "noScale" stage the player lays
the movie out from an empty frame (docs/architecture.md), so a press
through qrishell's view hits nothing yet."""

import os
import subprocess
import sys
import tempfile

QRISHELL, BUNDLE = sys.argv[1], sys.argv[2]
FAILURES = []


def check(what, ok, detail=""):
    if not ok:
        FAILURES.append(what + (": " + detail if detail else ""))


def run(sandbox, taps, extra=()):
    with tempfile.NamedTemporaryFile("w", suffix=".input", delete=False) as f:
        for ms, x, y in taps:
            f.write(f"{ms} mouse 1 {x} {y}\n{ms + 10} mouse 3 {x} {y}\n{ms + 100} mouse 4 {x} {y}\n")
        name = f.name
    try:
        result = subprocess.run([QRISHELL, BUNDLE, "--headless", "--frames", "150", "--seed", "5", "--sandbox", sandbox,
                                 "--input", name, *extra], capture_output=True, text=True, timeout=120)
    finally:
        os.unlink(name)
    return result


with tempfile.TemporaryDirectory() as root:
    sandbox = os.path.join(root, "sandbox")
    first = run(sandbox, [])
    check("first run status", first.returncode == 0, first.stderr)
    check("first run errors", "Error #" not in first.stderr + first.stdout, first.stderr + first.stdout)
    later = run(sandbox, [])
    check("later run status", later.returncode == 0, later.stderr)
    check("later run errors", "Error #" not in later.stderr + later.stdout, later.stderr + later.stdout)

    frames = []
    for n in range(2):
        pngs = os.path.join(root, f"png{n}")
        fresh = run(os.path.join(root, f"fresh{n}"), [], ("--png", pngs, "--snapshots", "1,90,140"))
        check(f"fresh run {n} status", fresh.returncode == 0, fresh.stderr)
        frames.append([open(os.path.join(pngs, f"frame-{i:04d}.png"), "rb").read() for i in (1, 90, 140)])
    check("two first runs write the same frames", frames[0] == frames[1])

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
