"""A stream's tag queue driven through streamprobe's queue scripts: the
intake rules, buffering and underruns, the back buffer with in-buffer seeks,
steps and the server's cuts, and the order of the posted notices.

Each case is a script and the lines its output must hold, in that order
(other lines may come between); "!" before a line means it must not appear
anywhere."""

import sys

import children

STREAMPROBE = sys.argv[1]


def av(first, last, step=500, key_every=2000, codec=4, audio=True, sound=2):
    """Audio (of sound format 'sound') and video tags every 'step' ms,
    keyframes every 'key_every'."""
    lines = []
    for t in range(first, last + 1, step):
        if audio:
            lines.append("%d audio %d 100" % (t, sound))
        lines.append("%d video %s %d 1200" % (t, "key" if t % key_every == 0 else "inter", codec))
    return lines


BUFFERED = ["set buffer-time 1000", "reset"]
SEEKABLE = ["set buffer-time 1000", "set in-buffer-seek on", "set back-buffer 3000", "reset"]

QUEUE = [
    ("fills once, on the tag that makes 1000 ms",
     BUFFERED + ["0 audio 2 100", "tick 100", "500 audio 2 100", "tick 100", "1000 audio 2 100", "tick 100",
                 "1500 audio 2 100", "tick 100"],
     ["!status 100 NetStream.Buffer.Full", "!status 200 NetStream.Buffer.Full", "status 300 NetStream.Buffer.Full",
      "!status 400 NetStream.Buffer.Full", "length 1500"]),
    ("one tag has length 1",
     BUFFERED + ["0 video key 4 10"],
     ["length 1 relative 1 back 0 buffering 1"]),
    ("an empty queue has length 0",
     BUFFERED,
     ["length 0 relative 0 back 0"]),
    ("sound formats 9 and 15 are dropped, AAC and the others kept",
     BUFFERED + ["0 audio 9 10", "100 audio 15 10", "200 audio 10 10", "300 audio 2 10", "400 audio 11 10",
                 "500 audio empty"],
     ["forward audio: 200 300 400 500z"]),
    ("audio whose output failed is dropped",
     BUFFERED + ["set audio-failed on", "0 audio 2 10", "0 video key 4 10"],
     ["forward audio: -", "forward video: 0k"]),
    ("after a reset inter frames wait for a keyframe; commands and empty frames come in",
     BUFFERED + ["0 video inter 4 10", "100 video command 1", "150 video empty", "200 video inter 4 10",
                 "300 video key 4 10", "400 video inter 4 10"],
     ["forward video: 100c1 150z 300k 400"]),
    ("a buffer time of 0 keeps nothing unless forced",
     ["set buffer-time 0", "0 audio 2 10", "100 video key 4 10", "200 video key 4 10 force"],
     ["forward audio: -", "forward video: 200k"]),
    ("two underruns give 5000 ms, then 10000 ms",
     BUFFERED + ["0 audio 2 10", "1000 audio 2 10", "underrun"] + ["%d audio 2 10" % t for t in range(1500, 6001, 500)]
     + ["underrun"],
     ["underrun buffer-time 5000", "underrun buffer-time 10000"]),
    ("an underrun while buffering raises nothing",
     BUFFERED + ["0 audio 2 10", "underrun"],
     ["underrun buffer-time 1000"]),
    ("a buffer time set to 0 is never raised",
     ["set buffer-time 0", "0 audio 2 10 force", "underrun", "underrun"],
     ["underrun buffer-time 0", "underrun buffer-time 0"]),
    ("a timestamp-1 command frame does not count towards the video length",
     BUFFERED + ["1 video command 0", "1000 video key 4 10", "1500 video inter 4 10"],
     ["forward video: 1c0 1000k 1500", "length 1499"]),
    ("the end of input fills at once",
     BUFFERED + ["0 audio 2 10", "eof", "100 audio 2 10", "tick 100"],
     ["status 100 NetStream.Buffer.Full", "status 100 NetStream.Buffer.Flush"]),
    ("a live stream whose audio ended is full from 40 ms",
     BUFFERED + ["0 audio 2 10", "40 audio empty", "tick 100"],
     ["status 100 NetStream.Buffer.Full"]),
    ("a recorded stream whose audio ended waits for its buffer",
     BUFFERED + ["set recorded on", "0 audio 2 10", "40 audio empty", "tick 100"],
     ["!status 100 NetStream.Buffer.Full", "buffering 1"]),
    ("kinds 15 and 50 handed to the data path are deleted",
     BUFFERED + ["0 kind 15 20 append", "0 kind 50 20 append", "0 data onCuePoint append"],
     ["append deleted", "append deleted", "append kept", "forward data: 0", "live-bytes 13"]),
]

