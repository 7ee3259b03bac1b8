#!/usr/bin/python3
"""Two labs paired through the test relay, as scripts/main --headless
--paired runs them: the relay and both entry servers on free loopback
ports (relay.py), and two headless labs, paced at their movie's rate on
the real clock, each with its own sandbox. B, at (47.2501, 8.5001), waits
with an empty vessel; A, at (47.25, 8.5), starts from a stored vessel of
water, pairs with B, tilts to pour over its rim, tilts back and quits.

    paired_session.py QRISHELL BUNDLE SOUNDS OUTDIR

SOUNDS is the folder of the lab's built sound files. OUTDIR gets the
relay's logs, both labs' output and B's snapshots, among them b-before.png
(B paired, before the pour), b-pouring.png (the stream coming in) and
b-after.png (B once A has quit), and what each lab played (a.wav, b.wav).
Both play the paired sound once, and B the pour-in sound once, while A's
water comes in. One summary line goes to stdout: the pour messages the
relay saw, B's water before and after, and where the sounds are in the
files.
The exit status is 0 when the run did all of that, 1 if not (the reasons
on stderr), 77 when the program has no sockets.
"""

import os
import shutil
import sys

sys.dont_write_bytecode = True   # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pairing_run as pr  # noqa: E402
import sound_match  # noqa: E402

B_POSITIONS = [(1500, "47.2501", "8.5001")]
A_POSITIONS = [(1500, "47.25", "8.5")]
A_TILTS = [(4000, "left", 5), (8000, "right", 5)]
# Less than B's room under the 80 % rule, which would scale the reports down.
A_WATER = {"aqliquid": ["H2O^150^25^false"], "amass": []}
A_FRAMES = 450
SNAPSHOT_EVERY = 10
ICON = (300, 102)   # a point of the pairing icon, off the stream's line
ICON_BOTTOM = 165
WATER_COLUMNS = range(80, 240)
STREAM_COLUMNS = range(317, 324)   # the incoming stream, in the middle of the 640-pixel stage
A_SNAPSHOT_EVERY = 30
B_FRAMES = 1000000   # B outlasts the run and is ended once B has settled



def green(colour):
    """The pairing icon's paired look is green, its unpaired look white."""
    return colour[1] > colour[0] + 25 and colour[1] > colour[2] + 10


def icon(folder, frame):
    return pr.read_png(pr.frame_png(folder, frame), ICON[1] + 1)[ICON[1]][ICON[0]]


def turned_frame(folder, found):
    """True once the newest snapshot in FOLDER shows the paired icon; its frame goes to FOUND."""
    frame = pr.latest_frame(folder)
    if frame < 0 or not green(icon(folder, frame)):
        return False
    found.append(frame)
    return True


def stream_covers(empty, incoming, surface):
    """The incoming stream covers the middle below the icon and above the surface."""
    above = range(ICON_BOTTOM, surface - 5)
    falling = [y for y in changed_rows(empty, incoming, STREAM_COLUMNS) if y in above]
    return len(falling) > 0.9 * len(above)


def changed_rows(before, after, columns):
    """The rows where AFTER differs from BEFORE within COLUMNS."""
    return [y for y in range(min(len(before), len(after))) if any(before[y][x] != after[y][x] for x in columns)]


