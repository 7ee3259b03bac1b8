#!/usr/bin/python3
"""The lab's pairing over a real relay on loopback: tests/lab/relay.py (the
relay and both entry servers on free ports) and a lab run by qrishell,
headless, from a copy of the bundle whose descriptor names those ports.
The lab's partner is a python3-websockets client on the same relay.

    check_pairing.py QRISHELL BUNDLE SOUNDS partner|two-vessels|flood|flooded-pair [WORKDIR]

"partner": the partner connects first; the lab gets its position from the input file
(47.25, 8.5), announces it to both entry servers, connects with it in the
address and is paired. Its next position (47.2501, 8.5001) then reaches
the partner as "8.5001geo47.2501". The partner sends the lab hostile pour
and hand-over messages, which the lab survives, and last the relay sends a
20 MiB frame, which ends the lab's link with "connectionFail"; the partner
is then told "unpaired".

"two-vessels": two labs, each with its own sandbox, pair through the relay;
one pours its stored water over its rim to the other, a third one pours
while the other has muted the pairing, a fourth tips a stored sodium
piece out (see two_vessels). The labs' stored vessels are written, and
read back, as the player's shared object files (shared_object.py). The
first two labs' sound goes to WAV files, in which the lab's own sounds
(from SOUNDS, the folder of its built sound files) are found
(sound_match.py). With WORKDIR the logs are kept there.

"flood": the relay floods a lab with hand-overs, then sends it a message
that never ends (see flooded). "flooded-pair": two paced labs, of which
the relay floods one with hand-overs (see flooded_pair).

Nothing here is timed: every wait is for a line or a file, bounded in time
only so that a broken run fails instead of hanging. The partner's lab runs
on its manual clock as fast as it can; the two-vessel labs are paced at
their movie's rate (their content still reads the manual clock), and the
receiving lab's snapshots are its clock as the run sees it.
"""

import asyncio
import os
import shutil
import sys
import tempfile

import websockets

sys.dont_write_bytecode = True   # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pairing_run import (ONE_FRAME, FAILURES, Relay, all_finite, check, lines, liquid_density, pours, received_mass, saved, saved_mass,  # noqa: E402
                         until)  # noqa: E402
import pairing_run  # noqa: E402
import sound_match  # noqa: E402

QRISHELL, BUNDLE, SOUNDS = sys.argv[1:4]
BIG = 20 << 20
HOSTILE = ["pour^NaN_^H2O_^25_^x", "pour^1e300_^H2O_^25_^1", "transfer^Nope^5^25", "transfer^Na^-1^25"]


def Lab():
    return pairing_run.Lab(QRISHELL, BUNDLE)


# The first position of each lab comes after the delayed check of the
# start's "activate" (500 ms), which finds no relay chosen yet.
A_POSITIONS = [(1500, "47.25", "8.5"), (4000, "47.2501", "8.5001")]
B_POSITIONS = [(1500, "47.2501", "8.5001")]


