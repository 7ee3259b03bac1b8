#!/usr/bin/env python3
"""labprobe's instrument mode: check_instruments_run.py LABPROBE CSV FOLDER OUT.

Replays the pointer files of FOLDER into the instruments laid out on a
vessel of 100 mL of water and checks what the frames trace:
- the burner dragged fully in opens on the frame it comes to rest and from
  the next frame on heats the liquid exactly as a scene giving the liquid 5
  heat units a frame from then on (labprobe --scene ... burner 5), while the
  condenser is hidden and the gas keeps its temperature;
- the condenser dragged in from the left cools it as -5 units a frame do;
- the burner let go short of fully in slides back out and never opens; pulled
  fully in and then most of the way back out, it closes on the first move
  and the condenser shows again;
- with the filter over the mouth an upturned vessel loses its water only in
  steps of the filter's 0.2 mL; with the lid there it loses none;
- the match held in the liquid heats the liquid and not the gas, held above
  it the gas and not the liquid;
- each of the nine buttons of the settings page shows its demonstration,
  which pauses the lab until a tap on the panel, and two runs of each write
  byte-identical PNG frames;
- two runs of the burner's drag write byte-identical PNG frames."""
import filecmp
import os
import re
import sys
import tempfile
import children

LINE = re.compile(r"frame=(\d+) volume=(\S+) temp=(\S+) gas=(\S+) burner=(\S+):(\S+) cooler=(\S+):(\S+):(\S+) "
                  r"lid=(\S+):(\S+) filter=(\S+):(\S+) separator=(\S+):(\S+) blender=(\S+):(\S+) match=(\S+) "
                  r"setting=(\S+) video=(\S+):(\S+) running=(\S+)$")


def run(args):
    out = children.run(args, capture_output=True, text=True)
    if out.returncode != 0:
        raise SystemExit(f"{' '.join(args)}: status {out.returncode}: {out.stderr}")
    return out.stdout.splitlines()


def instruments(labprobe, csv, folder, scene, inputs, frames, extra=()):
    lines = run([labprobe, "--instruments", "--csv", csv, "--scene", os.path.join(folder, scene), "--frames", str(frames)]
                + (["--input", os.path.join(folder, inputs)] if inputs else []) + list(extra))
    rows = []
    for l in lines:
        m = LINE.match(l)
        if m:
            g = m.groups()
            rows.append({"frame": int(g[0]), "volume": float(g[1]), "temp": g[2], "gas": g[3], "burner_x": float(g[4]),
                         "burner_open": g[5], "cooler_x": float(g[6]), "cooler_open": g[7], "cooler_visible": g[8],
                         "lid": g[9], "filter": g[11], "setting": g[18], "video": g[19], "shown": g[20], "running": g[21]})
    if len(rows) != frames:
        raise SystemExit(f"{inputs}: {len(rows)} frame lines of {frames}")
    return rows


def scene_temps(labprobe, csv, text, frames):
    with tempfile.NamedTemporaryFile("w", suffix=".scene", delete=False) as f:
        f.write(text)
        path = f.name
    try:
        lines = run([labprobe, "--scene", path, "--csv", csv, "--frames", str(frames)])
    finally:
        os.unlink(path)
    return [re.search(r" temp=(\S+)", l).group(1) for l in lines if l.startswith("frame=") and " temp=" in l]


