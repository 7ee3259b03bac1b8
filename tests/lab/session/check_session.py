#!/usr/bin/env python3
"""The lab's scripted session (tests/lab/session.input) through labsession,
as scripts/main --headless plays it.

- Two runs in fresh sandboxes write byte-identical PNGs, trace logs and
  readings, and the same summary line once the wall-clock figures are
  left out; the frames named in tests/lab/session.frames equal the
  reference frames under tests/lab/session/references.
- The session does what it says: the welcome passes, a reaction's equation
  is shown, a dragged piece moves, the tilt pours, the document saves on
  its 51st update.
- The second start restores what the first one saved: it reads back the
  records of the first start's last save, and once its saver has loaded,
  the liquid's records (component, mass, temperature), its volume, colour
  and temperature, and the pieces' masses, temperatures, places, pictures,
  angles and drawn bounds equal those of the saved vessel; the shared-object file
  holds the records of the last save.
- A shared-object file of random bytes starts an empty lab whose next save
  replaces the file with one the start after it reads back.

Usage: check_session.py LABSESSION BUNDLE SOURCE_DIR"""

import glob
import os
import random
import re
import sys
import tempfile
import children

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import shared_object  # noqa: E402

LABSESSION, BUNDLE, HERE = sys.argv[1], sys.argv[2], sys.argv[3]
SESSION = os.path.join(HERE, "..", "session.input")
FRAMES = [line.split() for line in open(os.path.join(HERE, "..", "session.frames")) if line.strip() and not line.startswith("#")]
SNAPSHOTS = ",".join(frame for frame, _ in FRAMES)
FAILURES = []
# Wall-clock figures of the summary line, which differ from run to run.
CLOCKED = re.compile(r" (start-ms|ms-per-frame|p99-ms|worst-ms|worst-frame|over-budget|save-ms|save-step-ms)=\S+")


def check(what, ok, detail=""):
    if not ok:
        FAILURES.append(what + (": " + detail if detail else ""))
    return ok


def run(root, name, session, *extra, sandbox=None):
    out = os.path.join(root, name)
    os.makedirs(out)
    args = [LABSESSION, BUNDLE, "--input", session, "--sandbox", sandbox or os.path.join(out, "sandbox"),
            "--log", os.path.join(out, "trace.txt"), "--readings", os.path.join(out, "readings.txt"), *extra]
    result = children.run(args, capture_output=True, text=True, timeout=children.LONG_RUN)
    check(f"{name}: status", result.returncode == 0, result.stderr)
    check(f"{name}: no error line", "Error #" not in result.stderr, result.stderr)
    starts = [[], []]
    which = 0
    if os.path.exists(os.path.join(out, "readings.txt")):
        for line in open(os.path.join(out, "readings.txt")):
            if line.strip() == "start again":
                which = 1
                continue
            frame, rest = line.rstrip("\n").split(" ", 1)
            starts[which].append((int(frame), fields(rest)))
    return out, result.stdout.strip(), starts


def frame_bytes(out, png):
    """A run's PNG file, or None (a failure) when the run wrote none."""
    path = os.path.join(out, "png", png)
    return open(path, "rb").read() if check(f"{out} has {png}", os.path.exists(path)) else None


def fields(reading):
    """A readings line as a dictionary; the lists as lists of records."""
    out = {}
    for key, value in re.findall(r"(\S+?)=(\[[^\]]*\]|\S+)", reading):
        out[key] = [r for r in value[1:-1].split(";") if r] if value.startswith("[") else value
    return out


def shared_object_files(sandbox):
    return glob.glob(os.path.join(sandbox, "**", "DqowcuT6.sol"), recursive=True)


