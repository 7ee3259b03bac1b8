#!/usr/bin/env python3
"""The lab bundle through qrishell, headless on a fixed seed: a first run
welcomes (the document's welcome runs) and the first tap of the shelf
button, once it has risen, ends the welcome (the handler traces 1); a
second run over the same sandbox skips the welcome and a tap of the button
in its corner toggles the shelf (it traces 13). Two first runs in fresh
sandboxes write the same frames."""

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
    # The shelf button has risen to (50 %, 60 %) of 640 x 1136 after 2.7 s.
    first = run(sandbox, [(4000, 320, 682)])
    check("first run status", first.returncode == 0, first.stderr)
    check("first run errors", "Error #" not in first.stderr + first.stdout, first.stderr + first.stdout)
    lines = first.stdout.splitlines()
    check("first tap ends the welcome", "1" in lines and "13" not in lines, first.stdout)
    # In its corner, (88 %, 9 %), from the start of a later run.
    later = run(sandbox, [(1000, 563, 102)])
    check("later run status", later.returncode == 0, later.stderr)
    check("later run errors", "Error #" not in later.stderr + later.stdout, later.stderr + later.stdout)
    check("later tap toggles the shelf", "13" in later.stdout.splitlines() and "1" not in later.stdout.splitlines(), later.stdout)

    frames = []
    for n in range(2):
        pngs = os.path.join(root, f"png{n}")
        fresh = run(os.path.join(root, f"fresh{n}"), [(4000, 320, 682)], ("--png", pngs, "--snapshots", "1,90,140"))
        check(f"fresh run {n} status", fresh.returncode == 0, fresh.stderr)
        frames.append([open(os.path.join(pngs, f"frame-{i:04d}.png"), "rb").read() for i in (1, 90, 140)])
    check("two first runs write the same frames", frames[0] == frames[1])

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
