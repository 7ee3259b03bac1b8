#!/usr/bin/env python3
"""The seed runner over the planted faults of faulty_fuzz_target: a clean
corpus passes and counts its inputs (the fixed ones too with --fixed); an
abort, a read past a heap block, a too-wide shift and a leak each fail the
run, naming the sanitizer's or libFuzzer's finding (and the input, where
the finding is made while it runs); a shift still fails where UBSan is told
to go on after its report; paths relative to the caller's folder are
found; a missing input or an empty folder ends the run with status 2.
Nothing stays in the run's TMPDIR.

Usage: check_run_seeds.py RUN_SEEDS FAULTY_TARGET"""

import os
import shutil
import sys
import tempfile

import children

RUNNER, TARGET = sys.argv[1], sys.argv[2]
STRICT = "halt_on_error=1:print_stacktrace=1"

# (name, files of the corpus, runner options, UBSAN_OPTIONS, status, words the output must hold)
CASES = [
    ("clean corpus", {"a": b"clean", "b": b""}, [], STRICT, 0, ["executed 2 inputs"]),
    ("clean corpus and the fixed inputs", {"a": b"clean"}, ["--fixed"], STRICT, 0, ["executed 259 inputs"]),
    ("abort", {"a": b"clean", "b": b"abort"}, [], STRICT, 1, ["deadly signal", "Running: ", "/b\n"]),
    ("heap overflow", {"over": b"overflow"}, [], STRICT, 1, ["heap-buffer-overflow", "/over\n"]),
    ("shift", {"s": b"shift"}, [], STRICT, 1, ["shift exponent 40", "/s\n"]),
    ("shift, UBSan going on", {"s": b"shift"}, [], "halt_on_error=0", 1,
     ["shift exponent 40", "a sanitizer's report"]),
    ("leak", {"l": b"leak"}, [], STRICT, 1, ["LeakSanitizer: detected memory leaks"]),
    ("empty folder", {}, [], STRICT, 2, ["no inputs in"]),
]


def run_case(work, name, files, options, ubsan, status, words):
    corpus = os.path.join(work, "corpus-" + name.replace(" ", "-").replace(",", ""))
    os.mkdir(corpus)
    for file, data in files.items():
        with open(os.path.join(corpus, file), "wb") as f:
            f.write(data)
    env = dict(os.environ, UBSAN_OPTIONS=ubsan, TMPDIR=work)
    result = children.run([sys.executable, RUNNER] + options + [TARGET, corpus], env=env,
                          capture_output=True)
    output = (result.stdout + result.stderr).decode(errors="replace")
    failures = []
    if (result.returncode == 0) != (status == 0) or (status == 2 and result.returncode != 2):
        failures.append("status %d, expected %s" % (result.returncode, "0" if status == 0 else status))
    failures += ["no %r in the output" % word for word in words if word not in output]
    if failures:
        print("%s: %s\n%s" % (name, "; ".join(failures), output[-4000:]))
    return not failures


def main():
    work = tempfile.mkdtemp(prefix="qx-run-seeds-")
    try:
        ok = all([run_case(work, *case) for case in CASES])
        # Paths relative to the caller's folder: the runner's program runs in a folder of its own.
        os.mkdir(os.path.join(work, "corpus-relative"))
        with open(os.path.join(work, "corpus-relative", "a"), "wb") as f:
            f.write(b"clean")
        relative = children.run([sys.executable, RUNNER, os.path.relpath(TARGET, work), "corpus-relative"],
                                cwd=work, env=dict(os.environ, TMPDIR=work), capture_output=True)
        if relative.returncode != 0 or b"executed 1 inputs" not in relative.stdout:
            print("relative paths: status %d\n%s" % (relative.returncode, relative.stderr.decode(errors="replace")))
            ok = False
        missing = children.run([sys.executable, RUNNER, TARGET, os.path.join(work, "not-there")],
                               env=dict(os.environ, TMPDIR=work), capture_output=True)
        if missing.returncode != 2 or b"cannot read" not in missing.stderr:
            print("missing input: status %d\n%s" % (missing.returncode, missing.stderr.decode(errors="replace")))
            ok = False
        left = sorted(entry for entry in os.listdir(work) if not entry.startswith("corpus-"))
        if left:
            print("left in TMPDIR: %s" % ", ".join(left))
            ok = False
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%s: %d cases" % ("passed" if ok else "FAILED", len(CASES) + 2))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
