#!/usr/bin/env python3
"""Sessions of the lab killed at random moments while they save.

One sandbox for every round. Each round starts the scripted session
(tests/lab/session.input, which fills the vessel with water drop by drop
and saves every few seconds of its clock) through labsession and kills it
with SIGKILL after a random wall time drawn from a fixed seed, so that the
kills fall before, between and inside the saves. After every kill:

- the shared-object file, when there is one, reads as a whole shared
  object (never a cut-off or mixed file), with the begun flag and, once a
  save has run, the two vessel lists;
- its liquid list is the previous round's (no save completed), or one the
  killed round had saved (its readings' stored-liquid), or the vessel as
  it was at the round's last reading or the one before (the save the kill
  came after, whose reading it cut off);
- the next round's start reads back exactly that file: its first reading's
  stored lists are the file's lists.

A last round runs unkilled and must end normally, restoring the file.
Nothing is timed: the random waits only choose where the kills fall, and
every run is bounded (a round at ROUND_LIMIT seconds, the whole test by
ctest's time-out).

Usage: check_kill_during_saves.py LABSESSION BUNDLE SOURCE_DIR"""

import glob
import os
import random
import re
import signal
import subprocess
import sys
import tempfile

import children

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import shared_object  # noqa: E402

LABSESSION, BUNDLE, HERE = sys.argv[1], sys.argv[2], sys.argv[3]
SESSION = os.path.join(HERE, "..", "session.input")
ROUNDS = 12
# The kills fall within the first seconds of a round, where the session saves.
KILL_AFTER = (0.3, 4.0)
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


def store(sandbox):
    files = glob.glob(os.path.join(sandbox, "**", "DqowcuT6.sol"), recursive=True)
    return files[0] if files else None


def start(sandbox, folder, restart_frames):
    os.makedirs(folder)
    path = os.path.join(folder, "readings.txt")
    process = children.popen([LABSESSION, BUNDLE, "--input", SESSION, "--sandbox", sandbox, "--readings", path,
                              "--restart-frames", str(restart_frames)],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return process, path


with tempfile.TemporaryDirectory() as root:
    sandbox = os.path.join(root, "sandbox")
    pick = random.Random(293)
    previous = None   # the file's lists after the last round, None while there is no file
    kills = 0
    for n in range(ROUNDS + 1):
        last = n == ROUNDS
        process, path = start(sandbox, os.path.join(root, "round%d" % n), 10 if last else 0)
        if last:
            try:
                _, err = process.communicate(timeout=ROUND_LIMIT)
            except subprocess.TimeoutExpired:
                children.stop(process)
                _, err = process.communicate()
            check("the unkilled round ends normally", process.returncode == 0, err.decode(errors="replace")[-2000:])
        else:
            wait = pick.uniform(*KILL_AFTER)
            try:
                process.wait(timeout=wait)
            except subprocess.TimeoutExpired:
                pass
            if process.poll() is None:
                process.send_signal(signal.SIGKILL)
                kills += 1
            process.communicate(timeout=ROUND_LIMIT)
        seen = readings(path)
        saves = sum(1 for a, b in zip(seen, seen[1:]) if a.get("stored-liquid") != b.get("stored-liquid"))
        print("round %d: %s after %d frames, %d new saves read back" % (n, "ended" if last else "killed", len(seen), saves))
        if previous is not None and check("round %d reads its start" % n, seen, "no readings"):
            first = seen[0]
            check("round %d restores the file's liquid" % n, first.get("stored-liquid") == previous["aqliquid"],
                  "%s / %s" % (first.get("stored-liquid"), previous["aqliquid"]))
            check("round %d restores the file's pieces" % n, first.get("stored-pieces") == previous["amass"],
                  "%s / %s" % (first.get("stored-pieces"), previous["amass"]))
        found = store(sandbox)
        if found is None:
            check("round %d: no file before any save" % n, previous is None and not any(r.get("stored-begin") == "1" for r in seen[1:]))
            continue
        try:
            entries = shared_object.read(found)
        except ValueError as error:
            check("round %d leaves a whole shared object" % n, False, str(error))
            break
        check("round %d's file has the begun flag" % n, entries.get("Begin") == 1, str(entries.get("Begin")))
        # The welcome's tap stores the begun flag alone; a save adds both lists.
        if not check("round %d's file has both vessel lists or neither" % n,
                     isinstance(entries.get("aqliquid", []), list) and isinstance(entries.get("amass", []), list)
                     and ("aqliquid" in entries) == ("amass" in entries), str(entries)):
            break
        entries = {"aqliquid": entries.get("aqliquid", []), "amass": entries.get("amass", [])}
        allowed = [previous["aqliquid"]] if previous else [[]]
        allowed += [r.get("stored-liquid") for r in seen] + [r.get("liquid") for r in seen[-2:]]
        # A kill between a save's write and that frame's readings line leaves
        # a new save no reading shows: it must still be whole (above) and be
        # what the next round restores (checked there).
        unseen = not last and entries["aqliquid"] not in allowed
        if unseen:
            print("round %d: the file holds a save its readings did not reach" % n)
        check("round %d's file is the previous save or a new one" % n, unseen or entries["aqliquid"] in allowed,
              "%s not among %d saves" % (entries["aqliquid"], len(allowed)))
        previous = entries
    check("the rounds were killed", kills >= ROUNDS // 2, "%d of %d" % (kills, ROUNDS))
    check("the rounds saved", previous is not None and previous["aqliquid"], str(previous))

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