BACK = [
    ("played to 10000, the back buffer starts at the last keyframe more than 3000 ms old",
     SEEKABLE + av(0, 12000) + ["play 10000"],
     ["back audio: 6000 6500", "back video: 6000k 6500 7000 7500 8000k 8500 9000 9500 10000k",
      "back 4000"]),
    ("a seek to 4500 resumes video at 4000, audio at 4500, the stream at 4.5 s",
     SEEKABLE + av(0, 8000) + ["play 6000", "seek 4500"],
     ["seek 4500 in-buffer", "forward audio: 4500z 4500 5000 5500 6000 6500", "forward video: 4000k 4500 5000",
      "back audio: 2000 2500 3000 3500 4000\n", "back video: 2000k 2500 3000 3500\n", "stream-time 4.5"]),
    ("a seek past what is buffered goes to the server",
     SEEKABLE + av(0, 8000) + ["play 6000", "seek 9000", "seek 1000"],
     ["seek 9000 refused", "seek 1000 refused", "forward video: 6500 7000"]),
    ("a trimmed AVC header comes back as a copy timed at the resume keyframe",
     SEEKABLE + ["0 video key 7 20 header"] + av(0, 8000, codec=7) + ["play 6000", "seek 4500"],
     ["seek 4500 in-buffer", "forward video: 4000h 4000k 4500"]),
    ("an AVC header still in the back buffer is moved, not copied",
     SEEKABLE + ["set back-buffer 10000", "0 video key 7 20 header"] + av(0, 8000, codec=7) + ["play 6000", "seek 4500"],
     ["forward video: 4000h 4000k 4500", "back video: 0h 0k"]),
    ("a trimmed AAC header stays before the oldest AAC tag, and a seek brings it back retimed",
     SEEKABLE + ["0 audio 10 20 header"] + av(0, 8000, sound=10) + ["play 6000", "show", "seek 4500"],
     ["back audio: 2000h 2000 2500", "seek 4500 in-buffer", "forward audio: 4500z 4500h 4500 5000"]),
    ("a trimmed AAC header is dropped when the oldest audio kept is not AAC",
     SEEKABLE + ["0 audio 10 20 header"] + av(0, 8000) + ["play 6000"],
     ["back audio: 2000 2500"]),
    ("metadata before the target comes back retimed",
     SEEKABLE + ["0 data onMetaData 40"] + av(0, 8000) + ["play 6000", "seek 4500"],
     ["forward data: 4500m"]),
    ("metadata trimmed from the back buffer comes back too",
     SEEKABLE + ["0 data ONMETADATA 40", "500 data onCuePoint"] + av(0, 8000, audio=False) + ["play 6000", "seek 4500"],
     ["forward data: 4500m\n"]),
    ("video that stopped longer than a window ago goes; audio and data then keep the window themselves",
     SEEKABLE + ["%d audio 2 100" % t for t in range(0, 8001, 500)]
     + ["0 video key 4 10", "500 video inter 4 10", "0 data onCuePoint", "1000 data onMetaData", "2000 data onCuePoint",
        "6000 data onCuePoint", "play 8000", "show", "seek 6500"],
     ["back audio: 4000 4500", "back video: -", "back data: 2000 6000\n", "seek 6500 in-buffer",
      "forward data: 6500m\n"]),
    ("a step of -3 over 2 back-buffered frames is refused, -1 is taken",
     SEEKABLE + ["0 video key 4 10", "40 video inter 4 10", "80 video inter 4 10", "play 40", "step -3", "step -1"],
     ["step -3 refused", "step -1 to 0", "forward video: 0k 40 80"]),
    ("a step forward lands on the next frame shown",
     SEEKABLE + ["%d video %s 4 10" % (t, "key" if t == 0 else "inter") for t in range(0, 801, 40)]
     + ["play 400", "shown 400", "step 2"],
     ["step 2 to 480"]),
    ("AVC frames step in composition order",
     SEEKABLE + ["0 video key 7 10 cts=0", "40 video inter 7 10 cts=80", "80 video inter 7 10 cts=0",
                 "120 video inter 7 10 cts=0", "160 video inter 7 10 cts=80", "200 video inter 7 10 cts=0",
                 "play 80", "shown 80", "step 1", "tick 100"],
     ["step 1 to 120", "status 100 NetStream.Step.Notify", "status 100 NetStream.Play.Start"]),
    ("truncateAt with end of sequence cuts the queues and appends 17 02 00 00 00 00",
     SEEKABLE + av(0, 3000, codec=7) + ["truncate 2000 eos", "1500 audio 2 100", "1800 audio 10 20 header"],
     ["forward audio: 0 500 1000 1500 1800h\n", "forward video: 0k 500 1000 1500 2000e170200000000\n"]),
    ("truncateAt without end of sequence only cuts",
     SEEKABLE + av(0, 3000, codec=7) + ["truncate 2000"],
     ["forward video: 0k 500 1000 1500\n"]),
]

