"""labprobe --scene with solid pieces in the vessel, read from the printed
lines (the liquid's readings and, after each, the pieces' line):

  na-water   a hot sodium piece (held back from reacting) dropped into 100 mL of water enters it,
             adds a tenth of its volume to the liquid's while in it, and
             the two temperatures meet (within the piece's one-degree step);
  ice-melt   ice at -10 degrees in 40-degree water melts away; the pieces'
             mass plus the liquid's is the same in every frame within
             1e-9 g, and no number is NaN;
  shake      shaking the dry vessel breaks the heavy piece again and again,
             each break into two pieces of 0.16 of its mass;
  top-exit, top-exit-na
             turned past 90 degrees the dry vessel loses its piece (iron,
             sodium) through the top, and hands it over to the paired
             device once as "transfer^<code>^<size>^<temperature>": the
             size its mass and the catalogue's density give, the
             temperature the piece's last.

Each scene but the long ice-melt also runs twice with the same output.

usage: check_piece_scenes.py LABPROBE CONTENT_DIR SCENE_DIR"""

import csv
import math
import os
import sys
import children


def run(labprobe, content, scene):
    done = children.run([labprobe, "--scene", scene, "--csv", content], capture_output=True, text=True, timeout=children.LONG_RUN)
    assert done.returncode == 0, (scene, done.returncode, done.stderr)
    return done.stdout


def frames(text):
    """[(liquid readings, piece readings)] by frame, and the sent messages."""
    out, sent = [], []
    liquid = None
    for line in text.splitlines():
        fields = dict(word.split("=", 1) for word in line.split())
        if "sent" in fields:
            sent.append((int(fields["frame"]), fields["sent"]))
        elif "volume" in fields:
            liquid = {k: v if k == "color" else float(v) for k, v in fields.items()}
        elif "pieces" in fields:
            out.append((liquid, {k: float(v) for k, v in fields.items()}))
    return out, sent


def check_na_water(rows, sent, content):
    first_in = next(i for i, (_, p) in enumerate(rows) if p["under"] == 1)
    assert first_in > 0, "the piece starts out of the water"
    before, _ = rows[first_in - 1]
    liquid, piece = rows[first_in + 5]
    assert piece["under"] == 1
    # A tenth of the piece's volume (its body mass over sodium's density 0.97).
    expected = before["volume"] + 0.1 * piece["mass"] / 0.97
    assert abs(liquid["volume"] - expected) < 0.02, (liquid["volume"], expected)
    # The piece's step is at most one degree a frame, and a small piece
    # takes a whole step from a small difference: it ends within a degree
    # of the water, on either side; the water has warmed.
    for liquid, piece in rows[-20:]:
        assert piece["pieces"] == 1
        assert abs(piece["ptemp"] - liquid["temp"]) <= 1, (piece["ptemp"], liquid["temp"])
    assert abs(rows[first_in][1]["ptemp"] - rows[first_in][0]["temp"]) > 10
    assert rows[-1][0]["temp"] > rows[0][0]["temp"]


def check_ice_melt(rows, sent, content):
    assert abs(rows[16][0]["temp"] - 40) < 1, rows[16][0]["temp"]
    start = rows[16][1]["mass"] + rows[16][1]["lmass"]
    assert rows[16][1]["pieces"] == 1
    for i, (liquid, piece) in enumerate(rows[16:], 16):
        numbers = [v for k, v in piece.items() if k != "ptemp" or piece["pieces"] > 0] + [liquid["volume"], liquid["temp"]]
        assert not any(math.isnan(v) for v in numbers), (i, piece, liquid)
        assert abs(piece["mass"] + piece["lmass"] - start) < 1e-9, (i, piece["mass"] + piece["lmass"] - start)
    melted = next((i for i, (_, p) in enumerate(rows[16:], 16) if p["pieces"] == 0), None)
    assert melted is not None, "the ice is still there"
    assert rows[-1][1]["lmass"] > rows[0][1]["lmass"]
    assert rows[melted - 1][1]["pieces"] >= 1


def check_shake(rows, sent, content):
    counts = [p["pieces"] for _, p in rows]
    assert counts[29] == 1
    assert max(counts) >= 4, counts[-1]
    # Each break: the piece's mass goes, two shares of 0.16 of it come.
    for (_, a), (_, b) in zip(rows, rows[1:]):
        if b["pieces"] == a["pieces"] + 1:
            lost = a["mass"] - b["mass"]
            # lost = m - 0.32 m for the broken piece of mass m
            m = lost / 0.68
            assert m > 2.5 - 1e-6, m


def density(content, code):
    with open(os.path.join(content, "cdb.csv"), newline="") as f:
        return next(float(r["Density1"]) for r in csv.DictReader(f) if r["Key"] == code)


def check_top_exit_of(code, mass):
    def check(rows, sent, content):
        assert rows[19][1]["pieces"] == 1
        assert rows[-1][1]["pieces"] == 0
        transfers = [(frame, s) for frame, s in sent if s.startswith("transfer")]
        assert len(transfers) == 1, sent
        frame, message = transfers[0]
        fields = message.split("^")
        assert len(fields) == 4 and fields[1] == code, message
        # The size is the piece's side: 30 px times sqrt(mass / density).
        assert abs(float(fields[2]) - 30 * math.sqrt(mass / density(content, code))) < 1e-9, message
        # It leaves in the frame it is sent, at the temperature it had.
        assert rows[frame][1]["pieces"] == 0 and rows[frame - 1][1]["pieces"] == 1, frame
        assert float(fields[3]) == rows[frame - 1][1]["ptemp"], (message, rows[frame - 1][1])
    return check


SLOW = {"ice-melt"}
CHECKS = {"na-water": check_na_water, "ice-melt": check_ice_melt, "shake": check_shake,
          "top-exit": check_top_exit_of("Fe", 10), "top-exit-na": check_top_exit_of("Na", 10)}


def main():
    labprobe, content, scenes = sys.argv[1:4]
    for name, check in CHECKS.items():
        scene = os.path.join(scenes, name + ".scene")
        text = run(labprobe, content, scene)
        # The long one runs once.
        assert name in SLOW or run(labprobe, content, scene) == text, name + ": two runs differ"
        rows, sent = frames(text)
        assert rows, name + ": no piece lines"
        check(rows, sent, content)
        print(name, "ok", len(rows), "frames")


if __name__ == "__main__":
    main()
