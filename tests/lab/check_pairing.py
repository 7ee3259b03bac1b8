#!/usr/bin/python3
"""The lab's pairing over a real relay on loopback: tests/lab/relay.py (the
relay and both entry servers on free ports) and a lab run by qrishell,
headless, from a copy of the bundle whose descriptor names those ports.
The lab's partner is a python3-websockets client on the same relay.

    check_pairing.py QRISHELL BUNDLE partner|two-vessels [WORKDIR]

"partner": the partner connects first; the lab gets its position from the input file
(47.25, 8.5), announces it to both entry servers, connects with it in the
address and is paired. Its next position (47.2501, 8.5001) then reaches
the partner as "8.5001geo47.2501". The partner sends the lab hostile pour
and hand-over messages, which the lab survives, and last the relay sends a
20 MiB frame, which ends the lab's link with "connectionFail"; the partner
is then told "unpaired".

"two-vessels": two labs, each with its own sandbox, pair through the relay;
one pours its stored water over its rim to the other, a second one tips a
stored sodium piece out (see two_vessels). The labs' stored vessels are
written, and read back, as the player's shared object files
(shared_object.py). With WORKDIR the logs are kept there.

Nothing here is timed: every wait is for a line, bounded in time only so
that a broken run fails instead of hanging. The labs run on their own
manual clocks, as fast as they can; their frame counts only leave room
for the relay's traffic (A still runs when B connects, B outlives A).
"""

import asyncio
import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile

import websockets

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import shared_object  # noqa: E402

QRISHELL, BUNDLE = sys.argv[1], sys.argv[2]
RELAY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "relay.py")
BIG = 20 << 20
HOSTILE = ["pour^NaN_^H2O_^25_^x", "pour^1e300_^H2O_^25_^1", "transfer^Nope^5^25", "transfer^Na^-1^25"]
FAILURES = []
STORE = "DqowcuT6"   # the lab's shared object
NO_SOCKETS = "Connection Failure: the program has no sockets"
LAB_OUT = []   # the lab's output file, once it runs
STARTED = []   # the processes this script started


class NoSockets(Exception):
    pass


def check(what, ok, detail=""):
    if not ok:
        FAILURES.append(what + (": " + detail if detail else ""))
    return ok


