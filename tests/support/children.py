"""The children of the Python test scripts (the programs they check, tools,
servers), kept as the C++ tests keep theirs (tests/support/ChildProcess.h):
each runs in a process group of its own that dies with the script, every
wait on one has a bound, and a child still running at its bound is stopped
(SIGTERM to its group, at most STOP_BOUND seconds, then SIGKILL) and the
script fails with a message naming what it waited for.

ctest puts this folder on PYTHONPATH: "import children"."""

import ctypes
import os
import signal
import subprocess
import sys

# ctest's limits are scaled for the sanitizer builds (QX_TEST_TIMEOUT_SCALE);
# the bounds here with them, so that they end a hang before ctest does.
SCALE = int(os.environ.get("QX_TEST_TIMEOUT_SCALE", "1") or 1)
TOOL_BOUND = 90 * SCALE    # seconds a tool may take (run): less than ctest's limit of any label
LONG_RUN = 240 * SCALE     # seconds a lab run may take: less than the lab label's limit
STOP_BOUND = 5             # seconds a stopped child may take to end

_PR_SET_PDEATHSIG = 1
_LIBC = ctypes.CDLL(None)


def _child_setup():
    """In the child before exec: SIGKILL when the script ends."""
    _LIBC.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


# What a child started otherwise (asyncio.create_subprocess_exec) is given
# to get the same group and death with the script.
GROUP = {"start_new_session": True, "preexec_fn": _child_setup}


def _name(args):
    return " ".join(args) if isinstance(args, (list, tuple)) else str(args)


def stop(process, bound=STOP_BOUND):
    """Ends PROCESS and its group: its stop signal, at most BOUND seconds, then SIGKILL; always reaped."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            process.wait(bound)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    process.wait()


def popen(args, **kwargs):
    """subprocess.Popen in a group of its own that dies with the script; end it with stop()."""
    for key, value in GROUP.items():
        kwargs.setdefault(key, value)
    return subprocess.Popen(args, **kwargs)


def run(args, *, timeout=TOOL_BOUND, input=None, capture_output=False, check=False, **kwargs):
    """subprocess.run with a bound (TIMEOUT seconds): a child still running
    then is stopped and the script exits with a message naming it."""
    if capture_output:
        kwargs["stdout"] = kwargs["stderr"] = subprocess.PIPE
    if input is not None:
        kwargs["stdin"] = subprocess.PIPE
    process = popen(args, **kwargs)
    try:
        out, err = process.communicate(input, timeout=timeout)
    except subprocess.TimeoutExpired:
        stop(process)
        sys.exit("gave up after %g s waiting for %s to end" % (timeout, _name(args)))
    except BaseException:
        stop(process)
        raise
    result = subprocess.CompletedProcess(args, process.returncode, out, err)
    if check:
        result.check_returncode()
    return result
