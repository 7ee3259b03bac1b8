"""What the runs of paired labs share: the test relay (relay.py, with both
entry servers, on free loopback ports), labs run by qrishell from copies of
the bundle whose descriptor names those ports, each with its own sandbox,
and the readings of what they sent and saved.

Used by check_pairing.py (the pairing's checks) and paired_session.py (the
paired run of scripts/main). Nothing here is timed: every wait is for a
line or a file, bounded in time only so that a broken run fails instead of
hanging.
"""

import asyncio
import csv
import os
import re
import shutil
import subprocess
import sys

import children

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import shared_object  # noqa: E402
from pngread import png_pixels  # noqa: E402

RELAY = os.path.join(HERE, "relay.py")
STORE = "DqowcuT6"   # the lab's shared object
LAB_ID = "com.zent.lab"   # the lab's application id: its Local Store folder's name
NO_SOCKETS = "Connection Failure: the program has no sockets"
ONE_FRAME = 1000 / 30   # ms of the labs' 30 frames a second
FAILURES = []
LAB_OUT = []   # the labs' output files, once they run
STARTED = []   # the processes started here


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
        if any(NO_SOCKETS in lines(out) for out in LAB_OUT):
            raise NoSockets()
        if loop.time() > end:
            return False
        await asyncio.sleep(0.05)
    return True


def pointed_bundle(source, root, relay_port, entry1, entry2):
    bundle = os.path.join(root, "bundle")
    shutil.copytree(source, bundle)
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
        self.process = await asyncio.create_subprocess_exec("/usr/bin/python3", RELAY, logs, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                                            **children.GROUP)
        STARTED.append(self.process)
        try:
            ready = (await asyncio.wait_for(self.process.stdout.readline(), 30)).decode().split()
        except asyncio.TimeoutError:
            sys.exit("gave up after 30 s waiting for the relay's ready line")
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
        async def done():
            while (await self.process.stdout.readline()).decode().strip() != "done " + line:
                pass
        try:
            await asyncio.wait_for(done(), 30)
        except asyncio.TimeoutError:
            sys.exit("gave up after 30 s waiting for the relay to do " + line)

    async def stop(self):
        self.process.stdin.write(b"quit\n")
        await self.process.stdin.drain()
        await asyncio.wait_for(self.process.wait(), 30)


class Lab:
    """A lab run by qrishell from a bundle pointed at the relay, with its position lines."""

    def __init__(self, qrishell, bundle):
        self.qrishell, self.bundle = qrishell, bundle

    async def start(self, root, name, relay, positions, frames, tilts=(), stored=None, extra=(), inputs=()):
        """POSITIONS: (ms, latitude, longitude); TILTS: (ms, direction,
        steps); STORED: the shared object's entries the lab starts from
        (its vessel's records); EXTRA: more qrishell options; INPUTS: more
        input lines, as (ms, line)."""
        folder = os.path.join(root, name)
        os.makedirs(folder)
        bundle = pointed_bundle(self.bundle, folder, relay.port, relay.entry1, relay.entry2)
        script = os.path.join(folder, "lab.input")
        timed = [(ms, "geo %s %s" % (latitude, longitude)) for ms, latitude, longitude in positions]
        timed += [(ms, "tilt " + direction) for ms, direction, steps in tilts for _ in range(steps)]
        # The shell replays the lines in the file's order: earliest first.
        timed = sorted(timed + list(inputs), key=lambda t: t[0])
        with open(script, "w") as f:
            f.writelines("%d %s\n" % t for t in timed)
        self.sandbox = os.path.join(folder, "sandbox")
        self.store = os.path.join(self.sandbox, "Library", "Application Support", LAB_ID, "Local Store", "#SharedObjects", STORE + ".sol")
        if stored is not None:
            os.makedirs(os.path.dirname(self.store))
            shared_object.write(self.store, STORE, stored)
        self.out = os.path.join(relay.logs, name + ".out")
        self.file = open(self.out, "w")
        LAB_OUT.append(self.out)
        # Line-buffered, so that every trace line is in the file as soon as it is written, also when the lab is killed.
        self.process = await asyncio.create_subprocess_exec("stdbuf", "-oL", self.qrishell, bundle, "--headless", "--frames", str(frames), "--seed", "5",
                                                            "--sandbox", self.sandbox, "--geo-auth", "always",
                                                            "--input", script, *extra, stdout=self.file, stderr=subprocess.STDOUT,
                                                            **children.GROUP)
        STARTED.append(self.process)
        return self

    async def finish(self, name):
        try:
            status = await asyncio.wait_for(self.process.wait(), children.LONG_RUN)
        except asyncio.TimeoutError:
            sys.exit("gave up after %d s waiting for %s to end" % (children.LONG_RUN, name))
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
        check(name + " reports no error", not any(line.startswith("qrishell: ") for line in out), "\n".join(out[-20:]))
        check(name + " traces its connection", "Connected" in out, "\n".join(out[-20:]))
        check(name + " connected once", sum(line.startswith("server:") for line in out) == 1, "\n".join(out[-20:]))
        return out


