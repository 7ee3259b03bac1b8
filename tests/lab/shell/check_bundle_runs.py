#!/usr/bin/env python3
"""The lab bundle through qrishell, headless on a fixed seed, taps replayed
into the shell's view:
- a first run shows the welcome banner; the first tap on the risen shelf
  button traces the welcome progress 1, the second (on the button in its
  corner) traces 2 and opens the shelf, and with the shelf open the help
  button shows, carrying its badge (hidden, with the button, while the
  shelf is closed);
- a later run over the same sandbox (the first one stored the begun flag)
  shows no banner; its shelf button fades in, in its corner, over 0.2 s
  (six frames at 30 a second, the button's contrast with the background
  rising by a sixth a frame); its first tap on the button traces 13 and
  opens the shelf, and the help button shows as in the first run but
  without its badge;
- no run prints an "Error #" line, and two first runs in fresh sandboxes
  write the same frames;
- the first run's sound goes to a WAV file (--audio) on the run's clock:
  each tap's sound (the shelf button's) is in it once, as far apart as the
  taps, and the file runs from the first sound to the run's end.

    check_bundle_runs.py QRISHELL BUNDLE SOUNDS (the lab's built sound files)"""

import os
import sys
import tempfile
import children

sys.dont_write_bytecode = True   # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngread import png_pixels  # noqa: E402
import sound_match  # noqa: E402

QRISHELL, BUNDLE, SOUNDS = sys.argv[1:4]
W, H = 640, 1136
# Where the first run's shelf button waits once risen (w(50), h(60)) and
# its corner (w(88), h(9)), in stage pixels.
RISEN, CORNER = (320, 681), (563, 102)
# The banner's box: w(75) wide around (w(50), h(44)).
BANNER = (100, 450, 540, 550)
# A box inside the help button's badge, the red disc at the top right of
# the button at (w(12), h(94)).
BADGE = (105, 1019, 125, 1039)
# The help button, and around the badge's disc within it.
HELP, BADGE_DISC = (20, 1011, 134, 1125), (98, 1013, 132, 1047)
# The shelf button in its corner: h(12) square.
BUTTON = (495, 34, 631, 170)
FAILURES = []


def check(what, ok, detail=""):
    if not ok:
        FAILURES.append(what + (": " + detail if detail else ""))


def run(sandbox, taps, frames, pngs, snapshots, extra=()):
    with tempfile.NamedTemporaryFile("w", suffix=".input", delete=False) as f:
        for ms, (x, y) in taps:
            f.write(f"{ms} mouse 1 {x} {y}\n{ms} mouse 3 {x} {y}\n{ms + 100} mouse 4 {x} {y}\n")
        name = f.name
    try:
        result = children.run([QRISHELL, BUNDLE, "--headless", "--frames", str(frames), "--seed", "5", "--sandbox", sandbox,
                                 "--input", name, "--png", pngs, "--snapshots", ",".join(map(str, snapshots)), *extra],
                                capture_output=True, text=True, timeout=120)
    finally:
        os.unlink(name)
    check(f"{sandbox}: status", result.returncode == 0, result.stderr)
    check(f"{sandbox}: no error", "Error #" not in result.stderr + result.stdout, result.stderr + result.stdout)
    return result.stdout.splitlines()


def frame(pngs, n):
    return os.path.join(pngs, f"frame-{n:04d}.png")


def differing(a, b, box=(0, 0, W, H)):
    """Pixels of 'box' (x0, y0, x1, y1) that differ between two frames."""
    _, _, ra = png_pixels(a)
    _, _, rb = png_pixels(b)
    x0, y0, x1, y1 = box
    return sum(ra[y][x] != rb[y][x] for y in range(y0, y1) for x in range(x0, x1))


def badge(png):
    """Pixels of the badge's box in the badge's red."""
    _, _, rows = png_pixels(png)
    x0, y0, x1, y1 = BADGE
    return sum(r > 150 and g < 100 and b < 100 for y in range(y0, y1) for r, g, b in rows[y][x0:x1])


def contrast(png, background, box):
    """Summed channel difference between 'png' and 'background' over 'box'."""
    _, _, ra = png_pixels(png)
    _, _, rb = png_pixels(background)
    x0, y0, x1, y1 = box
    return sum(abs(a - b) for y in range(y0, y1) for pa, pb in zip(ra[y][x0:x1], rb[y][x0:x1]) for a, b in zip(pa, pb))


def outside(a, b, box, hole):
    """Pixels of 'box' outside 'hole' that differ between two frames."""
    _, _, ra = png_pixels(a)
    _, _, rb = png_pixels(b)
    x0, y0, x1, y1 = box
    hx0, hy0, hx1, hy1 = hole
    return sum(ra[y][x] != rb[y][x] for y in range(y0, y1) for x in range(x0, x1) if not (hx0 <= x < hx1 and hy0 <= y < hy1))


