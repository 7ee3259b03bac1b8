#!/usr/bin/python3
"""The lab's pairing over a real relay on loopback: tests/lab/relay.py (the
relay and both entry servers on free ports) and a lab run by qrishell,
headless, from a copy of the bundle whose descriptor names those ports.
The lab's partner is a python3-websockets client on the same relay.

    check_pairing.py QRISHELL BUNDLE [WORKDIR]

The partner connects first; the lab gets its position from the input file
(47.25, 8.5), announces it to both entry servers, connects with it in the
address and is paired. Its next position (47.2501, 8.5001) then reaches
the partner as "8.5001geo47.2501". The partner sends the lab hostile pour
and hand-over messages, which the lab survives, and last the relay sends a
20 MiB frame, which ends the lab's link with "connectionFail"; the partner
is then told "unpaired". With WORKDIR the logs are kept there.

Nothing here is timed: every wait is for a line, bounded in time only so
that a broken run fails instead of hanging.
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


async def main(root):
    logs = os.path.join(root, "logs")
    os.makedirs(logs)
    relay = await asyncio.create_subprocess_exec("/usr/bin/python3", RELAY, logs, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    STARTED.append(relay)
    ready = (await relay.stdout.readline()).decode().split()
    if len(ready) != 4 or ready[0] != "ready":
        sys.exit("the relay did not start: %r" % ready)
    relay_port, entry1, entry2 = map(int, ready[1:])
    relay_log = os.path.join(logs, "relay.log")

    async def command(line):
        relay.stdin.write((line + "\n").encode())
        await relay.stdin.drain()
        while (await relay.stdout.readline()).decode().strip() != "done " + line:
            pass

    partner = await websockets.connect("ws://127.0.0.1:%d/?longitude=8.5001&latitude=47.2501" % relay_port,
                                       subprotocols=["echo-protocol"], max_size=None)
    received = []

    async def listen():
        try:
            async for message in partner:
                received.append(message)
        except websockets.ConnectionClosed:
            pass

    listener = asyncio.create_task(listen())

    bundle = pointed_bundle(root, relay_port, entry1, entry2)
    script = os.path.join(root, "lab.input")
    with open(script, "w") as f:
        # The first position comes after the delayed check of the start's
        # "activate" (500 ms), which finds no relay chosen yet.
        f.write("1500 geo 47.25 8.5\n4000 geo 47.2501 8.5001\n")
    output = open(os.path.join(logs, "lab.out"), "w")
    LAB_OUT.append(os.path.join(logs, "lab.out"))
    lab = await asyncio.create_subprocess_exec(QRISHELL, bundle, "--headless", "--frames", "4000", "--seed", "5", "--sandbox",
                                               os.path.join(root, "sandbox"), "--geo-auth", "always", "--input", script,
                                               stdout=output, stderr=subprocess.STDOUT)
    STARTED.append(lab)

    check("the relay pairs the lab with the partner", await until(lambda: "paired 1 2" in lines(relay_log)), "\n".join(lines(relay_log)))
    check("the lab's request target carries its position",
          "2 open /?longitude=8.5&latitude=47.25" in lines(relay_log), "\n".join(lines(relay_log)))
    for n in (1, 2):
        entry = os.path.join(logs, "entry%d.log" % n)
        check("entry server %d has the announcement" % n, await until(lambda: "GET /47.25/8.5" in lines(entry)), "\n".join(lines(entry)))
    check("the partner is told it is paired", await until(lambda: "paired" in received), repr(received))
    check("the lab's next position reaches the partner", await until(lambda: "8.5001geo47.2501" in received), repr(received))

    for message in HOSTILE:
        await partner.send(message)
    check("the hostile messages reach the lab", await until(lambda: all(("2 sent " + m) in lines(relay_log) for m in HOSTILE)))
    await command("big 2 %d" % BIG)
    check("the lab's link ends at the 20 MiB frame", await until(lambda: "2 closed" in lines(relay_log)), "\n".join(lines(relay_log)))
    check("the partner is told it is unpaired", await until(lambda: "unpaired" in received), repr(received))

    status = await asyncio.wait_for(lab.wait(), 600)
    output.close()
    out = lines(os.path.join(logs, "lab.out"))
    check("the lab ends normally", status == 0, "status %d" % status)
    check("the lab reports no error", not any(line.startswith("Error #") for line in out), "\n".join(out[-20:]))
    check("the lab traces its connection", "Connected" in out, "\n".join(out[-20:]))
    check("the lab traces the refused frame", "Connection Failure: a message longer than 16 MiB" in out, "\n".join(out[-20:]))
    for refused in ("transferMass refused: Nope 5 25", "transferMass refused: Na -1 25"):
        check("the lab refuses the hand-over", refused in out, "\n".join(out[-20:]))
    check("the lab connected once", sum(line.startswith("server:") for line in out) == 1, "\n".join(out[-20:]))

    await partner.close()
    await listener
    relay.stdin.write(b"quit\n")
    await relay.stdin.drain()
    await asyncio.wait_for(relay.wait(), 30)


def run(root):
    async def guarded():
        try:
            await main(root)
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


if len(sys.argv) > 3:
    workdir = sys.argv[3]
    shutil.rmtree(workdir, ignore_errors=True)
    os.makedirs(workdir)
    run(workdir)
else:
    with tempfile.TemporaryDirectory() as root:
        run(root)
for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