async def with_partner(root, relay):
    """One lab (connection 2) and a python3-websockets partner (connection 1)."""
    partner = await websockets.connect("ws://127.0.0.1:%d/?longitude=8.5001&latitude=47.2501" % relay.port,
                                       subprotocols=["echo-protocol"], max_size=None)
    received = []

    async def listen():
        try:
            async for message in partner:
                received.append(message)
        except websockets.ConnectionClosed:
            pass

    listener = asyncio.create_task(listen())
    lab = await Lab().start(root, "lab", relay, A_POSITIONS, 2500)

    check("the relay pairs the lab with the partner", await until(lambda: "paired 1 2" in relay.log()), "\n".join(relay.log()))
    check("the lab's request target carries its position", "2 open /?longitude=8.5&latitude=47.25" in relay.log(), "\n".join(relay.log()))
    for n in (1, 2):
        check("entry server %d has the announcement" % n, await until(lambda: "GET /47.25/8.5" in relay.entry(n)), "\n".join(relay.entry(n)))
    check("the partner is told it is paired", await until(lambda: "paired" in received), repr(received))
    check("the lab's next position reaches the partner", await until(lambda: "8.5001geo47.2501" in received), repr(received))

    for message in HOSTILE:
        await partner.send(message)
    check("the hostile messages reach the lab", await until(lambda: all(("2 sent " + m) in relay.log() for m in HOSTILE)))
    await relay.command("big 2 %d" % BIG)
    check("the lab's link ends at the 20 MiB frame", await until(lambda: "2 closed" in relay.log()), "\n".join(relay.log()))
    check("the partner is told it is unpaired", await until(lambda: "unpaired" in received), repr(received))

    out = await lab.finish("the lab")
    check("the lab traces the refused frame", "Connection Failure: a message longer than 16 MiB" in out, "\n".join(out[-20:]))
    for refused in ("transferMass refused: Nope 5 25", "transferMass refused: Na -1 25"):
        check("the lab refuses the hand-over", refused in out, "\n".join(out[-20:]))
    await partner.close()
    await listener












B_HOSTILE = ["pour^NaN_^H2O_^25_^x", "pour^-5_^H2O_^25_^1", "pour^Infinity_^H2O_^25_^1", "pour^5_^H2O_^NaN_^1",
             "transfer^Nope^5^25", "transfer^Na^-1^25", "transfer^Na^NaN^25"]


CLOCK_EVERY = 15   # B's snapshots, every half second: its clock as the run sees it
B_MUTE_MS = 45000   # B's tap on its pairing icon, while B is paired with the third lab
MUTE_TAP = [(B_MUTE_MS, "mouse 1 320 102"), (B_MUTE_MS, "mouse 3 320 102"), (B_MUTE_MS + 100, "mouse 4 320 102")]
# Less than B's room under the 80 % rule, which would scale the reports down.
WATER = {"aqliquid": ["H2O^150^25^false"], "amass": []}


