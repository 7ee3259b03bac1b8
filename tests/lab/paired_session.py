#!/usr/bin/python3
"""Two labs paired through the test relay, as scripts/main --headless
--paired runs them: the relay and both entry servers on free loopback
ports (relay.py), and two headless labs, paced at their movie's rate on
the real clock, each with its own sandbox. B, at (47.2501, 8.5001), waits
with an empty vessel; A, at (47.25, 8.5), starts from a stored vessel of
water, pairs with B, tilts to pour over its rim, tilts back and quits.

    paired_session.py QRISHELL BUNDLE OUTDIR

OUTDIR gets the relay's logs, both labs' output and B's snapshots, among
them b-before.png (B paired, before the pour), b-pouring.png (the stream
coming in) and b-after.png (B once A has quit). One summary line goes to
stdout: the pour messages the relay saw, and B's water before and after.
The exit status is 0 when the run did all of that, 1 if not (the reasons
on stderr), 77 when the program has no sockets.
"""

import os
import shutil
import sys

sys.dont_write_bytecode = True   # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pairing_run as pr  # noqa: E402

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



def changed_rows(before, after, columns):
    """The rows where AFTER differs from BEFORE within COLUMNS."""
    return [y for y in range(len(before)) if any(before[y][x] != after[y][x] for x in columns)]