async def paired(qrishell, bundle, root, result):
    """The paired run; RESULT gets what the summary says."""
    logs = os.path.join(root, "logs")
    os.makedirs(logs)
    relay = await pr.Relay().start(logs)
    frames = os.path.join(root, "b-frames")
    b = pr.Lab(qrishell, bundle)
    result["wav"] = {"a": os.path.join(root, "a.wav"), "b": os.path.join(root, "b.wav")}
    await b.start(root, "b", relay, B_POSITIONS, B_FRAMES, inputs=pr.WELCOME_TAP,
                  extra=["--paced", "--audio", result["wav"]["b"]] + pr.snapshot_options(frames, SNAPSHOT_EVERY))
    result["b"] = b
    pr.check("B connects", await pr.until(lambda: "1 open /?longitude=8.5001&latitude=47.2501" in relay.log()), "\n".join(relay.log()))
    # B's welcome is over and B is paired before A can pour: A tilts 4 s after its start.
    pr.check("B's welcome passes", await pr.until(lambda: pr.latest_frame(frames) >= 150))
    unpaired = pr.latest_frame(frames)
    a_frames = os.path.join(root, "a-frames")
    a = await pr.Lab(qrishell, bundle).start(root, "a", relay, A_POSITIONS, A_FRAMES, A_TILTS, A_WATER,
                                             extra=["--paced", "--audio", result["wav"]["a"]] + pr.snapshot_options(a_frames, A_SNAPSHOT_EVERY, A_FRAMES))
    pr.check("the relay pairs A and B", await pr.until(lambda: "paired 1 2" in relay.log()), "\n".join(relay.log()))
    pr.check("both are told", await pr.until(lambda: all(("%d sent paired" % n) in relay.log() for n in (1, 2))), "\n".join(relay.log()))
    # B's snapshot once its pairing icon has turned: B paired, still empty.
    turned = []
    pr.check("B's pairing icon turns green once paired", await pr.until(lambda: turned_frame(frames, turned)), "B's icon stays white")
    before = turned[0] if turned else pr.latest_frame(frames)
    # What B has played so far, read before A has started to pour: any
    # pour-in sound comes later in B's file.
    result["b played before the pour"] = sound_match.seconds(result["wav"]["b"])
    pr.check("B turns before A pours", "2 text pourstart" not in relay.log(), "\n".join(relay.log()))
    before_saved = pr.saved_mass(b, "H2O")
    pr.check("A starts pouring", await pr.until(lambda: "1 sent pourstart" in relay.log()), "\n".join(relay.log()))
    poured_from = pr.latest_frame(frames)
    pr.check("A stops pouring", await pr.until(lambda: "1 sent pourstop" in relay.log()), "\n".join(relay.log()))
    poured_to = pr.latest_frame(frames)
    pr.check("A quits", await pr.until(lambda: "2 closed" in relay.log()), "\n".join(relay.log()))
    await a.finish("A")
    log = relay.log()
    reports = pr.pours(log, 2)
    result["counts"] = pr.message_counts(log, 2)
    pr.check("A starts, reports and stops once", result["counts"][0] == 1 and result["counts"][1] >= 2 and result["counts"][2] == 1,
             repr(result["counts"]))
    pr.check("every pour message reaches B", all(("1 sent " + line.split(" ", 2)[2]) in log
                                                 for line in log if line.startswith("2 text pour")), "\n".join(log))
    expected = pr.received_mass(reports, "H2O", pr.liquid_density(bundle, "H2O"))
    result["sent"] = expected
    pr.check("B is told it is unpaired", await pr.until(lambda: "1 sent unpaired" in relay.log()), "\n".join(relay.log()))
    # B's saves come every 50 frames; its water has settled once one holds all that arrived.
    pr.check("B saves the water that came in", await pr.until(lambda: abs(pr.saved_mass(b, "H2O") - expected) <= 1e-9),
             "saved %r, sent %r" % (pr.saved(b), expected))
    # B's pour-in has ended: its sound has started by now.
    result["b played after the pour"] = sound_match.seconds(result["wav"]["b"])
    settled = pr.latest_frame(frames)
    pr.check("B draws on", await pr.until(lambda: pr.latest_frame(frames) >= settled + 2 * SNAPSHOT_EVERY))
    await b.stop("B")
    result["before"], result["after"] = before_saved, pr.saved_mass(b, "H2O")
    density = pr.liquid_density(bundle, "H2O")
    result["volumes"] = (before_saved / density, result["after"] / density)

    # The snapshots: B paired and empty, B while the reports come in, B at the end.
    done = pr.written_frames(frames)
    empty, full = pr.read_png(pr.frame_png(frames, before)), pr.read_png(pr.frame_png(frames, done[-1]))
    water = changed_rows(empty, full, WATER_COLUMNS)
    result["surface"] = (water[0], water[-1]) if water else None
    result["b icon"] = (icon(frames, unpaired), icon(frames, before))
    # A's icon: before its first position (1.5 s), and at any time after.
    a_done = pr.written_frames(a_frames)
    result["a icon"] = (icon(a_frames, A_SNAPSHOT_EVERY), next((icon(a_frames, f) for f in a_done if green(icon(a_frames, f))), (0, 0, 0)))
    # The stream comes and goes with the reports' pour-in; the middle of the pour first.
    pouring = [f for f in done if poured_from < f <= poured_to]
    pouring.sort(key=lambda f: abs(f - (poured_from + poured_to) / 2))
    stream = None
    if result["surface"]:
        stream = next((f for f in pouring if stream_covers(empty, pr.read_png(pr.frame_png(frames, f), result["surface"][0]),
                                                          result["surface"][0])), None)
    result["stream"] = stream
    chosen = {"b-before.png": before, "b-pouring.png": stream if stream is not None else (pouring or [before])[0], "b-after.png": done[-1]}
    for name, frame in chosen.items():
        shutil.copyfile(pr.frame_png(frames, frame), os.path.join(root, name))


