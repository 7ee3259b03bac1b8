#!/usr/bin/env python3
"""qvxrun plays a movie that asks for the debugger (an EnableDebugger2 tag,
a document class that traces "x") with the test debugger
(tools/debugger/dbgclient.py) on a free loopback port:

- --debugger 127.0.0.1:PORT: the player connects; the greeting arrives
  (the root's id, the version, the movie's URL, the password, the
  breakpoints request); an
  option set then get round-trips, and so do the options over the player
  and its core; the trace arrives as message 5 "x"; the
  player says it goes (message 2) before it closes;
- --debug-listen PORT: the debugger connects while the player waits, and
  gets the same greeting and trace;
- --debug-listen PORT and no debugger: after the minute of the run's
  clock the not-connected alert is shown once and the movie plays on.

  check_debugger_run.py QVXRUN MOVIE DBGCLIENT"""

import json
import os
import socket
import subprocess
import sys
import tempfile
import time

import children

QVXRUN, MOVIE, DBGCLIENT = sys.argv[1:4]
PYTHON = "/usr/bin/python3"
FRAMES = 4


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def messages(output):
    return [json.loads(line) for line in output.splitlines() if line.startswith("{")]


def fail(text, *outputs):
    for o in outputs:
        sys.stderr.write(o if isinstance(o, str) else o.decode(errors="replace"))
    sys.exit(text)


def check_greeting(got, where, out):
    types = [m["type"] for m in got]
    # The root's first message is prefaced with its id, once.
    if [m["type"] for m in got[:2]] != [62, 26] or got[0]["fields"] != [1] or got[1]["fields"] != [13, 4]:
        fail("%s: the first messages are not {62: 1}, the version {13, 4}: %r" % (where, got[:2]), out)
    if types.count(62) != 1:
        fail("%s: more than one 62: %r" % (where, types), out)
    for want in ({"type": 12, "fields": ["movie", "app:/main.qvx"]}, {"type": 12, "fields": ["password", "pw"]},
                 {"type": 15, "fields": []}, {"type": 5, "fields": ["x"]}):
        if not any(m["type"] == want["type"] and m["fields"] == want["fields"] for m in got):
            fail("%s: no %r among %r" % (where, want, types), out)


def connect_mode():
    with tempfile.TemporaryDirectory() as folder:
        port_file = os.path.join(folder, "port")
        client = children.popen([PYTHON, DBGCLIENT, "--listen", "0", "--port-file", port_file,
                                 "--send", "28 s:break_on_fault s:ON", "--send", "27 s:break_on_fault",
                                 "--send", "27 s:astrace", "--send", "27 s:script_timeout",
                                 "--send", "27 s:trace", "--send", "27 s:can_terminate", "--seconds", "60"],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            deadline = time.monotonic() + 20
            while not os.path.exists(port_file):
                if time.monotonic() > deadline or client.poll() is not None:
                    fail("the test debugger did not listen")
                time.sleep(0.02)
            with open(port_file) as f:
                port = int(f.read())
            run = children.run([QVXRUN, MOVIE, "--frames", str(FRAMES), "--debugger", "127.0.0.1:%d" % port],
                               capture_output=True)
            out, err = client.communicate(timeout=children.TOOL_BOUND)
        finally:
            children.stop(client)
    if run.returncode != 0:
        fail("qvxrun failed", run.stdout, run.stderr)
    if client.returncode != 0:
        fail("the test debugger failed", out, err, run.stdout, run.stderr)
    got = messages(out.decode())
    check_greeting(got, "connect", out)
    answers = [m["fields"] for m in got if m["type"] == 32]
    # The player's script time-out, its core's VM agent (trace level 0), and
    # no way to end qvxrun's content.
    if answers != [["break_on_fault", "true"], ["break_on_fault", "true"], ["astrace", "undefined"],
                   ["script_timeout", "15000"], ["trace", "0"], ["can_terminate", "false"]]:
        fail("connect: option answers %r" % answers, out)
    if got[-1]["type"] != 2:
        fail("connect: the last message is not 2: %r" % got[-1], out)
    if b"vm: x" not in run.stdout:
        fail("connect: the trace did not reach the run's output too", run.stdout)


def listen_mode():
    port = free_port()
    player = children.popen([QVXRUN, MOVIE, "--frames", str(FRAMES), "--debug-listen", str(port)],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        client = children.run([PYTHON, DBGCLIENT, "--connect", "127.0.0.1:%d" % port, "--seconds", "60"],
                              capture_output=True)
        out, err = player.communicate(timeout=children.TOOL_BOUND)
    finally:
        children.stop(player)
    if player.returncode != 0 or client.returncode != 0:
        fail("listen: qvxrun %d, the test debugger %d" % (player.returncode, client.returncode),
             out, err, client.stdout, client.stderr)
    check_greeting(messages(client.stdout.decode()), "listen", client.stdout)
    if b"debugger: Mirel QRI: Waiting for Connection" not in out:
        fail("listen: no count-down line", out)


def listen_without_debugger():
    port = free_port()
    run = children.run([QVXRUN, MOVIE, "--frames", str(FRAMES), "--debug-listen", str(port)], capture_output=True)
    if run.returncode != 0:
        fail("listen alone: qvxrun failed", run.stdout, run.stderr)
    lines = run.stdout.decode().splitlines()
    countdown = [l for l in lines if l.startswith("debugger: Mirel QRI: Waiting for Connection")]
    if len(countdown) != 60 or "upto 60 seconds" not in countdown[0] or "upto 1 seconds" not in countdown[-1]:
        fail("listen alone: %d count-down lines" % len(countdown), run.stdout)
    alerts = run.stderr.decode().count("Mirel QRI: Unable to connect to the debugger.")
    if alerts != 1:
        fail("listen alone: the not-connected alert %d times" % alerts, run.stderr)
    frames = [l for l in lines if l.startswith("frame=")]
    if len(frames) != FRAMES or b"vm: x" not in run.stdout:
        fail("listen alone: the movie did not play on", run.stdout)


connect_mode()
listen_mode()
listen_without_debugger()
print("ok")
