"""labprobe --scene with the vessel's panels: the selector on a piece,
tapped through the view, reads its name, mass and temperature in turn and
the name again; the meter pulled in lists the gases, the water, the
dissolved salt in mol/L and the piece. Each scene's PNG frames and printed
lines are byte-identical over two runs, and the frames where the label or
the meter's rows change differ from the frames before.

usage: check_panel_frames.py LABPROBE CONTENT_DIR SCENE_DIR WORKDIR"""

import os
import shutil
import sys
import children


def run(labprobe, content, scene, frames, out):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    done = children.run([labprobe, "--scene", scene, "--csv", content, "--frames", str(frames), "--png", out],
                          capture_output=True, text=True, timeout=children.LONG_RUN)
    assert done.returncode == 0, done.stderr
    pngs = {name: open(os.path.join(out, name), "rb").read() for name in sorted(os.listdir(out))}
    assert len(pngs) == frames, (scene, len(pngs))
    return done.stdout, pngs


def lines_of(stdout, key):
    """frame -> the value after 'key=' on that frame's line with it."""
    found = {}
    for line in stdout.splitlines():
        frame, _, rest = line.partition(" ")
        if rest.startswith(key + "="):
            found[int(frame.split("=")[1])] = rest[len(key) + 1:]
    return found


def twice(labprobe, content, scene, frames, work):
    first = run(labprobe, content, scene, frames, os.path.join(work, "a"))
    second = run(labprobe, content, scene, frames, os.path.join(work, "b"))
    assert first[0] == second[0], scene + ": the printed lines differ between runs"
    for name in first[1]:
        assert first[1][name] == second[1][name], scene + ": " + name + " differs between runs"
    return first


def main():
    labprobe, content, scenes, work = sys.argv[1:5]
    shutil.rmtree(work, ignore_errors=True)

    stdout, pngs = twice(labprobe, content, os.path.join(scenes, "selector.scene"), 120, os.path.join(work, "selector"))
    labels = lines_of(stdout, "label")
    # Selected at frame 40; each tap moves the reading on in the frame that follows it.
    assert min(labels) == 40, labels
    shown = [labels[f] for f in sorted(labels)]
    changes = [shown[0]] + [b for a, b in zip(shown, shown[1:]) if a != b]
    assert changes == ["Fe", "2 g", "25 \u02daC", "Fe"], changes
    for f in sorted(labels)[1:]:
        if labels[f] != labels[f - 1]:
            assert pngs["frame-%04d.png" % f] != pngs["frame-%04d.png" % (f - 1)], "the label changed unseen at frame %d" % f

    stdout, pngs = twice(labprobe, content, os.path.join(scenes, "meter.scene"), 8, os.path.join(work, "meter"))
    rows = lines_of(stdout, "meter")
    assert min(rows) == 2, rows
    names, _, readings = rows[7].partition(" readings=")
    assert names.split("|")[:-1] == ["O\u2082 (g)", "N\u2082 (g)", "H\u2082O (l)", "NaCl (aq)", "Fe (s)"], names
    readings = readings.split("|")[:-1]
    assert readings[:2] == ["-", "-"], readings
    assert readings[2].startswith("25\u00b0C       ") and readings[2].endswith("mL"), readings
    assert readings[3].endswith("mol/L") and float(readings[3][:-5]) > 0, readings
    assert readings[4].endswith("g") and "\u00b0C       " in readings[4], readings
    assert pngs["frame-0001.png"] != pngs["frame-0007.png"], "the meter never showed"
    print("panel frames: ok")


if __name__ == "__main__":
    main()
