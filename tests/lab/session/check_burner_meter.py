#!/usr/bin/env python3
"""The burner heating about 100 mL of water, and the meter showing it,
through labsession (tests/lab/session/burner-meter.input: the welcome, the
shelf, a long press on water, the burner's grip dragged fully in, the meter
panel swiped in from the right edge).

- Until the burner is in, the water stays at room temperature.
- Once it is in, every frame the water takes the burner's heat, at most
  one degree a frame (here it offers far more), up to its boiling point,
  and then loses half a unit of heat per degree above the room to it:
      h = min(T + min(HEAT * 1000 / (KH * m), 1), BP)
      T' = h - 0.5 * (h - room) / (KH * m)
  with HEAT 5, the water's KH and boiling point from the bundle's
  catalogue and m the water's mass that frame.
- The meter, once slid in, shows on its water row the temperature and the
  volume the water had when the frame began, each cut to one decimal.

Usage: check_burner_meter.py LABSESSION BUNDLE SOURCE_DIR"""

import csv
import math
import os
import re
import sys
import tempfile
import children

LABSESSION, BUNDLE, HERE = sys.argv[1], sys.argv[2], sys.argv[3]
HEAT, MOST_A_FRAME, ROOM = 5, 1, 25
# The burner's drag ends at 17675 ms: frame 531 at 30 frames a second.
DRAGGED_IN = 531
FAILURES = []


def check(what, ok, detail=""):
    if not ok:
        FAILURES.append(what + (": " + detail if detail else ""))
    return ok


def cut(value):
    """A number cut to one decimal, in the runtime's text form."""
    v = math.trunc(value * 10) / 10
    return str(int(v)) if v == int(v) else repr(v)


water = next(row for row in csv.DictReader(open(os.path.join(BUNDLE, "CSV", "cdb.csv"), encoding="utf-8")) if row["CName"] == "H2O")
KH, BP, DENSITY = float(water["KH"]), float(water["BP"]), float(water["Density2"])

frames = []   # (frame, water mass, water temperature, meter shown, meter's water row)
with tempfile.TemporaryDirectory() as root:
    readings = os.path.join(root, "readings.txt")
    result = children.run([LABSESSION, BUNDLE, "--input", os.path.join(HERE, "burner-meter.input"), "--restart-frames", "0",
                             "--sandbox", os.path.join(root, "sandbox"), "--readings", readings],
                            capture_output=True, text=True, timeout=children.LONG_RUN)
    check("status", result.returncode == 0, result.stderr)
    check("no error line", "Error #" not in result.stderr, result.stderr)
    for line in open(readings, encoding="utf-8") if os.path.exists(readings) else []:
        frame, rest = line.rstrip("\n").split(" ", 1)
        liquid = re.search(r" liquid=\[H2O\^([^^]+)\^([^^]+)\^false\]", rest)
        rows = re.search(r" meter-rows=\[([^\]]*)\]", rest).group(1).split(";")
        row = next((r.split("|", 1)[1] for r in rows if r.startswith("H") and r.split("|")[0].endswith(" (l)")), None)
        if liquid:
            frames.append((int(frame), float(liquid.group(1)), float(liquid.group(2)), " meter=1 " in rest, row))

if check("the water is in before the burner", frames and frames[0][0] < DRAGGED_IN - 30, str(frames[:1])):
    at = {f: (m, t, shown, row) for f, m, t, shown, row in frames}
    mass_in = at[DRAGGED_IN - 1][0]
    check("about 100 mL of water", abs(mass_in / DENSITY - 100) < 3, f"{mass_in / DENSITY} mL")
    check("room temperature until the burner is in", all(abs(at[f][1] - ROOM) < 1e-9 for f in at if f < DRAGGED_IN),
          str([at[f][1] for f in at if f < DRAGGED_IN][-3:]))
    first = min((f for f in at if abs(at[f][1] - ROOM) > 1e-9), default=None)
    if check("the burner heats the water", first is not None and DRAGGED_IN <= first <= DRAGGED_IN + 10, str(first)):
        heated = [f for f in sorted(at) if f >= first and f - 1 in at]
        check("the heating reaches the boiling water", at[heated[-1]][1] > BP - 1, str(at[heated[-1]][1]))
        wrong = []
        for f in heated:
            m, t = at[f][0], at[f][1]
            before = at[f - 1][1]
            h = min(before + min(HEAT * 1000 / (KH * m), MOST_A_FRAME), BP)
            expected = h - 0.5 * (h - ROOM) / (KH * m)
            if abs(t - expected) > 1e-9 * expected:
                wrong.append(f"frame {f}: {t} against {expected}")
        check("each frame heats by the burner's rate", not wrong, "; ".join(wrong[:3]))
    shown = [f for f in sorted(at) if at[f][2] and f - 1 in at]
    if check("the meter slides in while the water heats", shown and first is not None and shown[0] < first + 60, str(shown[:1])):
        wrong = []
        for f in shown:
            m, t = at[f - 1][0], at[f - 1][1]
            expected = f"{cut(t)}°C       {cut(m / DENSITY)}mL"
            if at[f][3] != expected:
                wrong.append(f"frame {f}: {at[f][3]!r} against {expected!r}")
        check("the meter shows the water's temperature and volume", not wrong, "; ".join(wrong[:3]))
        check("the meter's temperature rises", cut(at[shown[0]][1]) != cut(at[shown[-1]][1]))

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
