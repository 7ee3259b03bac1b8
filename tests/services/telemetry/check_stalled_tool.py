"""A tool that stops reading: qvxrun plays a movie whose display-object
regions make about 2 KB of records a frame, long enough to make far more
than the transport's 16 MiB queue holds, to a test tool
(tools/telemetry/tlmtool.py) that reads the preamble and then nothing. The
player ends the connection while it still plays (the tool's end of it is
closed by the far end) in the first half of the run, plays every frame,
and its largest resident set stays within the queue's cap plus 32 MiB of
the same movie's without telemetry. The frame times of both runs (on the
wall clock) are printed, not judged.

  check_stalled_tool.py QVXRUN MOVIE TLMTOOL"""

import os
import subprocess
import sys
import tempfile
import time

import children
import telemetry_run

QVXRUN, MOVIE, TLMTOOL = sys.argv[1:4]
FRAMES = 36000
QUEUE_CAP = 16 << 20
SLACK = 32 << 20
# The TCP states of a connection its player has closed: its own end
# waiting to send its end (behind the bytes the tool never read) or for the
# tool's; the tool's end told of it.
FIN_WAIT1, FIN_WAIT2, CLOSE_WAIT = "04", "05", "08"


def closed_by_player(port):
    """A connection to the tool's port that the player's end has closed."""
    with open("/proc/net/tcp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            local, remote, state = int(fields[1].split(":")[1], 16), int(fields[2].split(":")[1], 16), fields[3]
            if (remote == port and state in (FIN_WAIT1, FIN_WAIT2)) or (local == port and state == CLOSE_WAIT):
                return True
    return False


def frames_written(out):
    out.flush()
    with open(out.name) as f:
        return sum(1 for line in f if line.startswith("frame="))


def play(frames, config=None, tool_port=None):
    """qvxrun's frame time (ms, on the wall clock), its largest resident set
    in bytes, and how many frames it had played when the tool's connection
    was closed (None: not while it played)."""
    command = [QVXRUN, MOVIE, "--frames", str(frames)] + (["--telemetry-cfg", config] if config else [])
    with tempfile.NamedTemporaryFile("w+") as out:
        started = time.monotonic()
        run = children.popen(command, stdout=out, stderr=subprocess.STDOUT)
        closed_at = None
        deadline = started + children.TOOL_BOUND
        try:
            while True:
                pid, status, usage = os.wait4(run.pid, os.WNOHANG)
                if pid:
                    run.returncode = os.waitstatus_to_exitcode(status)
                    break
                if tool_port and closed_at is None and closed_by_player(tool_port):
                    closed_at = frames_written(out)
                if time.monotonic() > deadline:
                    raise SystemExit("qvxrun did not end within %ds" % children.TOOL_BOUND)
                time.sleep(0.02)
        finally:
            children.stop(run)
        elapsed = time.monotonic() - started
        played = frames_written(out)
        out.seek(0)
        text = out.read()
    assert run.returncode == 0 and played == frames, (played, text[-2000:])
    return elapsed * 1000 / frames, usage.ru_maxrss * 1024, closed_at


def main():
    # The resident set levels off within a few thousand frames.
    alone, alone_rss, _ = play(2000)
    with tempfile.TemporaryDirectory() as folder:
        tool = telemetry_run.ListeningTool(TLMTOOL, folder, extra=["--stop-reading-after", "2048"])
        try:
            config = os.path.join(folder, "telemetry.cfg")
            with open(config, "w") as f:
                f.write(tool.address_line() + "DisplayObjectCapture=1\n")
            stalled, stalled_rss, closed_at = play(FRAMES, config, tool.port)
        finally:
            tool.stop()
        names = [r.get("name") for r in tool.records()]
    assert names[:3] == [".tlm.version", ".tlm.meta", ".tlm.date"], names[:3]
    # At 2 KB a frame the cap is passed in the first third of the run.
    assert closed_at is not None and closed_at < FRAMES // 2, ("the connection to a tool that reads nothing "
                                                               "was closed only at frame", closed_at)
    assert stalled_rss <= alone_rss + QUEUE_CAP + SLACK, (stalled_rss >> 20, alone_rss >> 20)
    print("without telemetry: %.2f ms a frame, %d MiB resident" % (alone, alone_rss >> 20))
    print("to a tool that stopped reading: %.2f ms a frame, %d MiB resident, closed at frame %d of %d"
          % (stalled, stalled_rss >> 20, closed_at, FRAMES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