NOTICES = [
    ("Empty is never posted before a first Full",
     BUFFERED + ["0 audio 2 10", "1000 audio 2 10", "underrun", "tick 100"],
     ["!NetStream.Buffer.Empty", "status 100 NetStream.Buffer.Full"]),
    ("emptied and refilled within one run: Empty then Full",
     BUFFERED + ["0 audio 2 10", "1000 audio 2 10", "tick 100", "underrun", "tick 50"]
     + ["%d audio 2 10" % t for t in range(1500, 6001, 500)] + ["tick 50"],
     ["status 100 NetStream.Buffer.Full", "status 200 NetStream.Buffer.Empty", "status 200 NetStream.Buffer.Full"]),
    ("filled and emptied within one run: Full then Empty",
     BUFFERED + ["0 audio 2 10", "1000 audio 2 10", "tick 100", "underrun", "tick 100"]
     + ["%d audio 2 10" % t for t in range(1500, 6001, 500)] + ["tick 50", "underrun", "tick 50"],
     ["status 100 NetStream.Buffer.Full", "status 200 NetStream.Buffer.Empty", "status 300 NetStream.Buffer.Full",
      "status 300 NetStream.Buffer.Empty"]),
    ("an in-buffer seek to 12000 posts Seek.Notify and then Play.Start",
     SEEKABLE + av(0, 16000) + ["play 14000", "seek 12000", "tick 100"],
     ["seek 12000 in-buffer", "status 100 NetStream.Seek.Notify Seeking 12000;client-inBufferSeek",
      "status 100 NetStream.Play.Start"]),
    ("after the server's Play.Stop a resume posts Play.Start, Play.Stop, Buffer.Flush",
     BUFFERED + ["server-stop", "pause", "resume", "tick 100"],
     ["status 100 NetStream.Pause.Notify", "status 100 NetStream.Unpause.Notify", "status 100 NetStream.Play.Start",
      "status 100 NetStream.Play.Stop", "status 100 NetStream.Buffer.Flush"]),
    ("a reset keeping the queues posts Full again at once",
     BUFFERED + ["0 audio 2 10", "1000 audio 2 10", "tick 100", "reset keep", "tick 100"],
     ["status 100 NetStream.Buffer.Full", "status 200 NetStream.Buffer.Full"]),
    ("postings come at most once per 100 ms",
     BUFFERED + ["tick 100", "pause", "tick 60", "tick 39", "tick 1"],
     ["!status 160", "!status 199", "status 200 NetStream.Pause.Notify"]),
    ("buffer time 0 posts nothing",
     ["set buffer-time 0", "0 audio 2 10 force", "1000 audio 2 10 force", "pause", "resume", "eof", "tick 100",
      "tick 100", "tick 1000"],
     ["!status"]),
]


def check(name, script, expected):
    result = children.run([STREAMPROBE, "queue", "/dev/stdin"], input="\n".join(script).encode() + b"\n",
                          capture_output=True)
    out = result.stdout.decode()
    problems = []
    if result.returncode != 0:
        problems.append("exit %d: %s" % (result.returncode, result.stderr.decode().strip()))
    at = 0
    for line in expected:
        if line.startswith("!"):
            if line[1:] in out:
                problems.append("unexpected %r" % line[1:])
            continue
        found = out.find(line, at)
        if found < 0:
            problems.append("missing %r after offset %d" % (line, at))
        else:
            at = found + len(line)
    if problems:
        print("FAIL %s\n  %s\n--- output ---\n%s" % (name, "\n  ".join(problems), out))
    return not problems


def main():
    failures = 0
    for table in (QUEUE, BACK, NOTICES):
        for name, script, expected in table:
            failures += not check(name, script, expected)
    bad = children.run([STREAMPROBE, "queue", "/dev/stdin"], input=b"set buffer-time 1000\n0 video sideways 4 10\n",
                       capture_output=True)
    if bad.returncode != 1 or b"line 2:" not in bad.stderr:
        print("FAIL a bad line is reported with its number: %r" % bad.stderr)
        failures += 1
    sys.exit(1 if failures else 0)


main()
