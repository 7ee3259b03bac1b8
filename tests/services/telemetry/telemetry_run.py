"""A movie played by qvxrun with a telemetry configuration naming the test
tool (tools/telemetry/tlmtool.py, listening on a free loopback port): the
records the tool heard, as JSON values, once both have ended (and, when
asked, the bytes it received)."""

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


def run_records(qvxrun, movie, tlmtool, settings, frames, requests=(), raw=False):
    """Plays 'frames' frames of 'movie' with the configuration lines
    'settings' after the tool's address; the tool sends 'requests'. With
    'raw', the records and the bytes received."""
    with tempfile.TemporaryDirectory() as folder:
        port_file = os.path.join(folder, "port")
        records_file = os.path.join(folder, "records.jsonl")
        raw_file = os.path.join(folder, "received.bin")
        command = ["/usr/bin/python3", tlmtool, "--port-file", port_file, "--out", records_file, "--seconds", "60"]
        if raw:
            command += ["--raw", raw_file]
        for request in requests:
            command += ["--request", request]
        tool = children.popen(command)
        try:
            wait_for(port_file, 20)
            with open(port_file) as f:
                port = f.read().strip()
            config = os.path.join(folder, "telemetry.cfg")
            with open(config, "w") as f:
                f.write("# the tool of this test\nTelemetryAddress=127.0.0.1:%s\n" % port)
                f.writelines(line + "\n" for line in settings)
            run = children.run([qvxrun, movie, "--frames", str(frames), "--summary", "--telemetry-cfg", config],
                               capture_output=True, text=True)
            assert run.returncode == 0, run.stderr
            tool.wait(children.TOOL_BOUND)
        finally:
            children.stop(tool)
        with open(records_file) as f:
            records = [json.loads(line) for line in f]
        if not raw:
            return records
        with open(raw_file, "rb") as f:
            return records, f.read()
