#!/usr/bin/env python3
"""Sessions of the lab killed at random moments while they save.

Three chains of rounds run side by side, each with one sandbox for all
its rounds. Each round starts the scripted session
(tests/lab/session.input, which fills the vessel with water drop by drop
and saves every 50 frames) through labsession and kills it with SIGKILL
near one of its saves: at the first reading past a frame drawn from a
fixed seed that comes at most three frames before a save, after a random
wait of up to a few frames' time, so that the kills fall just before,
inside and just after the saves. After every kill:

- the shared-object file, when there is one, reads as a whole shared
  object (never a cut-off or mixed file), with the begun flag and, once a
  save has run, the two vessel lists;
- its liquid list is the previous round's (no save completed), or one the
  killed round had saved (its readings' stored-liquid), or the vessel as
  it was at the round's last reading or the one before (the save the kill
  came after, whose reading it cut off), or the vessel one frame past the
  last reading (a kill after the save's write and before that frame's
  readings line): the same components, none with less water than the last
  reading and none more than the round's largest change in a frame past
  it (the kills fall while the session only adds water);
- the next round's start reads back exactly that file: its first reading's
  stored lists are the file's lists.

A last round of each chain runs unkilled and must end normally, restoring
the file.
Nothing is timed: the frames and the random waits only choose where the
kills fall, and every run is bounded (a round at ROUND_LIMIT seconds, the
whole test by ctest's time-out).

Usage: check_kill_during_saves.py LABSESSION BUNDLE SOURCE_DIR"""

import concurrent.futures
import glob
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import time

import children

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import shared_object  # noqa: E402

LABSESSION, BUNDLE, HERE = sys.argv[1], sys.argv[2], sys.argv[3]
SESSION = os.path.join(HERE, "..", "session.input")
# Three chains of rounds side by side, each over a sandbox of its own.
CHAINS = 3
ROUNDS = 10   # killed rounds a chain
SEED = 293
# The kills come while the session fills the vessel with water (its clock's
# 6 s to 21 s: frames 180 to 630, at 30 a second), each at the first
# reading at or past a frame drawn from KILL_FROM whose save counter (the
# frames since the last save) is at least NEAR_A_SAVE, after a wait drawn
# from KILL_WAIT (about four frames of an unpaced session).
KILL_FROM = (190, 560)
NEAR_A_SAVE = 47
KILL_WAIT = (0.0, 0.012)
POLL = 0.0005
# A round that hangs is stopped within the lab runs' bound (below ctest's).
ROUND_LIMIT = children.LONG_RUN
FAILURES = []


def check(what, ok, detail=""):
    if not ok:
        FAILURES.append(what + (": " + detail if detail else ""))
    return ok


def fields(reading):
    out = {}
    for key, value in re.findall(r"(\S+?)=(\[[^\]]*\]|\S+)", reading):
        out[key] = [r for r in value[1:-1].split(";") if r] if value.startswith("[") else value
    return out


def readings(path):
    """The first start's readings, in order (a killed run's last line may be cut off)."""
    out = []
    if not os.path.exists(path):
        return out
    for line in open(path, encoding="utf-8", errors="replace"):
        if line.strip() == "start again":
            break
        if not line.endswith("\n") or " " not in line:
            continue
        out.append(fields(line.rstrip("\n").split(" ", 1)[1]))
    return out


def records(liquid):
    """{name: (mass, temperature)} of a liquid list of "name^mass^temperature^solute" records."""
    out = {}
    for record in liquid or []:
        fields = record.split("^")
        out[fields[0]] = (float(fields[1]), float(fields[2]))
    return out


def one_frame_on(liquid, seen):
    """Whether LIQUID can be the vessel a frame after the last of the
    readings SEEN: the components of the last reading, each with at least
    its mass and temperature there and at most the largest change of one
    frame in the readings past it."""
    if not seen:
        return False
    steps = [records(r.get("liquid")) for r in seen]
    step = max([0.0] + [abs(b[name][k] - a[name][k]) for a, b in zip(steps, steps[1:]) for name in a.keys() & b.keys() for k in (0, 1)])
    last, saved = steps[-1], records(liquid)
    tiny = 1e-9
    return saved.keys() == last.keys() and all(
        last[name][k] - tiny <= saved[name][k] <= last[name][k] + step + tiny for name in last for k in (0, 1))


def store(sandbox):
    files = glob.glob(os.path.join(sandbox, "**", "DqowcuT6.sol"), recursive=True)
    return files[0] if files else None


def start(sandbox, folder, restart_frames):
    os.makedirs(folder)
    path = os.path.join(folder, "readings.txt")
    with open(os.path.join(folder, "stderr.txt"), "wb") as err:
        process = children.popen([LABSESSION, BUNDLE, "--input", SESSION, "--sandbox", sandbox, "--readings", path,
                                  "--restart-frames", str(restart_frames)],
                                 stdout=subprocess.DEVNULL, stderr=err)
    return process, path