def lines(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


async def until(predicate, limit=120):
    """Waits for predicate() to hold; False after 'limit' seconds."""
    loop = asyncio.get_running_loop()
    end = loop.time() + limit
    while not predicate():
        if LAB_OUT and NO_SOCKETS in lines(LAB_OUT[0]):
            raise NoSockets()
        if loop.time() > end:
            return False
        await asyncio.sleep(0.05)
    return True


def pointed_bundle(root, relay_port, entry1, entry2):
    bundle = os.path.join(root, "bundle")
    shutil.copytree(BUNDLE, bundle)
    descriptor = os.path.join(bundle, "META-INF", "QRI", "application.xml")
    with open(descriptor, encoding="utf-8") as f:
        text = f.read()
    for name, value in (("relayServer", "127.0.0.1:%d" % relay_port), ("entryServer", "http://127.0.0.1:%d/" % entry1),
                        ("entryServer2", "http://127.0.0.1:%d/" % entry2)):
        text, count = re.subn("<%s>[^<]*</%s>" % (name, name), "<%s>%s</%s>" % (name, value, name), text)
        if count != 1:
            sys.exit("the bundle's descriptor has no single " + name)
    with open(descriptor, "w", encoding="utf-8") as f:
        f.write(text)
    return bundle


class Relay:
    """relay.py on free ports, its logs in LOGS."""

    async def start(self, logs):
        self.logs = logs
        self.process = await asyncio.create_subprocess_exec("/usr/bin/python3", RELAY, logs, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        STARTED.append(self.process)
        ready = (await self.process.stdout.readline()).decode().split()
        if len(ready) != 4 or ready[0] != "ready":
            sys.exit("the relay did not start: %r" % ready)
        self.port, self.entry1, self.entry2 = map(int, ready[1:])
        return self

    def log(self):
        return lines(os.path.join(self.logs, "relay.log"))

    def entry(self, n):
        return lines(os.path.join(self.logs, "entry%d.log" % n))

    async def command(self, line):
        self.process.stdin.write((line + "\n").encode())
        await self.process.stdin.drain()
        while (await self.process.stdout.readline()).decode().strip() != "done " + line:
            pass

    async def stop(self):
        self.process.stdin.write(b"quit\n")
        await self.process.stdin.drain()
        await asyncio.wait_for(self.process.wait(), 30)


class Lab:
    """A lab run by qrishell from a bundle pointed at the relay, with its position lines."""

    async def start(self, root, name, relay, positions, frames, tilts=(), stored=None):
        """TILTS: (ms, direction, steps); STORED: the shared object's
        entries the lab starts from (its vessel's records)."""
        folder = os.path.join(root, name)
        os.makedirs(folder)
        bundle = pointed_bundle(folder, relay.port, relay.entry1, relay.entry2)
        script = os.path.join(folder, "lab.input")
        with open(script, "w") as f:
            for ms, latitude, longitude in positions:
                f.write("%d geo %s %s\n" % (ms, latitude, longitude))
            for ms, direction, steps in tilts:
                f.write(("%d tilt %s\n" % (ms, direction)) * steps)
        self.sandbox = os.path.join(folder, "sandbox")
        self.store = os.path.join(self.sandbox, "Library", "Application Support", "Local Store", "#SharedObjects", STORE + ".sol")
        if stored is not None:
            os.makedirs(os.path.dirname(self.store))
            shared_object.write(self.store, STORE, stored)
        self.out = os.path.join(relay.logs, name + ".out")
        self.file = open(self.out, "w")
        LAB_OUT.append(self.out)
        self.process = await asyncio.create_subprocess_exec(QRISHELL, bundle, "--headless", "--frames", str(frames), "--seed", "5",
                                                            "--sandbox", self.sandbox, "--geo-auth", "always",
                                                            "--input", script, stdout=self.file, stderr=subprocess.STDOUT)
        STARTED.append(self.process)
        return self

    async def finish(self, name):
        status = await asyncio.wait_for(self.process.wait(), 600)
        check(name + " ends normally", status == 0, "status %d" % status)
        return self.outcome(name)

    async def stop(self, name):
        """Ends a lab that was given frames to outlast the run: it must still be running."""
        check(name + " outlasts the run", self.process.returncode is None)
        if self.process.returncode is None:
            self.process.kill()
            await self.process.wait()
        return self.outcome(name)

    def outcome(self, name):
        self.file.close()
        out = lines(self.out)
        check(name + " reports no error", not any(line.startswith("Error #") for line in out), "\n".join(out[-20:]))
        check(name + " traces its connection", "Connected" in out, "\n".join(out[-20:]))
        check(name + " connected once", sum(line.startswith("server:") for line in out) == 1, "\n".join(out[-20:]))
        return out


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


def saved(lab):
    """The vessel records of LAB's last save: {"aqliquid": [...], "amass": [...]}
    as lists of "^"-separated fields; empty lists before its first save."""
    try:
        data = shared_object.read(lab.store)
    except (FileNotFoundError, ValueError):
        return {"aqliquid": [], "amass": []}
    return {key: [str(r).split("^") for r in (data.get(key) or [])] for key in ("aqliquid", "amass")}


def saved_mass(lab, name):
    return sum(float(r[1]) for r in saved(lab)["aqliquid"] if r[0] == name)


def liquid_density(name):
    """The catalogue's density of NAME as a liquid, from the bundle."""
    with open(os.path.join(BUNDLE, "CSV", "cdb.csv"), encoding="utf-8", newline="") as f:
        for row in csv.DictReader(f):
            if row["CName"] == name:
                return float(row["Density2"])
    sys.exit("the catalogue has no " + name)


def all_finite(records):
    """True when every number of every record is finite."""
    for record in records["aqliquid"] + records["amass"]:
        for field in record[1:]:
            try:
                value = float(field)
            except ValueError:
                continue
            if value != value or value in (float("inf"), float("-inf")):
                return False
    return True


def pours(log, number):
    """The pour reports connection NUMBER sent, as (amounts, names, stamp)."""
    out = []
    for line in log:
        if line.startswith("%d text pour^" % number):
            fields = line.split(" ", 2)[2].split("^")
            out.append((fields[1].split("_"), fields[2].split("_"), float(fields[4])))
    return out


B_HOSTILE = ["pour^NaN_^H2O_^25_^x", "pour^-5_^H2O_^25_^1", "pour^Infinity_^H2O_^25_^1", "pour^5_^H2O_^NaN_^1",
             "transfer^Nope^5^25", "transfer^Na^-1^25", "transfer^Na^NaN^25"]
ONE_FRAME = 1000 / 30   # ms of the labs' 30 frames a second


async def two_vessels(root, relay):
    """Two labs, each with its own sandbox: B (connection 1) at (47.2501,
    8.5001) waits; A (connection 2) at (47.25, 8.5) starts from a stored
    vessel of water, pairs with B, tilts five steps and back: it pours over
    its rim to B. B gets hostile frames meanwhile. A quits, and B, told
    "unpaired", saves exactly the water sent. A second A (connection 3),
    starting from a stored sodium piece, tilts past upside down: the piece
    leaves it and arrives in B. Last the relay sends B a 20 MiB frame."""
    # B runs free while it waits, far faster than A: it is given frames to
    # outlast everything and ended once the run's checks are done.
    b = await Lab().start(root, "b", relay, B_POSITIONS, 1000000)
    check("B connects with its position", await until(lambda: "1 open /?longitude=8.5001&latitude=47.2501" in relay.log()),
          "\n".join(relay.log()))
    a = await Lab().start(root, "a", relay, A_POSITIONS[:1], 400, [(4000, "left", 5), (8000, "right", 5)],
                          {"aqliquid": ["H2O^300^25^false"], "amass": []})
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
    # A report's amounts are volumes; B keeps masses, at the density of the liquid state.
    water = sum(float(amount) for amounts, names, _ in reports for amount, name in zip(amounts, names) if name == "H2O")
    water *= liquid_density("H2O")
    check("A pours water", water > 0, repr(reports))
    check("B is told it is unpaired", await until(lambda: "1 sent unpaired" in relay.log()), "\n".join(relay.log()))
    # B's water evaporates while B runs free (thousands of frames a wall
    # second, at a pace the run does not set), so what B keeps is only
    # bounded: more than half of what was sent (a lost report of the two
    # largest falls below), never more than sent.
    check("B saves the water A sent", await until(lambda: 0.5 * water < saved_mass(b, "H2O") <= water + 1e-9),
          "saved %r, sent %r" % (saved(b), water))
    check("B's saved state is finite after the hostile frames", all_finite(saved(b)), repr(saved(b)))

    tipper = await Lab().start(root, "a2", relay, A_POSITIONS[:1], 400, [(4000, "left", 12)], {"aqliquid": [], "amass": ["Na^2^25^320^900"]})
    check("the second A pairs with B", await until(lambda: "paired 1 3" in relay.log()), "\n".join(relay.log()))
    check("the tipped piece is handed over",
          await until(lambda: any(line.startswith("3 text transfer^Na^") for line in relay.log())), "\n".join(relay.log()))
    handed = [line.split(" ", 2)[2] for line in relay.log() if line.startswith("3 text transfer^")]
    check("the hand-over reaches B", all(("1 sent " + m) in relay.log() for m in handed), "\n".join(relay.log()))
    check("the second A quits", await until(lambda: "3 closed" in relay.log(), 300), "\n".join(relay.log()))
    await tipper.finish("the second A")
    check("B is told it is unpaired again", await until(lambda: relay.log().count("1 sent unpaired") == 2), "\n".join(relay.log()))
    handed_over = [m.split("^") for m in handed]
    check("B takes the hand-over", handed_over and not any(("transferMass refused: %s %s %s" % tuple(h[1:4])) in lines(b.out) for h in handed_over),
          "\n".join(lines(b.out)[-20:]))

    await relay.command("big 1 %d" % BIG)
    check("B's link ends at the 20 MiB frame", await until(lambda: "1 closed" in relay.log()), "\n".join(relay.log()))
    check("B traces the refused frame", await until(lambda: "Connection Failure: a message longer than 16 MiB" in lines(b.out)),
          "\n".join(lines(b.out)[-20:]))
    out = await b.stop("B")
    check("B's last saved state is finite", all_finite(saved(b)), repr(saved(b)))
    for refused in ("transferMass refused: Nope 5 25", "transferMass refused: Na -1 25", "transferMass refused: Na NaN 25"):
        check("B refuses the hand-over", refused in out, "\n".join(out[-20:]))


async def main(root, scenario):
    logs = os.path.join(root, "logs")
    os.makedirs(logs)
    relay = await Relay().start(logs)
    await scenario(root, relay)
    await relay.stop()


def run(root, scenario):
    async def guarded():
        try:
            await main(root, scenario)
        finally:
            for process in STARTED:
                if process.returncode is None:
                    process.kill()
                    await process.wait()

    try:
        asyncio.run(guarded())
    except NoSockets:
        # A program built without the Socket class cannot pair; say so.
        print("SKIP: the lab says \"%s\"" % NO_SOCKETS)
        sys.exit(77)


SCENARIOS = {"partner": with_partner, "two-vessels": two_vessels}
chosen = SCENARIOS.get(sys.argv[3] if len(sys.argv) > 3 else "", None)
if chosen is None:
    sys.exit("usage: check_pairing.py QRISHELL BUNDLE partner|two-vessels [WORKDIR]")
if len(sys.argv) > 4:
    workdir = sys.argv[4]
    shutil.rmtree(workdir, ignore_errors=True)
    os.makedirs(workdir)
    run(workdir, chosen)
else:
    with tempfile.TemporaryDirectory() as root:
        run(root, chosen)
for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