with tempfile.TemporaryDirectory() as root:
    # ---- Two runs alike, and the reference frames ----
    runs = [run(root, f"run{n}", SESSION, "--png", os.path.join(root, f"run{n}", "png"), "--snapshots", SNAPSHOTS)
            for n in range(2)]
    (first, summary, starts), (second, summary2, _) = runs
    print(summary)
    check("the summary line", summary.startswith("lab session: start-ms=") and " frames=" in summary, summary)
    check("two runs give the same summary", CLOCKED.sub("", summary) == CLOCKED.sub("", summary2), f"{summary} / {summary2}")
    for name in ("trace.txt", "readings.txt"):
        check(f"two runs write the same {name}", open(os.path.join(first, name), "rb").read() == open(os.path.join(second, name), "rb").read())
    for frame, label in FRAMES:
        png = f"frame-{int(frame):04d}.png"
        a, b = frame_bytes(first, png), frame_bytes(second, png)
        check(f"two runs write the same {png}", a is not None and a == b)
        reference = os.path.join(HERE, "references", label + ".png")
        check(f"frame {frame} equals the reference {label}.png (remake them with make-references.sh)",
              os.path.exists(reference) and open(reference, "rb").read() == a)

    # ---- What the session does ----
    session, restart = starts
    check("the session has readings", len(session) > 100 and len(restart) > 10, f"{len(session)} and {len(restart)}")
    if not FAILURES:
        check("the welcome passes and the shelf opens", session[0][1]["welcome"] == "0" and session[-1][1]["welcome"] == "2",
              session[-1][1]["welcome"])
        check("a reaction's equation is shown", int(session[-1][1]["reactions"]) >= 1, session[-1][1]["reactions"])
        check("the first save is on frame 51", " save-frame=51 " in summary, summary)
        check("the drag moves the piece", any(a["pieces"] and b["pieces"] and abs(float(a["pieces"][0].split("^")[3]) - float(b["pieces"][0].split("^")[3])) > 100
                                              for (_, a), (_, b) in zip(session, session[12:])), "no piece moved 100 px in 12 frames")
        check("the tilt pours over the rim", any(r.get("pouring") == "1" for _, r in session))
        # Nothing in the session cools: the water comes in at room
        # temperature and the sodium's reaction heats it. So no component,
        # the reaction's specks of hydroxide included, is ever colder than
        # 25 degrees (but for the rounding of a mix, and the trace a small
        # piece leaves when its whole one-degree step overshoots the
        # water's temperature on its way back), and none is not a number.
        temps = [(frame, record) for frame, r in session for record in r.get("liquid", [])]
        cold = [(frame, record) for frame, record in temps if not float(record.split("^")[2]) >= 25 - 1e-3]
        check("no liquid component is colder than the room", temps and not cold, str(cold[:3]))

        # ---- The second start restores ----
        sandbox = os.path.join(first, "sandbox")
        saves = [i for i in range(1, len(session)) if float(session[i][1]["save"]) < float(session[i - 1][1]["save"])]
        check("the session saves more than once", len(saves) >= 2, str(saves))
        saved = session[saves[-1]][1] if saves else {}
        stored = restart[0][1]
        check("the file holds the last save's liquid", stored["stored-liquid"] == saved.get("stored-liquid"),
              f"{stored['stored-liquid']} / {saved.get('stored-liquid')}")
        check("the file holds the last save's pieces", stored["stored-pieces"] == saved.get("stored-pieces"),
              f"{stored['stored-pieces']} / {saved.get('stored-pieces')}")
        check("the saved vessel is not empty", stored["stored-liquid"] and stored["stored-pieces"], str(stored))
        files = shared_object_files(sandbox)
        if check("one shared-object file", len(files) == 1, str(files)):
            # The second start saved last: the file holds its records.
            data = open(files[0], "rb").read()
            for record in restart[-1][1]["stored-liquid"] + restart[-1][1]["stored-pieces"]:
                check(f"the file holds {record}", record.encode() in data)
            # Read as the player stores it, the file's lists are those records, in order.
            try:
                entries = shared_object.read(files[0])
            except ValueError as error:
                entries = {}
                check("the file reads as a shared object", False, str(error))
            check("the file's liquid list", entries.get("aqliquid") == restart[-1][1]["stored-liquid"],
                  f"{entries.get('aqliquid')} / {restart[-1][1]['stored-liquid']}")
            check("the file's piece list", entries.get("amass") == restart[-1][1]["stored-pieces"],
                  f"{entries.get('amass')} / {restart[-1][1]['stored-pieces']}")
            check("the file's begun flag", entries.get("Begin") == 1, str(entries.get("Begin")))
        loaded = [i for i, (_, r) in enumerate(restart) if r["restored"] == "1"]
        if check("the second start restores", loaded and loaded[0] + 1 < len(restart)):
            back = restart[loaded[0]][1]
            # Liquid records: name^mass^temp^isSolute; pieces: name^mass^temp^x^y.
            check("the liquid's components come back with their masses", [r.split("^")[:2] for r in back["liquid"]]
                  == [r.split("^")[:2] for r in stored["stored-liquid"]], f"{back['liquid']} / {stored['stored-liquid']}")
            check("the pieces start where they were saved", [r.split("^")[:1] + r.split("^")[3:] for r in back["pieces"]]
                  == [r.split("^")[:1] + r.split("^")[3:] for r in stored["stored-pieces"]], f"{back['pieces']} / {stored['stored-pieces']}")
            # Restored, the vessel's records are the stored ones: the
            # liquid's exactly, the pieces' too but for the mass, which a
            # piece's body holds in single precision.
            check("the liquid's records come back as stored", back["liquid"] == stored["stored-liquid"],
                  f"{back['liquid']} / {stored['stored-liquid']}")
            check("the pieces come back with their temperatures", [r.split("^")[2] for r in back["pieces"]]
                  == [r.split("^")[2] for r in stored["stored-pieces"]], f"{back['pieces']} / {stored['stored-pieces']}")
            check("the pieces come back with their masses", len(back["pieces"]) == len(stored["stored-pieces"]) and
                  all(abs(float(a.split("^")[1]) - float(b.split("^")[1])) <= 1e-6 * float(b.split("^")[1])
                      for a, b in zip(back["pieces"], stored["stored-pieces"])), f"{back['pieces']} / {stored['stored-pieces']}")
            # And with the look they were saved with (frame^height^angle: the
            # picture's frame and height, the body's angle), so that each
            # piece's picture is drawn as large and as turned as it was: its
            # bounds are the saved ones but for the frame it has moved since.
            looks = list(zip(back.get("looks", []), saved.get("looks", [])))
            check("the pieces come back with their pictures and angles", looks and len(back["looks"]) == len(saved["looks"]) and all(
                a.split("^")[0] == b.split("^")[0] and abs(float(a.split("^")[1]) - float(b.split("^")[1])) <= 0.05
                and abs(float(a.split("^")[2]) - float(b.split("^")[2])) <= 0.01 for a, b in looks),
                f"{back.get('looks')} / {saved.get('looks')}")
            bounds = list(zip(back.get("bounds", []), saved.get("bounds", [])))
            check("the pieces' drawn bounds are the saved ones", bounds and len(back["bounds"]) == len(saved["bounds"]) and all(
                abs(float(p) - float(q)) <= 1 for a, b in bounds for p, q in zip(a.split(","), b.split(","))),
                f"{back.get('bounds')} / {saved.get('bounds')}")
            # The liquid's temperature is its components' mean by mass.
            parts = [(float(r.split("^")[1]), float(r.split("^")[2])) for r in stored["stored-liquid"]]
            mean = sum(m * t for m, t in parts) / sum(m for m, _ in parts)
            check("the restored temperature is the saved one", abs(float(back["temp"]) - mean) <= 1e-9 * abs(mean),
                  f"{back['temp']} / {mean}")
            # The session's reading after its saving frame holds what the rest
            # of that frame did after the save (a boiling liquid loses some
            # water): the volume within a thousandth; the colour is the mean
            # of the components' colours once the next frame computes it,
            # within one step of a channel.
            check("the restored volume is the saved one", abs(float(back["volume"]) - float(saved["volume"])) <= 1e-3 * float(saved["volume"]),
                  f"{back['volume']} / {saved['volume']}")
            later, was = int(restart[loaded[0] + 1][1]["colour"]), int(saved["colour"])
            check("the restored colour is the saved one", all(abs((later >> k & 255) - (was >> k & 255)) <= 1 for k in (0, 8, 16)),
                  f"{later:06x} / {was:06x}")

        # ---- A stored file of random bytes ----
        if files:
            with open(files[0], "wb") as f:
                f.write(random.Random(143).randbytes(2048))
            # The welcome's first tap stores the begun flag; the first save is at frame 51.
            short = os.path.join(root, "short.input")
            with open(short, "w") as f:
                f.write("3500 mouse 1 320 682\n3500 mouse 3 320 682\n3600 mouse 4 320 682\n5000 app quit\n")
            broken, _, (after, again) = run(root, "random", short, sandbox=sandbox)
            check("random bytes start an empty lab", after and after[-1][1]["restored"] == "1" and not after[0][1]["stored-liquid"]
                  and not after[-1][1]["pieces"], str(after[-1][1]) if after else "no readings")
            replaced = open(files[0], "rb").read()
            check("the next save replaces the file", replaced != random.Random(143).randbytes(2048))
            # The welcome passed stores the begun flag: a file the player cannot read has none.
            check("the start after it reads the replaced file", again and again[0][1]["stored-begin"] == "1",
                  str(again[0][1]) if again else "no readings")

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