def kill_near_a_save(process, path, frame, wait):
    """Kills PROCESS WAIT seconds after the first reading in PATH at or past
    FRAME whose save counter is at least NEAR_A_SAVE; False when the run
    ended first, None when it gave up (stopping it) at ROUND_LIMIT seconds."""
    end = time.monotonic() + ROUND_LIMIT
    read, pending = 0, ""   # bytes read of PATH; the cut-off line at their end
    while time.monotonic() < end:
        try:
            with open(path, "rb") as f:
                f.seek(read)
                more = f.read().decode("ascii", errors="replace")
        except FileNotFoundError:
            more = ""
        read += len(more)
        pending += more
        whole, pending = pending[:pending.rfind("\n") + 1], pending[pending.rfind("\n") + 1:]
        for line in whole.splitlines():
            number, _, rest = line.partition(" ")
            counter = re.search(r"\bsave=(\d+)", rest)
            if number.isdigit() and int(number) >= frame and counter and int(counter.group(1)) >= NEAR_A_SAVE:
                time.sleep(wait)
                if process.poll() is not None:
                    return False
                process.send_signal(signal.SIGKILL)
                return True
        if process.poll() is not None:
            return False
        time.sleep(POLL)
    children.stop(process)
    return None


def chain(root, name, seed):
    """ROUNDS killed rounds and a last one over one sandbox, the kills drawn
    from SEED; the number of kills and of unseen saves."""
    sandbox = os.path.join(root, "sandbox")
    pick = random.Random(seed)
    previous = None   # the file's lists after the last round, None while there is no file
    kills = 0
    unseen_saves = 0
    for n in range(ROUNDS + 1):
        last = n == ROUNDS
        what = "%s round %d" % (name, n)
        process, path = start(sandbox, os.path.join(root, "round%d" % n), 10 if last else 0)
        if last:
            try:
                process.wait(timeout=ROUND_LIMIT)
            except subprocess.TimeoutExpired:
                children.stop(process)
            with open(os.path.join(os.path.dirname(path), "stderr.txt"), encoding="utf-8", errors="replace") as f:
                check("the unkilled %s ends normally" % what, process.returncode == 0, f.read()[-2000:])
        else:
            frame, wait = pick.randint(*KILL_FROM), pick.uniform(*KILL_WAIT)
            killed = kill_near_a_save(process, path, frame, wait)
            if not check("%s reaches frame %d" % (what, frame), killed is not None, "gave up after %d s" % ROUND_LIMIT):
                return kills, unseen_saves
            kills += killed
            process.wait(timeout=ROUND_LIMIT)
        seen = readings(path)
        saves = sum(1 for a, b in zip(seen, seen[1:]) if a.get("stored-liquid") != b.get("stored-liquid"))
        print("%s: %s after %d frames, %d new saves read back" % (what, "ended" if last else "killed", len(seen), saves))
        if previous is not None and check("%s reads its start" % what, seen, "no readings"):
            first = seen[0]
            check("%s restores the file's liquid" % what, first.get("stored-liquid") == previous["aqliquid"],
                  "%s / %s" % (first.get("stored-liquid"), previous["aqliquid"]))
            check("%s restores the file's pieces" % what, first.get("stored-pieces") == previous["amass"],
                  "%s / %s" % (first.get("stored-pieces"), previous["amass"]))
        found = store(sandbox)
        if found is None:
            check("%s: no file before any save" % what, previous is None and not any(r.get("stored-begin") == "1" for r in seen[1:]))
            continue
        try:
            entries = shared_object.read(found)
        except ValueError as error:
            check("%s leaves a whole shared object" % what, False, str(error))
            return kills, unseen_saves
        check("%s's file has the begun flag" % what, entries.get("Begin") == 1, str(entries.get("Begin")))
        # The welcome's tap stores the begun flag alone; a save adds both lists.
        if not check("%s's file has both vessel lists or neither" % what,
                     isinstance(entries.get("aqliquid", []), list) and isinstance(entries.get("amass", []), list)
                     and ("aqliquid" in entries) == ("amass" in entries), str(entries)):
            return kills, unseen_saves
        entries = {"aqliquid": entries.get("aqliquid", []), "amass": entries.get("amass", [])}
        allowed = [previous["aqliquid"]] if previous else [[]]
        allowed += [r.get("stored-liquid") for r in seen] + [r.get("liquid") for r in seen[-2:]]
        # A kill between a save's write and that frame's readings line leaves
        # a new save no reading shows: the vessel one frame on. It must be
        # whole (above) and be what the next round restores (checked there).
        unseen = not last and entries["aqliquid"] not in allowed and one_frame_on(entries["aqliquid"], seen)
        if unseen:
            unseen_saves += 1
            print("%s: the file holds the save of the frame after its last reading" % what)
        check("%s's file is the previous save or a new one" % what, unseen or entries["aqliquid"] in allowed,
              "%s not among %d saves nor a frame past %s" % (entries["aqliquid"], len(allowed), seen[-1].get("liquid") if seen else None))
        previous = entries
    check("%s saved" % name, previous is not None and previous["aqliquid"], str(previous))
    return kills, unseen_saves


with tempfile.TemporaryDirectory() as root:
    names = ["chain %d" % c for c in range(CHAINS)]
    with concurrent.futures.ThreadPoolExecutor(CHAINS) as pool:
        runs = list(pool.map(lambda c: chain(os.path.join(root, "chain%d" % c), names[c], SEED + c), range(CHAINS)))
    kills, unseen_saves = sum(k for k, _ in runs), sum(u for _, u in runs)
    print("%d rounds killed, %d of them after a save their readings did not reach" % (kills, unseen_saves))
    check("the rounds were killed", kills >= CHAINS * ROUNDS // 2, "%d of %d" % (kills, CHAINS * ROUNDS))

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
