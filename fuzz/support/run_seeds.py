#!/usr/bin/env python3
"""Runs a libFuzzer program over a fixed set of inputs, each once, as the
replay driver (fuzz/support/ReplayMain.cpp) runs a target outside the fuzz
preset: with --fixed first, the driver's fixed inputs (the empty one, each
byte value, 4 KiB of the same pseudo-random sequence), then every input
named (a folder stands for each regular file in it, in name order).

The program gets the inputs as files, so libFuzzer runs each one once and
fuzzes nothing; an input it aborts or crashes on, or a sanitizer report,
fails the run with libFuzzer's account of it. The run counts the inputs
libFuzzer says it executed: fewer than it gave is a failure too. A named
input that is not there, or a named folder with no file in it, ends the
run with status 2. The fixed inputs, libFuzzer's crash files and the
target's own temporary files go to a folder of the run's own below TMPDIR,
removed at its end.

Usage: run_seeds.py [--fixed] <program> [input...]"""

import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
import children  # noqa: E402

# Inputs per libFuzzer process: keeps each command line short.
CHUNK = 256
EXECUTED = re.compile(rb"^Executed .* in \d+ ms$", re.MULTILINE)
# A sanitizer's report: a failure even where the run's options let the
# program go on after it (UBSan without halt_on_error).
REPORT = re.compile(rb"^(SUMMARY: \w+Sanitizer|.*: runtime error: )", re.MULTILINE)


def fixed_inputs(folder):
    """The replay driver's fixed inputs, written as files into FOLDER."""
    inputs = [b""] + [bytes([b]) for b in range(256)]
    noise = bytearray()
    state = 293
    for _ in range(4096):
        state = (state * 1103515245 + 12345) & 0xFFFFFFFF
        noise.append(state >> 24)
    inputs.append(bytes(noise))
    paths = []
    for index, data in enumerate(inputs):
        path = os.path.join(folder, "fixed-%03d" % index)
        with open(path, "wb") as f:
            f.write(data)
        paths.append(path)
    return paths


def named_inputs(names):
    """The files NAMES stand for, or exits with status 2."""
    files = []
    for name in names:
        if os.path.isdir(name):
            found = sorted(os.path.join(name, entry) for entry in os.listdir(name)
                           if os.path.isfile(os.path.join(name, entry)))
            # A seed corpus that is not there would run nothing and pass.
            if not found:
                print("run_seeds: no inputs in %s" % name, file=sys.stderr)
                sys.exit(2)
            files.extend(found)
        elif os.path.isfile(name):
            files.append(name)
        else:
            print("run_seeds: cannot read %s" % name, file=sys.stderr)
            sys.exit(2)
    return files


def run(program, files, folder):
    """Runs PROGRAM over FILES, CHUNK at a time, in FOLDER (its TMPDIR too);
    the number of inputs run, or exits with the run's failure."""
    env = dict(os.environ, TMPDIR=folder)
    count = 0
    for start in range(0, len(files), CHUNK):
        chunk = files[start:start + CHUNK]
        args = [program, "-runs=1", "-artifact_prefix=" + folder + "/"] + chunk
        result = children.run(args, cwd=folder, env=env, capture_output=True)
        output = result.stdout + result.stderr
        # libFuzzer reports on stderr, one line for each input it ran.
        executed = len(EXECUTED.findall(result.stderr))
        if result.returncode != 0 or executed != len(chunk) or REPORT.search(output):
            sys.stderr.buffer.write(output[-60000:])
            print("run_seeds: %s ended with status %d%s after executing %d of inputs %d to %d"
                  % (os.path.basename(program), result.returncode,
                     " and a sanitizer's report" if REPORT.search(output) else "",
                     executed, start + 1, start + len(chunk)),
                  file=sys.stderr)
            sys.exit(1)
        count += executed
    return count


def main():
    args = sys.argv[1:]
    fixed = bool(args) and args[0] == "--fixed"
    if fixed:
        args = args[1:]
    if not args:
        print(__doc__.rsplit("\n\n", 1)[-1], file=sys.stderr)
        return 2
    # The program runs in a folder of its own: paths are made absolute first.
    program = os.path.abspath(args[0])
    files = [os.path.abspath(file) for file in named_inputs(args[1:])]
    folder = tempfile.mkdtemp(prefix="qx-seeds-")
    try:
        inputs = []
        if fixed:
            os.mkdir(os.path.join(folder, "fixed"))
            inputs = fixed_inputs(os.path.join(folder, "fixed"))
        inputs += files
        if not inputs:
            print("run_seeds: nothing to run", file=sys.stderr)
            return 2
        os.mkdir(os.path.join(folder, "run"))
        count = run(program, inputs, os.path.join(folder, "run"))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print("run_seeds: %s executed %d inputs" % (os.path.basename(program), count))
    return 0


if __name__ == "__main__":
    sys.exit(main())
