"""qrishell's telemetry, headless and paced on the real clock, reporting to
the test tool (tools/telemetry/tlmtool.py) on loopback:
- a bundle's telemetry.cfg names the tool: the tool hears the preamble;
- with no file in the bundle, the companion settings a profiling tool left
  on the desktop's clipboard (xclip, on a virtual X server) name it, and
  their other keys apply;
- a bundle's file beats the clipboard's settings entirely;
- a headless run on the manual clock reports nothing, whatever configures it.

  check_shell_telemetry.py QRISHELL BUNDLE TLMTOOL
Exit 77 (skipped) without Xvfb, xclip or xwd."""

import os
import select
import shutil
import subprocess
import sys
import time
import tempfile

import children
import telemetry_run

QRISHELL, BUNDLE, TLMTOOL = sys.argv[1:4]
SETTINGS_TYPE = "com.mirel.pelorus.companion.PelorusSettings"


def accepts_clients(display):
    """Whether a client can open 'display' (xwd reads the root window)."""
    probe = children.run(["xwd", "-display", display, "-root", "-silent"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return probe.returncode == 0


def start_xvfb():
    """A virtual X server on a free display that takes clients: (process,
    display). Servers started at once by parallel tests may be told the same
    free display, and the one that loses it cannot be reached; such a start
    is tried again, at most three times."""
    for _ in range(3):
        read, write = os.pipe()
        server = children.popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "320x240x24", "-nolisten", "tcp"],
                                pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        ready, _, _ = select.select([read], [], [], 20)
        number = os.read(read, 64).decode().strip() if ready else ""
        os.close(read)
        if number and accepts_clients(":" + number):
            return server, ":" + number
        children.stop(server)
    raise SystemExit("Xvfb did not start")


def bundle_with(folder, name, config):
    """A copy of the bundle, with the file 'config' as telemetry.cfg (none: no file)."""
    copy = os.path.join(folder, name)
    shutil.copytree(BUNDLE, copy)
    if config is not None:
        with open(os.path.join(copy, "telemetry.cfg"), "w") as f:
            f.write(config)
    return copy


def play(bundle, env, paced=True):
    command = [QRISHELL, bundle, "--headless", "--frames", "12"] + (["--paced"] if paced else [])
    run = children.run(command, capture_output=True, text=True, env=env)
    assert run.returncode == 0, run.stdout + run.stderr


def place_settings(folder, env, lines):
    item = os.path.join(folder, "settings.txt")
    with open(item, "w") as f:
        f.write(lines)
    xclip = ["xclip", "-selection", "clipboard", "-t", SETTINGS_TYPE]
    children.run(xclip + ["-i", item], env=env, check=True)
    # xclip's child takes the clipboard after the parent exits: wait until
    # it is the one answering, so that the shell cannot read a former owner.
    for _ in range(100):
        read = children.run(["timeout", "1"] + xclip + ["-o"], env=env, capture_output=True)
        if read.returncode == 0 and read.stdout == lines.encode():
            return
        time.sleep(0.1)
    raise SystemExit("xclip never served the settings")


def heard(records):
    names = [r.get("name") for r in records]
    return names[:3] == [".tlm.version", ".tlm.meta", ".tlm.date"]


def started(records):
    return [r["value"] for r in records if r.get("name") == ".tlm.category.start"]


def main():
    if not shutil.which("Xvfb") or not shutil.which("xclip") or not shutil.which("xwd"):
        return 77
    plain = dict(os.environ)
    plain.pop("DISPLAY", None)
    with tempfile.TemporaryDirectory() as folder:
        # The bundle's own file.
        tool = telemetry_run.ListeningTool(TLMTOOL, folder, name="file")
        try:
            play(bundle_with(folder, "file.bundle", "# the test's tool\n" + tool.address_line()), plain)
            tool.finish()
        finally:
            tool.stop()
        assert heard(tool.records()), tool.records()[:3]

        server, display = start_xvfb()
        desktop = dict(plain, DISPLAY=display)
        try:
            bare = bundle_with(folder, "bare.bundle", None)
            # The clipboard's settings, with the sampler's and the CPU's keys.
            companion = telemetry_run.ListeningTool(TLMTOOL, folder, name="companion")
            try:
                place_settings(folder, desktop, companion.address_line() + "CPUCapture=true\r\nSamplerEnabled=standby\n")
                play(bare, desktop)
                companion.finish()
            finally:
                companion.stop()
            records = companion.records()
            assert heard(records), records[:3]
            assert "cpu" in started(records), started(records)

            # A file in the bundle wins: the clipboard's tool hears nothing,
            # and the file's configuration starts from the defaults (no CPU).
            companion = telemetry_run.ListeningTool(TLMTOOL, folder, name="passed-over")
            filed = telemetry_run.ListeningTool(TLMTOOL, folder, name="filed")
            try:
                place_settings(folder, desktop, companion.address_line() + "CPUCapture=true\n")
                play(bundle_with(folder, "filed.bundle", filed.address_line()), desktop)
                filed.finish()
            finally:
                filed.stop()
                companion.stop()
            assert heard(filed.records()) and "cpu" not in started(filed.records()), filed.records()[:8]
            assert companion.records() == [], companion.records()[:3]

            # The manual clock: neither the clipboard's settings nor a file count.
            companion = telemetry_run.ListeningTool(TLMTOOL, folder, name="manual")
            try:
                place_settings(folder, desktop, companion.address_line())
                play(bare, desktop, paced=False)
                play(bundle_with(folder, "manual.bundle", companion.address_line()), desktop, paced=False)
            finally:
                companion.stop()
            assert companion.records() == [], companion.records()[:3]
        finally:
            children.stop(server)
    print("shell telemetry: the bundle's file, the clipboard's settings, the file first, nothing on the manual clock")
    return 0


if __name__ == "__main__":
    sys.exit(main())