async def two_vessels(root, relay):
    """Two labs, each with its own sandbox, paced at their movie's rate: B
    (connection 1) at (47.2501, 8.5001) waits with an empty vessel; A
    (connection 2) at (47.25, 8.5) starts from a stored vessel of water,
    pairs with B, tilts five steps and back: it pours over its rim to B.
    B gets hostile frames meanwhile. A quits, and B, told "unpaired",
    saves the water it was sent, to within 1e-9. A third lab (connection
    3) pairs with B and pours too, but B has muted the pairing by then
    (a tap on its pairing icon): B's water stays as it was. That lab
    quits, and "unpaired" clears B's mute: a fourth lab (connection 4),
    starting from a stored sodium piece, tilts past upside down, and the
    piece arrives in B: a save lists it or what it became. Last the relay
    sends B a 20 MiB frame. A and B play the paired sound, and B plays no
    pour-in sound for the muted pour (check_sounds)."""
    frames = os.path.join(root, "b-frames")
    wav = {"a": os.path.join(root, "a.wav"), "b": os.path.join(root, "b.wav")}
    b = await Lab().start(root, "b", relay, B_POSITIONS, 1000000, inputs=pairing_run.WELCOME_TAP + MUTE_TAP,
                          extra=["--paced", "--audio", wav["b"]] + pairing_run.snapshot_options(frames, CLOCK_EVERY))
    b_ms = lambda: pairing_run.latest_frame(frames) * ONE_FRAME  # noqa: E731
    check("B connects with its position", await until(lambda: "1 open /?longitude=8.5001&latitude=47.2501" in relay.log()),
          "\n".join(relay.log()))
    check("B's welcome passes", await until(lambda: b_ms() >= 5000))
    a = await Lab().start(root, "a", relay, A_POSITIONS[:1], 400, [(4000, "left", 5), (8000, "right", 5)], WATER,
                          extra=["--paced", "--audio", wav["a"]])
    check("A connects with its position", await until(lambda: "2 open /?longitude=8.5&latitude=47.25" in relay.log()), "\n".join(relay.log()))
    check("the relay pairs A and B", await until(lambda: "paired 1 2" in relay.log()), "\n".join(relay.log()))
    check("both are told", await until(lambda: all(("%d sent paired" % n) in relay.log() for n in (1, 2))), "\n".join(relay.log()))
    for n in (1, 2):
        for where in ("GET /47.25/8.5", "GET /47.2501/8.5001"):
            check("entry server %d has %s" % (n, where), await until(lambda: where in relay.entry(n)), "\n".join(relay.entry(n)))
    for message in B_HOSTILE:
        await relay.command("send 1 " + message)

    check("A quits while B runs", await until(lambda: "2 closed" in relay.log(), 300), "\n".join(relay.log()))
    await a.finish("A")
    log = relay.log()
    sent = [line.split(" ", 2)[2] for line in log if line.startswith("2 text ")]
    pour_lines = [m for m in sent if m.startswith("pour")]
    check("A's pour starts, reports and stops, in that order",
          len(pour_lines) >= 3 and pour_lines[0] == "pourstart" and pour_lines[-1] == "pourstop"
          and all(m.startswith("pour^") for m in pour_lines[1:-1]), "\n".join(pour_lines))
    reports = pours(log, 2)
    # The stamps are whole milliseconds; the last report comes with the stop, within 11 frames.
    gaps = [round((later[2] - earlier[2]) / ONE_FRAME) for earlier, later in zip(reports, reports[1:])]
    check("a report every 11th frame", len(gaps) >= 2 and all(g == 11 for g in gaps[:-1]) and 1 <= gaps[-1] <= 11, repr(gaps))
    check("every report reaches B", all(("1 sent " + m) in log for m in pour_lines), "\n".join(log))
    # A report's amounts are masses; B adds each at the density of the liquid state.
    water = received_mass(reports, "H2O", liquid_density(BUNDLE, "H2O"))
    check("A pours water", water > 0, repr(reports))
    check("B is told it is unpaired", await until(lambda: "1 sent unpaired" in relay.log()), "\n".join(relay.log()))
    # B's pour-in grows its water over the reports' durations; a save
    # after the last one has ended holds all that was sent.
    check("B saves the water A sent", await until(lambda: abs(saved_mass(b, "H2O") - water) <= 1e-9),
          "saved %r, sent %r" % (saved(b), water))
    check("B's saved state is finite after the hostile frames", all_finite(saved(b)), repr(saved(b)))
    kept = saved_mass(b, "H2O")
    # What B has played by the end of A's pour: the muted pour comes later in B's file.
    marks = {"after the pour": sound_match.seconds(wav["b"])}

    # The third lab pairs before B's tap and pours well after it.
    # Its start leaves it 10 s of B's clock to pair, and it pours 6 s after the tap.
    check("B's clock is short of its mute tap", b_ms() < B_MUTE_MS - 10000, "B at %d ms" % b_ms())
    check("B's clock reaches the third lab's start", await until(lambda: b_ms() >= B_MUTE_MS - 10000))
    third = await Lab().start(root, "a3", relay, [(600, "47.25", "8.5")], 700, [(16000, "left", 5), (20000, "right", 5)], WATER,
                              extra=["--paced"])
    check("the third lab pairs with B", await until(lambda: "paired 1 3" in relay.log()), "\n".join(relay.log()))
    check("it is paired before B's tap", b_ms() < B_MUTE_MS, "B at %d ms" % b_ms())
    check("the third lab pours", await until(lambda: "3 text pourstart" in relay.log(), 300), "\n".join(relay.log()))
    check("it pours after B's tap", b_ms() > B_MUTE_MS + 1000, "B at %d ms" % b_ms())
    check("the third lab stops pouring", await until(lambda: "3 text pourstop" in relay.log(), 300), "\n".join(relay.log()))
    check("its reports reach B", len(pours(relay.log(), 3)) >= 2, "\n".join(relay.log()))
    check("the third lab quits", await until(lambda: "3 closed" in relay.log(), 300), "\n".join(relay.log()))
    await third.finish("the third lab")
    check("muted B is told it is unpaired", await until(lambda: relay.log().count("1 sent unpaired") == 2), "\n".join(relay.log()))
    # Two saves after the last report would show anything B took.
    quiet = b_ms()
    check("B runs on", await until(lambda: b_ms() > quiet + 4000))
    check("muted B keeps its water", saved_mass(b, "H2O") == kept, "saved %r, kept %r" % (saved(b), kept))
    marks["after the muted pour"] = sound_match.seconds(wav["b"])

    tipper = await Lab().start(root, "a4", relay, A_POSITIONS[:1], 400, [(4000, "left", 12)], {"aqliquid": [], "amass": ["Na^2^25^320^900"]},
                               extra=["--paced"])
    check("the fourth lab pairs with B", await until(lambda: "paired 1 4" in relay.log()), "\n".join(relay.log()))
    check("the tipped piece is handed over",
          await until(lambda: any(line.startswith("4 text transfer^Na^") for line in relay.log())), "\n".join(relay.log()))
    handed = [line.split(" ", 2)[2] for line in relay.log() if line.startswith("4 text transfer^")]
    check("the hand-over reaches B", all(("1 sent " + m) in relay.log() for m in handed), "\n".join(relay.log()))
    handed_over = [m.split("^") for m in handed]
    check("B takes the hand-over", handed_over and not any(("transferMass refused: %s %s %s" % tuple(h[1:4])) in lines(b.out) for h in handed_over),
          "\n".join(lines(b.out)[-20:]))
    # B had no sodium: a save lists the piece, or what it became in B's
    # water (it reacts, or melts in the heat of the reaction).
    check("the piece arrives in B", await until(lambda: any(r[0] == "Na" for r in saved(b)["amass"])
                                                or saved_mass(b, "Na") > 0 or saved_mass(b, "NaOH") > 0), repr(saved(b)))
    check("the fourth lab quits", await until(lambda: "4 closed" in relay.log(), 300), "\n".join(relay.log()))
    await tipper.finish("the fourth lab")
    check("B is told it is unpaired again", await until(lambda: relay.log().count("1 sent unpaired") == 3), "\n".join(relay.log()))

    await relay.command("big 1 %d" % BIG)
    check("B's link ends at the 20 MiB frame", await until(lambda: "1 closed" in relay.log()), "\n".join(relay.log()))
    check("B traces the refused frame", await until(lambda: "Connection Failure: a message longer than 16 MiB" in lines(b.out)),
          "\n".join(lines(b.out)[-20:]))
    out = await b.stop("B")
    check("B's last saved state is finite", all_finite(saved(b)), repr(saved(b)))
    for refused in ("transferMass refused: Nope 5 25", "transferMass refused: Na -1 25", "transferMass refused: Na NaN 25"):
        check("B refuses the hand-over", refused in out, "\n".join(out[-20:]))
    check_sounds(wav, marks)


