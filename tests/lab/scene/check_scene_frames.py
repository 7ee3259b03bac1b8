"""labprobe --scene on a scripted vessel: the frames written as PNG are
byte-identical over two runs and with 0, 1 and 4 render workers, and so are
the printed readings; in the upright frames the surface meets the left wall
at the height the wedge geometry gives for the poured water, within 1 px.

usage: check_scene_frames.py LABPROBE CONTENT_DIR SCENE WORKDIR"""

import os
import shutil
import sys
import children

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngread import png_pixels  # noqa: E402

W, H, RES = 640, 1136, 3944          # the phone's stage and its area per mL
UPRIGHT_FRAME = 29
BACKGROUND = (0xE9, 0xEE, 0xF2)


def run(labprobe, content, scene, out, workers):
    shutil.rmtree(out, ignore_errors=True)
    done = children.run([labprobe, "--scene", scene, "--csv", content, "--png", out, "--workers", str(workers)],
                          capture_output=True, text=True, timeout=children.LONG_RUN)
    if done.returncode != 0:
        sys.exit(f"labprobe failed ({done.returncode}): {done.stderr}")
    return done.stdout


def water_density(content):
    with open(os.path.join(content, "cdb.csv"), encoding="utf-8") as f:
        names = f.readline().rstrip("\n").split(",")
        for line in f:
            cells = line.rstrip("\n").split(",")
            if cells[0] == "H2O":
                return float(cells[names.index("Density2")])
    sys.exit("no H2O in the catalogue")


def main():
    labprobe, content, scene, work = sys.argv[1:5]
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
    # The surface at the left wall: 100 g of water is 100 / density mL, a
    # flat column of that area's height above the bottom edge.
    want = H - 100 / water_density(content) * RES / W
    width, height, rows = png_pixels(os.path.join(work, "first", f"frame-{UPRIGHT_FRAME:04d}.png"))
    assert (width, height) == (W, H), (width, height)
    x = 1
    deep = rows[int(want) + 8][x]
    full = abs(deep[0] - BACKGROUND[0])
    if full < 8:
        sys.exit(f"no liquid below the surface at ({x}, {int(want) + 8}): {deep}")
    top = next(y for y in range(H) if abs(rows[y][x][0] - BACKGROUND[0]) * 2 >= full)
    print(f"surface at the wall: row {top}, the geometry gives {want:.2f}")
    if abs(top - want) > 1:
        sys.exit(f"the surface is drawn at row {top}, not within 1 px of {want:.2f}")
    print(f"{len(frames)} frames identical over {len(runs)} runs")
    shutil.rmtree(work, ignore_errors=True)


main()