def resident_peak_kib(pid):
    """The peak resident size (VmHWM) the kernel has counted for process PID
    so far, in KiB; None once it has ended."""
    try:
        with open("/proc/%d/status" % pid, encoding="ascii") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return None


async def watch_peak(lab):
    """LAB's peak resident size in KiB, as last read while it ran (every
    50 ms: the peak of all but its last moments)."""
    peak = 0
    while lab.process.returncode is None:
        peak = max(peak, resident_peak_kib(lab.process.pid) or 0)
        await asyncio.sleep(0.05)
    return peak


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


def liquid_density(bundle, name):
    """The catalogue's density of NAME as a liquid, from the bundle."""
    with open(os.path.join(bundle, "CSV", "cdb.csv"), encoding="utf-8", newline="") as f:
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


def received_mass(reports, name, density):
    """The mass of NAME a receiving vessel that starts without it keeps from
    REPORTS, added as it adds them: the first report's amount makes the
    component (taken as its mass), every later one adds amount x density."""
    total = None
    for amounts, names, _ in reports:
        for amount, each in zip(amounts, names):
            if each == name and float(amount) > 0:
                total = float(amount) if total is None else total + float(amount) * density
    return total or 0.0


def message_counts(log, number):
    """How many pourstart, pour^ and pourstop messages connection NUMBER sent."""
    sent = [line.split(" ", 2)[2] for line in log if line.startswith("%d text " % number)]
    return (sum(m == "pourstart" for m in sent), sum(m.startswith("pour^") for m in sent), sum(m == "pourstop" for m in sent))


def written_frames(folder):
    """The frames of a lab's snapshot folder that are wholly written: all
    but the newest, which may still be in the making. A paced lab's
    snapshots are its clock as seen from outside."""
    try:
        names = os.listdir(folder)
    except FileNotFoundError:
        return []
    frames = sorted(int(n[len("frame-"):-len(".png")]) for n in names if n.startswith("frame-") and n.endswith(".png"))
    return frames[:-1]


def latest_frame(folder):
    frames = written_frames(folder)
    return frames[-1] if frames else -1


def frame_png(folder, frame):
    return os.path.join(folder, "frame-%04d.png" % frame)


def snapshot_options(folder, every, frames=30000):
    """qrishell's options for a snapshot every EVERY frames into FOLDER, up
    to the last of a run of FRAMES frames (a frame past the run is refused)."""
    return ["--png", folder, "--snapshots", ",".join(str(f) for f in range(every, min(frames, 30000), every))]


# A lab's first tap ends its welcome, as the scripted session's does.
WELCOME_TAP = [(3500, "mouse 1 320 682"), (3500, "mouse 3 320 682"), (3600, "mouse 4 320 682")]


def read_png(path, top=None):
    """The rows of (r, g, b) tuples of a lab's PNG snapshot (its first TOP rows only, if given)."""
    return png_pixels(path, top)[2]


def run(scenario, *arguments):
    """Runs SCENARIO(*arguments) and ends what it started; exits 77 when the
    program has no sockets."""
    async def guarded():
        try:
            await scenario(*arguments)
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