def check_sounds(wav, marks):
    """What the labs played: A the paired sound once; B the paired sound
    when the third and the fourth lab pair with it, and no pour-in sound
    from the end of A's pour until after the third lab's muted pour. (B's
    first paired sound, with A, is under the pour-in sound that the
    hostile pours start as they come in with it; the paired run checks
    both sounds where they play alone.)"""
    played = {lab: sound_match.played(path) for lab, path in wav.items()}
    paired, pour_in = sound_match.decoded(SOUNDS, "Au_Zivuru_paired"), sound_match.decoded(SOUNDS, "Au_PourIn")
    found = {"a paired": sound_match.starts(played["a"], paired), "b paired": sound_match.starts(played["b"], paired),
             "b pour-in": sound_match.starts(played["b"], pour_in)}
    detail = "%r, marks %r" % (found, marks)
    check("A plays the paired sound", len(found["a paired"]) == 1, detail)
    check("B plays the paired sound as the third and the fourth lab pair",
          len([at for at in found["b paired"] if at >= marks["after the pour"]]) == 2, detail)
    check("muted B plays no pour-in sound for the third lab's pour",
          not any(marks["after the pour"] <= at < marks["after the muted pour"] for at in found["b pour-in"]), detail)


FLOOD = 3000
FRAGMENT = 64 << 10