def progress(lines):
    """The welcome progress values the taps traced, in order."""
    return [line for line in lines if line in ("0", "1", "2", "13")]


with tempfile.TemporaryDirectory() as root:
    first, opened, one_tap = (os.path.join(root, n) for n in ("first", "opened", "one-tap"))
    played = os.path.join(root, "first.wav")
    lines = run(os.path.join(root, "a"), [(4000, RISEN), (5000, CORNER)], 200, opened, [1, 110, 199], ["--audio", played])
    check("first run: the two taps trace 1, then 2", progress(lines) == ["1", "2"], str(progress(lines)))
    # The button's sound starts as the tap ends (100 ms after the press).
    # The mixer's output starts with the first sound and goes on to the
    # end of the run, on the run's clock; it is written in buffers of 1024
    # samples, so times agree to within one.
    samples, buffer = sound_match.played(played), 1024 / sound_match.RATE
    taps = [sound_match.starts(samples, sound_match.decoded(SOUNDS, name)) for name in ("Au_Reagent_close_auto", "Au_Reagent_open")]
    check("first run: each tap's sound plays once", [len(t) for t in taps] == [1, 1], repr(taps))
    if [len(t) for t in taps] == [1, 1]:
        check("first run: the file starts with the first sound", abs(taps[0][0]) < buffer, repr(taps))
        check("first run: the sounds are as far apart as the taps", abs(taps[1][0] - taps[0][0] - 1.0) < buffer, repr(taps))
        # The 200th frame ends 200 frame intervals after the start.
        length = len(samples) / sound_match.RATE
        check("first run: the file runs on to the run's end", abs(length - (200 / 30 - 4.1)) < 2 * buffer + 1 / 30, f"{length:.3f} s")
    lines = run(os.path.join(root, "b"), [(4000, RISEN)], 200, one_tap, [110, 199])
    check("first run, one tap: it traces 1", progress(lines) == ["1"], str(progress(lines)))
    # The second tap opened the shelf over most of the screen.
    shelf = differing(frame(opened, 199), frame(one_tap, 199))
    check("the second tap opens the shelf", shelf > W * H // 4, f"{shelf} pixels changed")
    badge_area = (BADGE[2] - BADGE[0]) * (BADGE[3] - BADGE[1])
    check("first run, shelf open: the help button shows its badge", badge(frame(opened, 199)) == badge_area,
          f"{badge(frame(opened, 199))} of {badge_area} pixels")
    check("first run, shelf closed: no help button, no badge", badge(frame(one_tap, 199)) == 0, f"{badge(frame(one_tap, 199))} pixels")

    # The later run taps the button in its corner at 4 s, after frame 110.
    later = os.path.join(root, "later")
    lines = run(os.path.join(root, "a"), [(4000, CORNER)], 200, later, list(range(1, 9)) + [110, 199])
    check("later run: the first tap traces 13", progress(lines) == ["13"], str(progress(lines)))
    # The banner was there at 3.7 s of the first run, not in the later one.
    banner = differing(frame(opened, 110), frame(later, 110), BANNER)
    area = (BANNER[2] - BANNER[0]) * (BANNER[3] - BANNER[1])
    check("the first run shows the banner, the later one does not", banner > area // 2, f"{banner} of {area} pixels differ")
    # The fade: against the corner without the button (the first run's
    # frame 1, its button below the screen), frame k of the later run has
    # k/6 of the full button's contrast, and from frame 6 on the full button.
    background, full = frame(opened, 1), frame(later, 8)
    whole = contrast(full, background, BUTTON)
    check("later run: the shelf button is drawn in its corner", whole > 0)
    for k in range(1, 8):
        share = contrast(frame(later, k), background, BUTTON) / max(whole, 1)
        check(f"later run, frame {k}: the shelf button at {min(k, 6)}/6 of its contrast", abs(share - min(k, 6) / 6) < 0.015,
              f"{share:.4f}")
        if k >= 6:
            check(f"later run, frame {k}: the fade has ended", differing(frame(later, k), full, BUTTON) == 0)
    # Shelf open: the help button as the first run draws it, but no badge.
    check("later run, shelf open: the help button has no badge", badge(frame(later, 199)) == 0, f"{badge(frame(later, 199))} pixels")
    shown = outside(frame(later, 199), frame(opened, 199), HELP, BADGE_DISC)
    check("later run, shelf open: the help button shows as in the first run", shown == 0, f"{shown} pixels differ")

    frames = []
    for n in range(2):
        pngs = os.path.join(root, f"png{n}")
        run(os.path.join(root, f"fresh{n}"), [(4000, RISEN), (5000, CORNER)], 150, pngs, [1, 90, 140])
        frames.append([open(frame(pngs, i), "rb").read() for i in (1, 90, 140)])
    check("two first runs write the same frames", frames[0] == frames[1])

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
