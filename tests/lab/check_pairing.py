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

"two-vessels": two labs, each with its own sandbox, pair through the relay
(see two_vessels). With WORKDIR the logs are kept there.

Nothing here is timed: every wait is for a line, bounded in time only so
that a broken run fails instead of hanging. The labs run on their own
manual clocks, as fast as they can; their frame counts only leave room
for the relay's traffic (A still runs when B connects, B outlives A).
"""

import asyncio
import os
import re
import shutil
import subprocess
import sys
import tempfile

import websockets

QRISHELL, BUNDLE = sys.argv[1], sys.argv[2]
RELAY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "relay.py")
BIG = 20 << 20
HOSTILE = ["pour^NaN_^H2O_^25_^x", "pour^1e300_^H2O_^25_^1", "transfer^Nope^5^25", "transfer^Na^-1^25"]
FAILURES = []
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

    async def start(self, root, name, relay, positions, frames):
        folder = os.path.join(root, name)
        os.makedirs(folder)
        bundle = pointed_bundle(folder, relay.port, relay.entry1, relay.entry2)
        script = os.path.join(folder, "lab.input")
        with open(script, "w") as f:
            for ms, latitude, longitude in positions:
                f.write("%d geo %s %s\n" % (ms, latitude, longitude))
        self.out = os.path.join(relay.logs, name + ".out")
        self.file = open(self.out, "w")
        LAB_OUT.append(self.out)
        self.process = await asyncio.create_subprocess_exec(QRISHELL, bundle, "--headless", "--frames", str(frames), "--seed", "5",
                                                            "--sandbox", os.path.join(folder, "sandbox"), "--geo-auth", "always",
                                                            "--input", script, stdout=self.file, stderr=subprocess.STDOUT)
        STARTED.append(self.process)
        return self

    async def finish(self, name):
        status = await asyncio.wait_for(self.process.wait(), 600)
        self.file.close()
        out = lines(self.out)
        check(name + " ends normally", status == 0, "status %d" % status)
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
    lab = await Lab().start(root, "lab", relay, A_POSITIONS, 8000)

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


async def two_vessels(root, relay):
    """Two labs: A (connection 1) at (47.25, 8.5), then B (connection 2) at
    (47.2501, 8.5001), each with its own sandbox. The relay sends B hostile
    frames; A quits first and B is told "unpaired"; last the relay sends B
    a 20 MiB frame."""
    a = await Lab().start(root, "a", relay, A_POSITIONS, 6000)
    check("A connects with its position", await until(lambda: "1 open /?longitude=8.5&latitude=47.25" in relay.log()), "\n".join(relay.log()))
    b = await Lab().start(root, "b", relay, B_POSITIONS, 12000)
    check("B connects with its position", await until(lambda: "2 open /?longitude=8.5001&latitude=47.2501" in relay.log()),
          "\n".join(relay.log()))
    check("the relay pairs A and B", await until(lambda: "paired 1 2" in relay.log()), "\n".join(relay.log()))
    check("both are told", all(("%d sent paired" % n) in relay.log() for n in (1, 2)), "\n".join(relay.log()))
    for n in (1, 2):
        for where in ("GET /47.25/8.5", "GET /47.2501/8.5001"):
            check("entry server %d has %s" % (n, where), await until(lambda: where in relay.entry(n)), "\n".join(relay.entry(n)))
    for message in HOSTILE:
        await relay.command("send 2 " + message)
    check("A quits while B runs", await until(lambda: "1 closed" in relay.log(), 300), "\n".join(relay.log()))
    check("B is told it is unpaired", await until(lambda: "2 sent unpaired" in relay.log()), "\n".join(relay.log()))
    await relay.command("big 2 %d" % BIG)
    check("B's link ends at the 20 MiB frame", await until(lambda: "2 closed" in relay.log()), "\n".join(relay.log()))
    await a.finish("A")
    out = await b.finish("B")
    check("B traces the refused frame", "Connection Failure: a message longer than 16 MiB" in out, "\n".join(out[-20:]))
    for refused in ("transferMass refused: Nope 5 25", "transferMass refused: Na -1 25"):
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