def main():
    labprobe, csv, folder, out = sys.argv[1:5]
    os.makedirs(out, exist_ok=True)
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)

    frames = 40
    # The burner, then the condenser, fully in.
    for inputs, strip, rate in [("burner-in.input", "burner", 5), ("cooler-in.input", "cooler", -5)]:
        rows = instruments(labprobe, csv, folder, "water.scene", inputs, frames)
        opened = [r["frame"] for r in rows if r[strip + "_open"] == "1"]
        check(bool(opened), f"{inputs}: the {strip} never opens")
        if not opened:
            continue
        first = opened[0]
        check(opened == list(range(first, frames)), f"{inputs}: open on frames {opened}")
        check(all(r["temp"] == "25" for r in rows[:first + 1]), f"{inputs}: the liquid changes before the {strip} opens")
        check(all(r["gas"] == "25,25" for r in rows), f"{inputs}: the gas's temperature changes")
        if strip == "burner":
            check(all(r["cooler_visible"] == ("false" if r["burner_open"] == "1" else "true") for r in rows),
                  f"{inputs}: the condenser is not hidden exactly while the burner is open")
        reference = scene_temps(labprobe, csv, f"0 pour H2O 100 25\n{first + 1} burner {rate}\n", frames)
        got = [r["temp"] for r in rows]
        check(got == reference, f"{inputs}: temperatures {got[first:first + 5]}... against {reference[first:first + 5]}...")
        check(got[-1] != "25", f"{inputs}: the {strip} leaves the liquid at 25")

    rows = instruments(labprobe, csv, folder, "water.scene", "burner-short.input", frames)
    check(all(r["burner_open"] == "0" and r["temp"] == "25" for r in rows), "burner-short.input: the burner opens or heats")
    check(any(r["burner_x"] < -50 for r in rows) and rows[-1]["burner_x"] == 0, "burner-short.input: it does not move in and back out")

    rows = instruments(labprobe, csv, folder, "water.scene", "burner-back.input", 60)
    opened = [r["frame"] for r in rows if r["burner_open"] == "1"]
    check(bool(opened), "burner-back.input: the burner never opens")
    if opened:
        closed = opened[-1] + 1
        check(rows[closed]["burner_x"] > -640 and rows[closed]["cooler_visible"] == "true",
              f"burner-back.input: frame {closed} is not the first away from the open position with the condenser shown")
        check(all(r["burner_open"] == "0" and r["cooler_visible"] == "true" for r in rows[closed:]),
              "burner-back.input: the burner opens again on the way out")
        check(rows[-1]["burner_x"] == 0, "burner-back.input: the burner does not come to rest stowed")
        peak = float(rows[closed]["temp"])
        check(all(float(r["temp"]) <= peak for r in rows[closed:]), "burner-back.input: the liquid is heated after the burner closed")

    # Closed vessels turned upside down: the filter lets water through 0.2 mL at a time, the lid none.
    rows = instruments(labprobe, csv, folder, "upside-down.scene", "filter-in.input", 70)
    check(rows[-1]["filter"] == "true", "filter-in.input: the filter does not lock")
    steps = [a["volume"] - b["volume"] for a, b in zip(rows[1:], rows[2:])]
    check(sum(steps) > 1, f"filter-in.input: the water does not run out ({rows[-1]['volume']} mL left)")
    check(all(abs(s / 0.2 - round(s / 0.2)) < 1e-6 and s >= -1e-9 for s in steps), f"filter-in.input: steps {sorted(set(round(s, 6) for s in steps))}")
    rows = instruments(labprobe, csv, folder, "upside-down.scene", "lid-in.input", 70)
    check(rows[-1]["lid"] == "true", "lid-in.input: the lid does not lock")
    check(len({r["volume"] for r in rows[1:]}) == 1, "lid-in.input: water leaves the closed vessel")

    # The match: the finger in the liquid, then above it.
    rows = instruments(labprobe, csv, folder, "water.scene", "match.input", 40, ["--match"])
    inside, above = rows[5:18], rows[24:40]
    check(float(inside[-1]["temp"]) > float(inside[0]["temp"]), "match.input: the liquid is not heated with the flame in it")
    check(len({r["gas"] for r in inside}) == 1, "match.input: the gas is heated with the flame in the liquid")
    check(all(float(b["temp"]) <= float(a["temp"]) for a, b in zip(above, above[1:])), "match.input: the liquid is heated with the flame above it")
    check(above[-1]["gas"] != above[0]["gas"], "match.input: the gas is not heated with the flame above the liquid")

    # The demonstrations, each opened from its button on the settings page and closed by a tap.
    buttons = ["Zivuru", "Blender", "Burner", "Condensor", "Filter", "Lid", "Match", "Meter", "Separator"]
    for k, name in enumerate(buttons):
        path = os.path.join(out, f"demo-{name}.input")
        with open(path, "w") as f:
            # The buttons stand in three rows of three on the page.
            x, y = 171 + 149 * (k % 3), 439 + 164 * (k // 3)
            f.write(f"# The {name} button, then the panel.\n400 mouse 3 {x} {y}\n405 mouse 4 {x} {y}\n"
                    "1500 mouse 3 320 600\n1505 mouse 4 320 600\n")
        shots = []
        for run_ in range(2):
            d = os.path.join(out, f"demo-{name}-{run_}")
            os.makedirs(d, exist_ok=True)
            rows = instruments(labprobe, csv, folder, "water.scene", path, 70, ["--settings", "--png", d])
            shots.append(d)
        start = next((i for i, r in enumerate(rows) if r["video"] == "true"), None)
        end = next((i for i, r in enumerate(rows) if start is not None and i > start and r["running"] == "true"), None)
        check(start is not None and end is not None and all(r["video"] == "true" and r["running"] == "false" for r in rows[start:end]),
              f"{name}: the demonstration does not pause the lab until the tap")
        check(start is not None and rows[start]["shown"] == name, f"{name}: its button shows {start is not None and rows[start]['shown']}")
        check(rows[-1]["video"] == "false" and rows[-1]["running"] == "true" and rows[-1]["setting"] == "true",
              f"{name}: the tap does not end the demonstration over the open page")
        names = sorted(os.listdir(shots[0]))
        match, mismatch, errors = filecmp.cmpfiles(shots[0], shots[1], names, shallow=False)
        check(len(names) == 70 and not mismatch and not errors, f"{name}: frames differ between runs: {mismatch + errors}")

    # Deterministic frames.
    for name, inputs, extra in [("burner", "burner-in.input", [])]:
        folders = []
        for k in range(2):
            d = os.path.join(out, f"{name}-{k}")
            os.makedirs(d, exist_ok=True)
            instruments(labprobe, csv, folder, "water.scene", inputs, 20, extra + ["--png", d])
            folders.append(d)
        names = sorted(os.listdir(folders[0]))
        check(len(names) == 20, f"{name}: {len(names)} PNG frames")
        match, mismatch, errors = filecmp.cmpfiles(folders[0], folders[1], names, shallow=False)
        check(not mismatch and not errors, f"{name}: frames differ between runs: {mismatch + errors}")

    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("instrument runs: all checks passed")


if __name__ == "__main__":
    main()
