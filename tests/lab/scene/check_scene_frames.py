"""labprobe --scene on a scripted vessel: the frames written as PNG are
byte-identical over two runs and with 0, 1 and 4 render workers, and so are
the printed readings; in the upright frame the surface lies, away from the
walls, at the height the geometry gives for the poured water (within 1 px),
and at the left wall the water climbs the glass above that level; a vessel
of mercury (MERCURY_SCENE) lies at its level too, and the glass holds it
below that level at the wall.

usage: check_scene_frames.py LABPROBE CONTENT_DIR SCENE MERCURY_SCENE WORKDIR"""

import math
import os
import re
import shutil
import sys
import children

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngread import png_pixels  # noqa: E402

W, H, RES = 640, 1136, 3944          # the phone's stage and its area per mL
UPRIGHT_FRAME = 29
BACKGROUND = (0xE9, 0xEE, 0xF2)


def run(labprobe, content, scene, out, workers, frames=None):
    shutil.rmtree(out, ignore_errors=True)
    more = ["--frames", str(frames)] if frames else []
    done = children.run([labprobe, "--scene", scene, "--csv", content, "--png", out, "--workers", str(workers)] + more,
                          capture_output=True, text=True, timeout=children.LONG_RUN)
    if done.returncode != 0:
        sys.exit(f"labprobe failed ({done.returncode}): {done.stderr}")
    return done.stdout


def density(content, code):
    """The liquid density of the catalogue's chemical 'code', g/mL."""
    with open(os.path.join(content, "cdb.csv"), encoding="utf-8") as f:
        names = f.readline().rstrip("\n").split(",")
        for line in f:
            cells = line.rstrip("\n").split(",")
            if cells[0] == code:
                return float(cells[names.index("Density2")])
    sys.exit(f"no {code} in the catalogue")


def check_surface(name, png, line, millilitres, climbs):
    """The level of 'millilitres' is a flat column of that area's height
    above the bottom edge. The surface is drawn as an ellipse of the printed
    depth seen from above, so a column away from the walls, clear of the
    meniscus, finds its top edge above the level by the ellipse's half
    height there. At the left wall the top stands 4 to 16 px above the
    level (climbs 1) or below it (climbs -1)."""
    level = H - millilitres * RES / W
    depth = float(re.search(r" depth=(\S+)", line).group(1))
    width, height, rows = png_pixels(png)
    assert (width, height) == (W, H), (width, height)

    def top_at(x):
        deep = rows[int(level) + 24][x]
        full = abs(deep[0] - BACKGROUND[0])
        if full < 8:
            sys.exit(f"{name}: no liquid below the surface at ({x}, {int(level) + 24}): {deep}")
        return next(y for y in range(H) if abs(rows[y][x][0] - BACKGROUND[0]) * 2 >= full)

    x = W // 6
    want = level - depth / 2 * math.sqrt(1 - (1 - 2 * x / W) ** 2)
    top = top_at(x)
    print(f"{name}: surface at x={x}: row {top}, the geometry gives {want:.2f} (level {level:.2f})")
    if abs(top - want) > 1:
        sys.exit(f"{name}: the surface is drawn at row {top}, not within 1 px of {want:.2f}")
    climb = (level - top_at(1)) * climbs
    print(f"{name}: at the left wall the surface stands {climb:.2f} px {'above' if climbs > 0 else 'below'} the level")
    if not 4 <= climb <= 16:
        sys.exit(f"{name}: at the wall the surface stands {climb:.2f} px {'above' if climbs > 0 else 'below'} the level, not 4 to 16")


def main():
    labprobe, content, scene, mercury, work = sys.argv[1:6]
    runs = [("first", 0), ("again", 0), ("one-worker", 1), ("four-workers", 4)]
    outputs = {name: run(labprobe, content, scene, os.path.join(work, name), workers) for name, workers in runs}
    frames = sorted(os.listdir(os.path.join(work, "first")))
    # The readings, one line a frame (the pairing service's lines aside).
    lines = [line for line in outputs["first"].splitlines() if " sent=" not in line]
    if len(frames) != len(lines) or len(frames) < UPRIGHT_FRAME + 1:
        sys.exit(f"{len(frames)} frames written, {len(lines)} lines printed")
    for name, _ in runs[1:]:
        if outputs[name] != outputs["first"]:
            sys.exit(f"the readings of the {name} run differ")
        for frame in frames:
            a = open(os.path.join(work, "first", frame), "rb").read()
            b = open(os.path.join(work, name, frame), "rb").read()
            if a != b:
                sys.exit(f"{frame} of the {name} run differs")
    # The surface where the geometry puts it, and the meniscus: water climbs
    # the glass, mercury is held down by it.
    check_surface("water", os.path.join(work, "first", f"frame-{UPRIGHT_FRAME:04d}.png"), lines[UPRIGHT_FRAME],
                  100 / density(content, "H2O"), 1)
    mercury_out = run(labprobe, content, mercury, os.path.join(work, "mercury"), 0, UPRIGHT_FRAME + 1)
    check_surface("mercury", os.path.join(work, "mercury", f"frame-{UPRIGHT_FRAME:04d}.png"),
                  mercury_out.splitlines()[UPRIGHT_FRAME], 300 / density(content, "Hg"), -1)
    print(f"{len(frames)} frames identical over {len(runs)} runs")
    shutil.rmtree(work, ignore_errors=True)


main()
