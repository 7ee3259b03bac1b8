"""The test tool (tools/telemetry/tlmtool.py) listening on a free loopback
port for a player, and a movie played by qvxrun with a telemetry
configuration naming it: the records the tool heard, as JSON values, once
both have ended (and, when asked, the bytes it received)."""

import json
import os
import tempfile
import time

import children


def wait_for(path, bound):
    deadline = time.monotonic() + bound
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            raise SystemExit("no " + path + " within %ds" % bound)
        time.sleep(0.02)


class ListeningTool:
    """The tool, its files in 'folder' under 'name', listening once made
    ('port'); it sends 'requests' to the player that connects, and takes
    the options 'extra'. 'finish'
    waits (bounded) for the player to close the connection, 'stop' ends the
    tool at once; either before 'records' and 'received'."""

    def __init__(self, tlmtool, folder, requests=(), raw=False, name="tool", extra=()):
        port_file = os.path.join(folder, name + ".port")
        self.records_file = os.path.join(folder, name + ".jsonl")
        self.raw_file = os.path.join(folder, name + ".bin") if raw else None
        command = ["/usr/bin/python3", tlmtool, "--port-file", port_file, "--out", self.records_file, "--seconds", "60"]
        if raw:
            command += ["--raw", self.raw_file]
        for request in requests:
            command += ["--request", request]
        command += list(extra)
        self.process = children.popen(command)
        try:
            wait_for(port_file, 20)
        except BaseException:
            children.stop(self.process)
            raise
        with open(port_file) as f:
            self.port = int(f.read().strip())

    def address_line(self):
        return "TelemetryAddress=127.0.0.1:%d\n" % self.port

    def finish(self):
        try:
            self.process.wait(children.TOOL_BOUND)
        finally:
            children.stop(self.process)

    def stop(self):
        children.stop(self.process)

    def records(self):
        if not os.path.exists(self.records_file):
            return []
        with open(self.records_file) as f:
            return [json.loads(line) for line in f]

    def received(self):
        with open(self.raw_file, "rb") as f:
            return f.read()


def run_records(qvxrun, movie, tlmtool, settings, frames, requests=(), raw=False):
    """Plays 'frames' frames of 'movie' with the configuration lines
    'settings' after the tool's address; the tool sends 'requests'. With
    'raw', the records and the bytes received."""
    with tempfile.TemporaryDirectory() as folder:
        tool = ListeningTool(tlmtool, folder, requests, raw)
        try:
            config = os.path.join(folder, "telemetry.cfg")
            with open(config, "w") as f:
                f.write("# the tool of this test\n" + tool.address_line())
                f.writelines(line + "\n" for line in settings)
            run = children.run([qvxrun, movie, "--frames", str(frames), "--summary", "--telemetry-cfg", config],
                               capture_output=True, text=True)
            assert run.returncode == 0, run.stderr
            tool.finish()
        finally:
            tool.stop()
        records = tool.records()
        return (records, tool.received()) if raw else records