async def paired(qrishell, bundle, root, result):
    """The paired run; RESULT gets what the summary says."""
    logs = os.path.join(root, "logs")
    os.makedirs(logs)
    relay = await pr.Relay().start(logs)
    frames = os.path.join(root, "b-frames")
    b = pr.Lab(qrishell, bundle)
    await b.start(root, "b", relay, B_POSITIONS, B_FRAMES, inputs=pr.WELCOME_TAP,
                  extra=["--paced"] + pr.snapshot_options(frames, SNAPSHOT_EVERY))
    result["b"] = b
    pr.check("B connects", await pr.until(lambda: "1 open /?longitude=8.5001&latitude=47.2501" in relay.log()), "\n".join(relay.log()))
    # B's welcome is over and B is paired before A can pour: A tilts 4 s after its start.
    pr.check("B's welcome passes", await pr.until(lambda: pr.latest_frame(frames) >= 150))
    unpaired = pr.latest_frame(frames)
    a_frames = os.path.join(root, "a-frames")
    a = await pr.Lab(qrishell, bundle).start(root, "a", relay, A_POSITIONS, A_FRAMES, A_TILTS, A_WATER,
                                             extra=["--paced"] + pr.snapshot_options(a_frames, A_SNAPSHOT_EVERY))
    pr.check("the relay pairs A and B", await pr.until(lambda: "paired 1 2" in relay.log()), "\n".join(relay.log()))
    pr.check("both are told", await pr.until(lambda: all(("%d sent paired" % n) in relay.log() for n in (1, 2))), "\n".join(relay.log()))
    # The pairing icon turns to its paired look over ten frames.
    paired_at = pr.latest_frame(frames)
    pr.check("B draws while paired", await pr.until(lambda: pr.latest_frame(frames) >= paired_at + 3 * SNAPSHOT_EVERY))
    before = pr.latest_frame(frames)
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
    pr.check("every pour message reaches B", all(("1 sent " + line.split(" ", 2)[2]) in log
                                                 for line in log if line.startswith("2 text pour")), "\n".join(log))
    expected = pr.received_mass(reports, "H2O", pr.liquid_density(bundle, "H2O"))
    result["sent"] = expected
    pr.check("B is told it is unpaired", await pr.until(lambda: "1 sent unpaired" in relay.log()), "\n".join(relay.log()))
    # B's saves come every 50 frames; its water has settled once one holds all that arrived.
    pr.check("B saves the water that came in", await pr.until(lambda: abs(pr.saved_mass(b, "H2O") - expected) <= 1e-9),
             "saved %r, sent %r" % (pr.saved(b), expected))
    settled = pr.latest_frame(frames)
    pr.check("B draws on", await pr.until(lambda: pr.latest_frame(frames) >= settled + 2 * SNAPSHOT_EVERY))
    await b.stop("B")
    result["before"], result["after"] = before_saved, pr.saved_mass(b, "H2O")
    density = pr.liquid_density(bundle, "H2O")
    result["volumes"] = (before_saved / density, result["after"] / density)

    # The snapshots: B paired and empty, B while the reports come in (the
    # middle of the pour, when the stream has long started), B at the end.
    done = pr.written_frames(frames)
    pouring = [f for f in done if poured_from + 2 * SNAPSHOT_EVERY <= f <= poured_to - SNAPSHOT_EVERY]
    if not pr.check("B has snapshots while the reports come in", bool(pouring), "pour from %d to %d" % (poured_from, poured_to)):
        return
    chosen = {"b-before.png": before, "b-pouring.png": pouring[len(pouring) // 2], "b-after.png": done[-1]}
    for name, frame in chosen.items():
        shutil.copyfile(pr.frame_png(frames, frame), os.path.join(root, name))
    result["frames"] = chosen
    empty, incoming, full = (pr.read_png(os.path.join(root, n)) for n in chosen)
    alone = pr.read_png(pr.frame_png(frames, unpaired))
    result["b icon"] = (alone[ICON[1]][ICON[0]], empty[ICON[1]][ICON[0]])
    # A's icon: before its first position (1.5 s), and as it starts to pour (4 s).
    a_alone, a_paired = (pr.read_png(pr.frame_png(a_frames, f)) for f in (A_SNAPSHOT_EVERY, 4 * A_SNAPSHOT_EVERY))
    result["a icon"] = (a_alone[ICON[1]][ICON[0]], a_paired[ICON[1]][ICON[0]])
    # The water spans the vessel: its surface is the top of what changed
    # left of the middle. The stream falls in the middle, from the top.
    water = changed_rows(empty, full, WATER_COLUMNS)
    result["surface"] = (water[0], water[-1]) if water else None
    result["stream"] = changed_rows(empty, incoming, STREAM_COLUMNS)


def summary(result):
    starts, reports, stops = result.get("counts", (0, 0, 0))
    volumes = result.get("volumes", (float("nan"), float("nan")))
    surface = result.get("surface")
    return ("paired: relay saw pourstart %d, pour %d, pourstop %d from A; B's water %.3f ml before, %.3f ml after "
            "(%.6f g sent); B's surface from row %s; snapshots b-before.png, b-pouring.png, b-after.png"
            % (starts, reports, stops, volumes[0], volumes[1], result.get("sent", float("nan")), surface[0] if surface else "none"))


def check_pictures(result):
    """B's pairing icon turns, the stream comes in from above where the
    water ends up, and the water stands high in the vessel that was empty."""
    surface, stream = result.get("surface"), result.get("stream", [])
    # The icon's unpaired look is white, its paired look green.
    for lab in ("A", "B"):
        alone, paired = result.get(lab.lower() + " icon", ((0, 0, 0), (0, 0, 0)))
        pr.check(lab + "'s pairing icon is white while it is alone", min(alone) > 240, repr(alone))
        pr.check(lab + "'s pairing icon turns green once paired", paired[1] > paired[0] + 25 and paired[1] > paired[2] + 10, repr(paired))
    if not pr.check("B's picture changes where the water stands", surface is not None):
        return
    pr.check("B's surface stands well above its bottom", ICON_BOTTOM < surface[0] < surface[1] - 200, repr(surface))
    # Below the icon and above the surface, the stream covers the middle.
    above = range(ICON_BOTTOM, surface[0] - 5)
    falling = [y for y in stream if y in above]
    pr.check("the stream comes in from above the surface", len(falling) > 0.9 * len(above),
             "stream on %d of rows %r" % (len(falling), above))


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: paired_session.py QRISHELL BUNDLE OUTDIR")
    qrishell, bundle, root = sys.argv[1:]
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    result = {}
    pr.run(paired, qrishell, bundle, root, result)
    if not pr.FAILURES:
        check_pictures(result)
    print(summary(result))
    for failure in pr.FAILURES:
        print("paired: " + failure, file=sys.stderr)
    sys.exit(1 if pr.FAILURES else 0)


if __name__ == "__main__":
    main()
