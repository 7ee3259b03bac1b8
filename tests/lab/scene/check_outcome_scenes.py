"""labprobe --scene over one scripted vessel per kind of reaction, each
checked against what a school lab shows, from the printed lines:

  a precipitate  pieces of the product appear in the vessel
  a gas          the product reaches the gas layer
  a colour       the liquid's shown colour leans to red or to blue
  the heat       the warmest (or coldest) reading differs from the start by
                 the reaction's −ΔH (from the tables, kJ for the equation as
                 written) for the moles that reacted over m·c (the vessel's
                 contents, water's 4.18 J/(g·K)), within 30 %
  the masses     what the reactants lost and the products gained follow
                 the equation's molar masses, within 2 %

The scenes play on the catalogue given, so a row whose heat or speed is
wrong fails here. Each scene runs twice and
prints the same.

usage: check_outcome_scenes.py LABPROBE CONTENT_DIR SCENE_DIR"""

import csv
import os
import sys
import children
from check_reaction_scenes import frames   # the printed lines, frame by frame

WATER_HEAT = 4.18   # J/(g·K)


def run(labprobe, content, scene, frames):
    done = children.run([labprobe, "--scene", scene, "--csv", content, "--frames", str(frames)],
                        capture_output=True, text=True, timeout=children.LONG_RUN)
    assert done.returncode == 0, (scene, done.returncode, done.stderr)
    return done.stdout


def catalogue(content):
    with open(os.path.join(content, "cdb.csv"), encoding="utf-8") as f:
        chems = {r["Key"]: r for r in csv.DictReader(f)}
    with open(os.path.join(content, "rdb.csv"), encoding="utf-8") as f:
        reactions = {r["Key"]: r for r in csv.DictReader(f)}
    return chems, reactions


def molar(chems, code):
    return float(chems[code]["Mm"])


def coefficient(reaction, code):
    codes = reaction["Reactants"].split("-") + reaction["Products"].split("-")
    return float(reaction["Modulus"].split("-")[codes.index(code)])


def total_mass(f):
    return sum(f.liquid.values()) + sum(m for c, m in f.gas.items() if c not in ("O2", "N2"))


# One row per kind of reaction: the scene, the frames it plays, the
# reaction's key, and what must be seen by the last frame. 'lost' names a
# reactant with the grams the scene gave of it, 'made' a product; their
# amounts (the liquid's or the gas's, "+" for dissolved) are held to the
# equation's ratio; 'heat' is the reaction's −ΔH, whose temperature
# change is asked for; 'conserved' for the vessel's whole mass (liquid and gases, 'given' grams at the
# start) to stay within 2 %; 'colour' for the shown colour to lean that
# way against the other indicator scene's.
CASES = [
    dict(scene="neutralisation", frames=150, key="HCl_NaOH", lost=("HCl+", 3.65), made="NaCl+", heat=55.8, given=207.65),
    dict(scene="precipitate-silver", frames=150, key="AgNO3_NaCl", precipitate="AgCl", lost=("AgNO3+", 3.4), made="NaNO3+", heat=65.4),
    dict(scene="precipitate-copper", frames=150, key="CuSO4_NaOH", precipitate="Cu(OH)2", lost=("CuSO4+", 3.2), made="Na2SO4+", heat=52.2),
    dict(scene="zinc-acid", frames=150, key="Zn_HCl", gas="H2", lost=("HCl+", 7.3), made="ZnCl2+"),
    dict(scene="sodium-water", frames=150, key="Na_H2O", within=30, made="NaOH+"),
    dict(scene="gas-release", frames=200, key="HCl_NaHCO3", gas="CO2", lost=("HCl+", 3.65), made="NaCl+", given=112.05),
    dict(scene="combustion", frames=60, key="H2_O2", gas="H2O", burnt="H2"),
    dict(scene="decomposition", frames=200, key="NaHCO3", gas="CO2"),
    dict(scene="indicator-acid", frames=60, colour="red"),
    dict(scene="indicator-base", frames=60, colour="blue"),
]


def amount(f, code):
    return f.liquid.get(code, f.gas.get(code, 0.0))


def check(case, rows, chems, reactions):
    name = case["scene"]
    last = rows[-1]
    if "key" in case:
        shown = [i for i, f in enumerate(rows) if case["key"] in f.reactions]
        assert shown, f"{name}: {case['key']} never runs"
        assert shown[0] <= case.get("within", 60), f"{name}: {case['key']} first runs at frame {shown[0]}"
    if "precipitate" in case:
        seen = [i for i, f in enumerate(rows) if any(p[0] == case["precipitate"] for p in f.pieces)]
        assert seen, f"{name}: no {case['precipitate']} piece shows"
    if "gas" in case:
        assert last.gas.get(case["gas"], 0) > 0, f"{name}: no {case['gas']} in the gas layer: {last.gas}"
    if "burnt" in case:
        assert case["burnt"] not in last.gas, f"{name}: {case['burnt']} is still there: {last.gas}"
    if "key" not in case:
        return
    reaction = reactions[case["key"]]
    if "made" in case:
        made = amount(last, case["made"])
        assert made > 0, f"{name}: no {case['made']} made"
        product = case["made"].rstrip("+")
        moles = made / (coefficient(reaction, product) * molar(chems, product))
        if "lost" in case:
            code, given = case["lost"]
            lost = given - amount(last, code)
            reactant = code.rstrip("+")
            expected = moles * coefficient(reaction, reactant) * molar(chems, reactant)
            assert abs(lost - expected) <= 0.02 * expected, f"{name}: {code} lost {lost:.4f} g, the equation says {expected:.4f}"
        if "heat" in case:
            heat = case["heat"] * moles * 1000   # J
            expected = heat / (total_mass(last) * WATER_HEAT)
            temps = [f.readings["temp"] for f in rows if f.readings.get("volume", 0) > 0]
            change = (max(temps) if expected > 0 else min(temps)) - 25
            assert abs(change - expected) <= 0.3 * abs(expected), f"{name}: the temperature moved {change:.2f} K, ΔH/(m·c) is {expected:.2f} K"
    if "given" in case:
        after = total_mass(last)
        assert abs(after - case["given"]) <= 0.02 * case["given"], f"{name}: the vessel was given {case['given']} g and holds {after:.3f} g"


def lean(rows):
    """How far the last shown colour leans to red: its red less its blue."""
    colour = int(rows[-1].readings["color"], 16)
    return (colour >> 16) - (colour & 0xFF)


def main():
    labprobe, content, folder = sys.argv[1:4]
    chems, reactions = catalogue(content)
    failures = []
    leans = {}
    for case in CASES:
        scene = os.path.join(folder, case["scene"] + ".scene")
        text = run(labprobe, content, scene, case["frames"])
        try:
            rows = frames(text)
            check(case, rows, chems, reactions)
            if "colour" in case:
                leans[case["colour"]] = lean(rows)
            assert run(labprobe, content, scene, case["frames"]) == text, f"{case['scene']}: a second run prints the same"
            print(case["scene"], "ok")
        except AssertionError as error:
            failures.append(str(error))
            print(case["scene"], "FAILED:", error)
    if not leans.get("red", 0) > leans.get("blue", 0) + 16:
        failures.append(f"litmus leans {leans} (red less blue): not redder in the acid than in the base")
        print("indicator FAILED:", failures[-1])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
