"""labprobe --scene with reactions in the vessel, read from the printed
lines (the readings, "reaction=KEY" for each reaction the equation panel is
shown, and, while the scene watches, each piece and each part of the
liquid and the gas):

  sodium     sodium in water shows Na_H2O; the piece loses mass, dissolved
             NaOH and hydrogen appear, and the reaction's heat warms the
             water;
  explosion  lit hydrogen shows H2_O2 once the roll fires; the pieces that
             lay still are thrown: their positions jump after that frame;
  salt       100 g of salt (a body of 49 g) in 100 g of water: the dissolved
             part holds the water's 36 per cent and the piece stays;
  gold       gold stays in water and dissolves once the water is aqua regia.

Each scene runs twice with the same output.

usage: check_reaction_scenes.py LABPROBE CONTENT_DIR SCENE_DIR"""

import math
import os
import sys
import children


def run(labprobe, content, scene):
    done = children.run([labprobe, "--scene", scene, "--csv", content], capture_output=True, text=True, timeout=children.LONG_RUN)
    assert done.returncode == 0, (scene, done.returncode, done.stderr)
    return done.stdout


class Frame:
    def __init__(self):
        self.readings = {}
        self.reactions = []
        self.pieces = []    # (code, mass, x, y) in the layer's order
        self.liquid = {}    # code, "+" for dissolved -> mass
        self.gas = {}


def frames(text):
    out = {}
    for line in text.splitlines():
        fields = dict(word.split("=", 1) for word in line.split())
        f = out.setdefault(int(fields.pop("frame")), Frame())
        if "volume" in fields:
            f.readings = {k: v if k == "color" else float(v) for k, v in fields.items()}
        elif "reaction" in fields:
            f.reactions.append(fields["reaction"])
        elif "piece" in fields:
            f.pieces.append((fields["code"], float(fields["mass"]), float(fields["x"]), float(fields["y"])))
        elif "liquid" in fields:
            f.liquid[fields["liquid"]] = float(fields["mass"])
        elif "gas" in fields:
            f.gas[fields["gas"]] = float(fields["mass"])
    return [out[k] for k in sorted(out)]


def check_sodium(rows):
    shown = [i for i, f in enumerate(rows) if "Na_H2O" in f.reactions]
    assert shown, "Na_H2O is never shown"
    first = shown[0]
    assert rows[first - 1].pieces, "the piece is there before it reacts"
    start = sum(m for code, m, _, _ in rows[first - 1].pieces if code == "Na")
    end = sum(m for code, m, _, _ in rows[-1].pieces if code == "Na")
    assert end < start, (start, end)
    assert rows[-1].liquid.get("NaOH+", 0) > 0, rows[-1].liquid
    assert "NaOH" not in rows[-1].liquid, "the hydroxide dissolves"
    assert rows[-1].gas.get("H2", 0) > 0, rows[-1].gas
    assert rows[-1].readings["temp"] > rows[first - 1].readings["temp"], "the reaction's heat warms the water"


def check_explosion(rows):
    shown = [i for i, f in enumerate(rows) if "H2_O2" in f.reactions]
    assert shown, "H2_O2 is never shown"
    # A light a frame until its roll fires: the hydrogen burns in that frame.
    burnt = [i for i in shown if "H2" not in rows[i].gas]
    assert burnt, "the hydrogen burns"
    lit = burnt[0]
    assert 60 <= lit <= 65, lit

    def moved(a, b):
        return max(math.hypot(p[2] - q[2], p[3] - q[3]) for p, q in zip(rows[a].pieces, rows[b].pieces))

    assert len(rows[lit - 1].pieces) == 2 and len(rows[lit + 5].pieces) == 2
    still = max(moved(i, i + 1) for i in range(lit - 10, lit - 1))
    thrown = moved(lit - 1, lit + 5)
    assert still < 1, ("the pieces lay still before", still)
    assert thrown > 10 and thrown > 20 * still, ("the explosion throws them", still, thrown)


def check_salt(rows):
    last = rows[-1]
    assert len(last.pieces) == 1 and last.pieces[0][0] == "NaCl", last.pieces
    limit = last.liquid["H2O"] * 36 / 100
    assert abs(last.liquid.get("NaCl+", 0) - limit) < 1e-6, (last.liquid, limit)
    assert "NaCl" not in last.liquid, "no undissolved part in the liquid"
    assert not any(f.reactions for f in rows), "salt and water do not react"


def check_gold(rows):
    before = rows[89]
    assert [p[0] for p in before.pieces] == ["Au"], before.pieces
    assert "Au+" not in before.liquid
    gone = next(i for i, f in enumerate(rows) if i > 89 and not f.pieces)
    assert gone < len(rows) - 1, "the piece has faded away"
    body = before.pieces[0][1]
    assert abs(rows[-1].liquid.get("Au+", 0) - body / 17.31) < 1e-9, (rows[-1].liquid, body / 17.31)


def main():
    labprobe, content, folder = sys.argv[1:4]
    checks = {"sodium": check_sodium, "explosion": check_explosion, "salt": check_salt, "gold": check_gold}
    for name, check in checks.items():
        scene = os.path.join(folder, name + ".scene")
        text = run(labprobe, content, scene)
        check(frames(text))
        assert run(labprobe, content, scene) == text, (name, "a second run prints the same")
        print(name, "ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
