#!/usr/bin/python3
"""Runs legacyprobe on every scripts/*.txt with the options its first line
names ("# options: ..."; none: the defaults) and in the time zone a line
"# zone: ..." names (else UTC), and compares standard output with the
script's .out file. A script whose options do not name --player runs a
second time with --player: on the headless player's call path the natives
must answer exactly as they do called straight. A line "# player: no"
keeps a script to the straight run (natives that answer from the player,
such as a hosting container's, answer otherwise there)."""

import os
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
import children  # noqa: E402


def main(probe, folder):
    failed = 0
    runs = 0
    for script in sorted(pathlib.Path(folder).glob("*.txt")):
        lines = script.read_text(encoding="utf-8").splitlines()
        first = lines[0]
        options = first.split(":", 1)[1].split() if first.startswith("# options:") else []
        zones = [line.split(":", 1)[1].strip() for line in lines if line.startswith("# zone:")]
        env = dict(os.environ, TZ=zones[0] if zones else "UTC")
        expected = script.with_suffix(".out").read_bytes()
        oneWay = "--player" in options or "# player: no" in lines
        ways = [options] if oneWay else [options, ["--player", *options]]
        for way in ways:
            runs += 1
            done = children.run([probe, *way, str(script)], capture_output=True, env=env)
            if done.returncode != 0 or done.stdout != expected:
                failed += 1
                sys.stderr.write(f"{script.name} {' '.join(way)}: status {done.returncode}\n{done.stderr.decode()}"
                                 f"--- got\n{done.stdout.decode()}--- expected\n{expected.decode()}\n")
    if runs == 0:
        sys.stderr.write(f"no scripts in {folder}\n")
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