def summary(result):
    starts, reports, stops = result.get("counts", (0, 0, 0))
    volumes = result.get("volumes", (float("nan"), float("nan")))
    surface = result.get("surface")
    sounds = "; ".join("%s at %s s" % (what, ", ".join("%.3f" % at for at in found) or "none")
                       for what, found in result.get("sounds", {}).items())
    return ("paired: relay saw pourstart %d, pour %d, pourstop %d from A; B's water %.3f ml before, %.3f ml after "
            "(%.6f g sent); B's surface from row %s; snapshots b-before.png, b-pouring.png, b-after.png; sounds: %s"
            % (starts, reports, stops, volumes[0], volumes[1], result.get("sent", float("nan")), surface[0] if surface else "none",
               sounds or "not read"))


def check_sounds(result, sounds):
    """Both labs play the paired sound once; B plays the pour-in sound
    while A's water comes in, after it was paired. The two sounds are
    told from every other sound of the lab."""
    lab_sounds = sound_match.all_sounds(sounds)
    for name in ("Au_Zivuru_paired", "Au_PourIn"):
        others = [sound for other, sound in lab_sounds.items() if other != name]
        likeness = sound_match.likeness(lab_sounds[name], others)
        pr.check(name + " is told from the lab's other sounds", likeness < sound_match.EXACT, "%.6f" % likeness)
    found = {}
    for lab in ("a", "b"):
        played = sound_match.played(result["wav"][lab])
        found[lab + " paired"] = sound_match.starts(played, lab_sounds["Au_Zivuru_paired"])
        if lab == "b":
            found["b pour-in"] = sound_match.starts(played, lab_sounds["Au_PourIn"])
    result["sounds"] = found
    for lab in ("A", "B"):
        pr.check(lab + " plays the paired sound once", len(found[lab.lower() + " paired"]) == 1, repr(found))
    # It plays again when the pour-in outlasts it.
    pr.check("B plays the pour-in sound", len(found["b pour-in"]) >= 1, repr(found))
    low, high = result["b played before the pour"], result["b played after the pour"]
    pr.check("B's pour-in sound plays while A's water comes in", all(low <= at < high for at in found["b pour-in"]),
             "at %r s of B's file, the pour from %.3f s to %.3f s" % (found["b pour-in"], low, high))
    pr.check("B is paired before its pour-in sound", found["b paired"][:1] and all(at > found["b paired"][0] for at in found["b pour-in"]),
             repr(found))


def check_pictures(result):
    """Both pairing icons turn, the stream comes in from above where the
    water ends up, and the water stands high in the vessel that was empty."""
    for lab in ("A", "B"):
        alone, paired = result.get(lab.lower() + " icon", ((0, 0, 0), (0, 0, 0)))
        pr.check(lab + "'s pairing icon is white while it is alone", min(alone) > 240, repr(alone))
        pr.check(lab + "'s pairing icon turns green once paired", green(paired), repr(paired))
    surface = result.get("surface")
    if not pr.check("B's picture changes where the water stands", surface is not None):
        return
    pr.check("B's surface stands well above its bottom", ICON_BOTTOM < surface[0] < surface[1] - 200, repr(surface))
    pr.check("a snapshot of B during the pour shows the stream from above the surface", result.get("stream") is not None)


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: paired_session.py QRISHELL BUNDLE SOUNDS OUTDIR")
    qrishell, bundle, sounds, root = sys.argv[1:]
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    result = {}
    pr.run(paired, qrishell, bundle, root, result)
    if not pr.FAILURES:
        check_pictures(result)
        check_sounds(result, sounds)
    print(summary(result))
    for failure in pr.FAILURES:
        print("paired: " + failure, file=sys.stderr)
    sys.exit(1 if pr.FAILURES else 0)


if __name__ == "__main__":
    main()
