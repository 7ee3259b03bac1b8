"""labprobe --shelf --vessel with replayed pointer input: a tap on a solid
takes one piece into the registry; a press held on a liquid lays a drop
every 10 frames from the first frame after the long press, each landing
in the vessel; one held on a gas adds 10 units every 25 frames; a press
that drags the strip 25 px takes nothing and leaves the shelf open. The
printed lines repeat over two runs.

usage: check_pickup_run.py LABPROBE CONTENT_DIR INPUT_DIR"""

import os
import sys
import children


def run(labprobe, content, inputs, name, page, frames=120):
    args = [labprobe, "--shelf", "--vessel", "--csv", content, "--page", str(page), "--frames", str(frames),
            "--input", os.path.join(inputs, name + ".input")]
    outs = []
    for _ in range(2):
        done = children.run(args, capture_output=True, text=True, timeout=children.LONG_RUN)
        assert done.returncode == 0, name + ": " + done.stderr
        outs.append(done.stdout)
    assert outs[0] == outs[1], name + ": the runs differ"
    taken = []
    for line in outs[0].splitlines():
        if line.startswith("frame=") and " pieces=" in line:
            frame, rest = line.split(" ", 1)
            fields = dict(part.split("=", 1) for part in rest.split(" "))
            taken.append((int(frame[6:]), fields))
    end = [line for line in outs[0].splitlines() if line.startswith("end ")][0]
    return taken, end


def rises(taken, key, value):
    """Frames at which 'value(fields)' grows."""
    frames, last = [], None
    for frame, fields in taken:
        v = value(fields[key])
        if last is not None and v > last:
            frames.append(frame)
        last = v
    return frames


def mass(text, code):
    for item in filter(None, text.split(",")):
        c, m = item.rsplit(":", 1)
        if c == code:
            return float(m)
    return 0.0


def main():
    labprobe, content, inputs = sys.argv[1:4]
    # Pages: 26 liquids on pages 0-1, the solids with their letter tiles on 2-6, the gases from 7.
    taken, end = run(labprobe, content, inputs, "tap-solid", 2)
    assert [f["pieces"] for _, f in taken][-1] == "M2", taken
    assert "open=false" in end, end

    taken, end = run(labprobe, content, inputs, "hold-liquid", 0)
    laid = rises(taken, "carried", int)
    # The long press comes 300 ms after the press at 600 ms; a drop on each tenth frame after.
    assert laid[:7] == [28, 38, 48, 58, 68, 78, 88], laid
    landed = rises(taken, "liquid", lambda t: mass(t, "H2O"))
    assert len(landed) == 7, landed
    # Each drop brings 0.8 of 0.7 x 0.5 % of 1136 px of water, 3.1808 mL.
    masses = [0.0] + [mass(f["liquid"], "H2O") for frame, f in taken if frame in landed]
    for a, b in zip(masses, masses[1:]):
        assert 3.1808 * 0.997 - 1e-9 <= b - a <= 3.1808 + 1e-9, masses
    assert taken[-1][1]["pieces"] == "" and "open=false" in end, (taken[-1], end)

    taken, end = run(labprobe, content, inputs, "hold-gas", 7)
    added = rises(taken, "gas", lambda t: mass(t, "H2"))
    assert added == [28, 53, 78, 103], added
    assert mass(taken[-1][1]["gas"], "H2") == 40, taken[-1]

    taken, end = run(labprobe, content, inputs, "drag", 0)
    assert all(f["pieces"] == "" and f["liquid"] == "" and f["carried"] == "0" and f["gas"] == "" for _, f in taken), taken
    assert "open=true" in end, end
    print("pickup runs: ok")


if __name__ == "__main__":
    main()