async def flooded(root, relay):
    """The review's flooding relay: once the lab (connection 2) is paired
    with a python3-websockets partner (connection 1), the relay sends the
    lab 3,000 hand-overs of a real piece at once. The lab takes a few a
    frame from a bounded inbox, logs what it dropped and goes on. Then the relay sends one message in 64 KiB fragments that
    never ends: the lab's link fails at the fragment past its 16 MiB cap."""
    partner = await websockets.connect("ws://127.0.0.1:%d/?longitude=8.5001&latitude=47.2501" % relay.port,
                                       subprotocols=["echo-protocol"], max_size=None)
    lab = await Lab().start(root, "lab", relay, A_POSITIONS[:1], 1000000)
    check("the relay pairs the lab with the partner", await until(lambda: "paired 1 2" in relay.log()), "\n".join(relay.log()))
    check("the lab is told it is paired", await until(lambda: "2 sent paired" in relay.log()), "\n".join(relay.log()))
    await relay.command("flood 2 %d transfer^Na^0.5^25" % FLOOD)
    await relay.command("fragments 2 400 %d" % FRAGMENT)
    check("the lab's link ends in the endless message", await until(lambda: "2 closed" in relay.log()), "\n".join(relay.log()))
    traced = lambda text: any(line.startswith(text) for line in lines(lab.out))  # noqa: E731
    check("the lab goes on after the flood", await until(lambda: traced("relay link: dropped ") and traced("Connection Failure: ")))
    out = await lab.stop("the lab")
    dropped = [line for line in out if line.startswith("relay link: dropped ")]
    check("the lab logs the hand-overs it dropped", dropped, "\n".join(out[-20:]))
    counts = [int(line.split()[3]) for line in dropped]
    check("the lab took a bounded share of the flood", 0 < sum(counts) < FLOOD, repr(counts))
    check("the lab traces the refused message", "Connection Failure: a message longer than 16 MiB" in out, "\n".join(out[-20:]))
    await partner.close()


FLOODED_FRAMES = 450   # each lab's run: 15 s at the movie's rate
HAND_OVERS = 20000
FLOOD_BURSTS = 4
FLOOD_SNAPSHOTS = 10   # the labs' snapshots: their clocks as the run sees them
INBOX_FRAMES = 30   # frames in which B surely takes a full inbox (64 messages, 4 a frame)
PEAK_KIB = 100 * 1000 * 1000 // 1024   # 100 MB


def dropped_lines(out):
    return sum(1 for line in lines(out) if line.startswith("relay link: dropped "))


