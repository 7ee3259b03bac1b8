#!/usr/bin/env python3
"""Saves of the lab that the disk refuses: a full disk and a read-only one.

The lab's local store (the sandbox's "Local Store" folder, where its
shared object lives) is a small tmpfs mounted in a mount namespace of this
script's own (unshare -m: nothing outside sees it; the test is skipped,
status 77, where namespaces or the mount cannot be made). Starts of the scripted session
(tests/lab/session.input) through labsession over one sandbox:

1. a start that fills the vessel with some water and saves it;
2. a start on the full store (a file fills what is left of it): every save
   it makes fails for want of space;
3. a start on the store mounted read-only: every save fails;
4. a start on the store as it was, which restores exactly the first save.

Starts 2 and 3 must end normally, restore the first save, show in their
readings that they saved (the stored lists move on with the vessel), and
leave the shared-object file as the first start saved it, byte for byte,
with nothing beside it. Every run is bounded (children.LONG_RUN seconds).

Usage: check_saves_on_a_full_disk.py LABSESSION BUNDLE SOURCE_DIR"""

import os
import re
import shutil
import sys
import tempfile

import children

LABSESSION, BUNDLE, HERE = sys.argv[1], sys.argv[2], sys.argv[3]
SESSION = os.path.join(HERE, "..", "session.input")
FRAMES = 400   # the water runs from frame 180 on; saves every 50 frames
STORE_SIZE = "256k"
INSIDE = "QX_SAVES_MOUNT_NAMESPACE"
FAILURES = []


def check(what, ok, detail=""):
    if not ok:
        FAILURES.append(what + (": " + detail if detail else ""))
    return ok


def tool(args):
    result = children.run(args, capture_output=True)
    if result.returncode != 0:
        sys.exit("%s: %s" % (" ".join(args), result.stderr.decode(errors="replace").strip()))


def session(sandbox):
    """One start of FRAMES frames: its exit status, standard error and stored liquid lists, frame by frame."""
    with tempfile.NamedTemporaryFile("w+", suffix=".txt") as readings:
        result = children.run([LABSESSION, BUNDLE, "--input", SESSION, "--sandbox", sandbox, "--readings", readings.name,
                               "--frames", str(FRAMES), "--restart-frames", "0"],
                              timeout=children.LONG_RUN, capture_output=True)
        stored = [re.search(r" stored-liquid=(\[[^\]]*\])", line) for line in readings.read().splitlines()]
    return result.returncode, result.stderr.decode(errors="replace"), [m.group(1) for m in stored if m]


def files_in(folder):
    return sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, names in os.walk(folder) for f in names)


def fill(folder):
    """Writes a file into FOLDER until its file system has no room left."""
    fd = os.open(os.path.join(folder, "filler"), os.O_WRONLY | os.O_CREAT, 0o644)
    try:
        while os.write(fd, b"\0" * 512) > 0:
            pass
    except OSError:
        pass
    finally:
        os.close(fd)


def refused(sandbox, store, what, first, saved, before):
    """A start whose saves the store refuses."""
    status, err, stored = session(sandbox)
    check("the start on %s ends normally" % what, status == 0, err[-2000:])
    check("the start on %s restores the first save" % what, stored[:1] == first[-1:], "%r / %r" % (stored[:1], first[-1:]))
    check("the start on %s saves the water it adds" % what, stored and stored[-1] != stored[0], repr(stored[-1:]))
    check("the store keeps its files on %s" % what, files_in(store) == before, "%r / %r" % (files_in(store), before))
    with open(saved[0], "rb") as f:
        check("the file is the first save, byte for byte, on %s" % what, f.read() == saved[1])
    print("%s: the vessel went from %s to %s, the file stayed" % (what, stored[0] if stored else None, stored[-1] if stored else None))


def inside():
    with tempfile.TemporaryDirectory() as root:
        sandbox = os.path.join(root, "sandbox")
        store = os.path.join(sandbox, "Library", "Application Support", "com.zent.lab", "Local Store")
        os.makedirs(store)
        mounted = children.run(["mount", "-t", "tmpfs", "-o", "size=" + STORE_SIZE, "tmpfs", store], capture_output=True)
        if mounted.returncode != 0:
            print("SKIP: cannot mount the test's tmpfs: " + mounted.stderr.decode(errors="replace").strip())
            sys.exit(77)
        try:
            status, err, first = session(sandbox)
            check("the first start ends normally", status == 0, err[-2000:])
            files = files_in(store)
            if not (check("the first start saves one file", len(files) == 1, repr(files))
                    and check("the first start saves water", first and first[-1] != "[]", repr(first[-1:]))):
                return
            path = os.path.join(store, files[0])
            with open(path, "rb") as f:
                saved = (path, f.read())
            fill(store)
            refused(sandbox, store, "a full disk", first, saved, files_in(store))
            os.remove(os.path.join(store, "filler"))
            tool(["mount", "-o", "remount,ro", store])
            refused(sandbox, store, "a read-only disk", first, saved, files_in(store))
            tool(["mount", "-o", "remount,rw", store])
            status, err, last = session(sandbox)
            check("the next start ends normally", status == 0, err[-2000:])
            check("the next start restores the first save", last[:1] == first[-1:], "%r / %r" % (last[:1], first[-1:]))
        finally:
            children.run(["umount", store], capture_output=True)


if os.environ.get(INSIDE) != "1":
    unshare = shutil.which("unshare")
    probe = children.run([unshare, "-m", "true"], capture_output=True) if unshare else None
    if probe is None or probe.returncode != 0:
        print("SKIP: no mount namespace for the test's own file systems (unshare -m)")
        sys.exit(77)
    env = dict(os.environ, **{INSIDE: "1"})
    sys.exit(children.run([unshare, "-m", sys.executable, "-B", os.path.abspath(__file__)] + sys.argv[1:], env=env,
                          timeout=4 * children.LONG_RUN).returncode)

inside()
for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