async def flooded_pair(root, relay):
    """Two labs paired through the relay, both paced at their movie's rate
    for the same number of frames, and the review's flooding relay: once
    they are paired, the relay sends B (connection 2) 20,000 hand-overs of
    a gold piece in four bursts, each as fast as B's link takes it. B takes a few a frame
    from its inbox, logs what the inbox dropped, fills its vessel up to its
    room for pieces and refuses the rest. It keeps pace with A, which the
    relay leaves alone: from the flood to A's end B's snapshots advance at
    least 60 % as far as A's run (a comparison of frame counts, not of wall
    time; a lab that took every hand-over as it came fell behind some
    fourteen times). Both end once their
    frames are done, and B's resident size stays under 100 MB."""
    folders = {name: os.path.join(root, name + "-frames") for name in ("a", "b")}
    latest = lambda name: pairing_run.latest_frame(folders[name])  # noqa: E731
    paced = lambda name: ["--paced"] + pairing_run.snapshot_options(folders[name], FLOOD_SNAPSHOTS, FLOODED_FRAMES)  # noqa: E731
    a = await Lab().start(root, "a", relay, A_POSITIONS[:1], FLOODED_FRAMES, extra=paced("a"))
    check("A connects first", await until(lambda: any(line.startswith("1 open") for line in relay.log())), "\n".join(relay.log()))
    b = await Lab().start(root, "b", relay, B_POSITIONS, FLOODED_FRAMES, extra=paced("b"))
    peaks = [asyncio.create_task(pairing_run.watch_peak(lab)) for lab in (a, b)]
    check("the relay pairs A and B", await until(lambda: "2 sent paired" in relay.log()), "\n".join(relay.log()))
    before = {name: latest(name) for name in ("a", "b")}
    # In bursts, each sent once B has taken what its inbox kept of the last
    # (its frames are the measure): more pieces come in than its vessel holds.
    for burst in range(FLOOD_BURSTS):
        await relay.command("flood 2 %d transfer^Au^20^25" % (HAND_OVERS // FLOOD_BURSTS))
        check("B logs the burst it dropped", await until(lambda: dropped_lines(b.out) > burst), "burst %d" % burst)
        taken = latest("b") + INBOX_FRAMES
        check("B draws on", await until(lambda: latest("b") >= taken), "burst %d" % burst)
    a_out = await a.finish("A")
    after = {"a": FLOODED_FRAMES, "b": latest("b")}
    b_out = await b.finish("B")
    a_peak_kib, peak_kib = [await peak for peak in peaks]
    print("flooded pair: frames from the flood to A's end: A %d, B %d; peak resident size: A %d KiB, B %d KiB"
          % (after["a"] - before["a"], after["b"] - before["b"], a_peak_kib, peak_kib))
    check("A is left alone", not any(line.startswith("relay link: dropped ") for line in a_out), "\n".join(a_out[-20:]))
    check("B keeps pace with A through the flood",
          after["b"] - before["b"] >= 0.6 * (after["a"] - before["a"]), "%r to %r" % (before, after))
    check("B's resident size stays under 100 MB", 0 < peak_kib < PEAK_KIB, "%d KiB" % peak_kib)
    dropped = [int(line.split()[3]) for line in b_out if line.startswith("relay link: dropped ")]
    check("B's inbox drops most of the flood", dropped and HAND_OVERS // 2 < sum(dropped) < HAND_OVERS, repr(dropped))
    # "transferMass refused: Au 20 25, the vessel holds N pieces"
    full = {line.rsplit(" ", 2)[1] for line in b_out if line.startswith("transferMass refused: Au 20 25, the vessel holds ")}
    check("B refuses hand-overs once its vessel is full, at one count", len(full) == 1, repr(full))
    pieces = [r for r in saved(b)["amass"] if r[0] == "Au"]
    check("B's last save holds the gold it had room for", full == {str(len(pieces))}, "%d pieces saved, full at %r" % (len(pieces), full))


async def main(root, scenario):
    logs = os.path.join(root, "logs")
    os.makedirs(logs)
    relay = await Relay().start(logs)
    await scenario(root, relay)
    await relay.stop()


def run(root, scenario):
    pairing_run.run(main, root, scenario)


SCENARIOS = {"partner": with_partner, "two-vessels": two_vessels, "flood": flooded, "flooded-pair": flooded_pair}
chosen = SCENARIOS.get(sys.argv[4] if len(sys.argv) > 4 else "", None)
if chosen is None:
    sys.exit("usage: check_pairing.py QRISHELL BUNDLE SOUNDS partner|two-vessels|flood|flooded-pair [WORKDIR]")
if len(sys.argv) > 5:
    workdir = sys.argv[5]
    shutil.rmtree(workdir, ignore_errors=True)
    os.makedirs(workdir)
    run(workdir, chosen)
else:
    with tempfile.TemporaryDirectory() as root:
        run(root, chosen)
for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
