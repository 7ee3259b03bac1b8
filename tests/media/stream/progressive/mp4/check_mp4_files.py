"""streamprobe mp4 over MP4 files ffmpeg makes here: H.264 with AAC, timed
text from an SRT file, a title and chapters, the movie box last and first;
H.264 with MP3 audio; a track rotated by its matrix. For each file the
sample index, the configuration and end-of-sequence records aside, lists
per track exactly the packets ffprobe lists (times, sizes, offsets, video
keyframes, composition offsets), the chapter track holds one sample per
chapter, the messages follow the index, and the onMetaData message, read by
the AMF0 reader of the peers, gives the duration, the picture size, the
title and a seek point at each keyframe ffprobe lists. An XMP packet in its
"uuid" box directly after the movie box (written here from the published
format behind the moov-last file's movie box, and by exiftool, which moves
the movie box ahead of the media and puts the packet right after it) is
found and sent as onXMPData after onMetaData. A file cut inside its movie box is
refused as malformed, and one only partly arrived as not whole yet.
Played through a progressive source (streamprobe play, by file: and app:/
URLs), each file moves on exactly the messages streamprobe mp4 makes (type,
time, size and payload hash) between Play.Start and Play.Stop, and a seek
part way through plays from the messages the seek makes.

usage: check_mp4_files.py STREAMPROBE"""

import json
import os
import shutil
import struct
import sys
import tempfile
from fractions import Fraction

import children

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "net", "realtime", "peers"))
import amf  # noqa: E402

CONFIG_KINDS = (6, 7, 9)
AVC, AAC, MP3, TEXT = 5, 10, 8, 11
SRT = "1\n00:00:00,500 --> 00:00:01,200\nHello\n\n2\n00:00:01,400 --> 00:00:02,000\nWorld\n"
METADATA = (";FFMETADATA1\ntitle=Lab clip\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=First\n"
            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Second\n")

XMP_ID = bytes.fromhex("be7acfcb97a942e89c71999491e3afac")
PACKET = ('<?xpacket begin="\ufeff"?><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description '
          'xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Lab clip</dc:title></rdf:Description></rdf:RDF>'
          '<?xpacket end="w"?>')

failures = []
compared = [0]


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def ffmpeg(*args):
    done = children.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error"] + list(args) + ["-y"],
                        capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("ffmpeg failed: %s" % done.stderr)


def make_files(work):
    srt = os.path.join(work, "subs.srt")
    meta = os.path.join(work, "meta.txt")
    with open(srt, "w") as f:
        f.write(SRT)
    with open(meta, "w") as f:
        f.write(METADATA)
    video = ["-f", "lavfi", "-i", "testsrc=size=320x240:rate=25"]
    tone = ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100"]
    files = {}
    common = video + tone + ["-i", srt, "-i", meta, "-map", "0:v", "-map", "1:a", "-map", "2:s", "-map_metadata", "3",
                             "-map_chapters", "3", "-t", "2", "-c:v", "libx264", "-g", "12", "-bf", "2", "-c:a", "aac",
                             "-c:s", "mov_text"]
    files["moov-last"] = os.path.join(work, "moov-last.mp4")
    ffmpeg(*(common + [files["moov-last"]]))
    files["moov-first"] = os.path.join(work, "moov-first.mp4")
    ffmpeg(*(common + ["-movflags", "+faststart", files["moov-first"]]))
    files["mp3"] = os.path.join(work, "mp3.mov")
    ffmpeg(*(video + tone + ["-t", "1.5", "-c:v", "libx264", "-g", "10", "-c:a", "libmp3lame", "-f", "mov", files["mp3"]]))
    plain = os.path.join(work, "plain.mp4")
    ffmpeg(*(["-f", "lavfi", "-i", "testsrc=size=640x480:rate=25", "-t", "0.6", "-c:v", "libx264", plain]))
    files["rotated"] = os.path.join(work, "rotated.mp4")
    ffmpeg("-i", plain, "-c", "copy", "-metadata:s:v", "rotate=270", files["rotated"])
    return files


def ffprobe(path):
    done = children.run(["ffprobe", "-v", "error", "-ignore_editlist", "1", "-show_packets", "-show_streams", "-show_chapters",
                         "-show_format", "-of", "json", path], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("ffprobe failed on %s: %s" % (path, done.stderr))
    return json.loads(done.stdout)


def streamprobe(binary, path, *extra):
    done = children.run([binary, "mp4", path] + list(extra), capture_output=True, text=True)
    if not check(done.returncode == 0, "%s: streamprobe exit %d: %s" % (path, done.returncode, done.stderr)):
        return None
    return json.loads(done.stdout)


def play(binary, url, *extra):
    """streamprobe play: the exit status, the message lines (type, time,
    size, hash) and the status lines, the lines after a seek apart."""
    done = children.run([binary, "play", url] + list(extra), capture_output=True, text=True)
    before, after, statuses = [], [], []
    target = before
    for line in done.stdout.splitlines():
        if line.startswith("message "):
            target.append(tuple(line.split()[1:]))
        elif line.startswith("status "):
            statuses.append(line)
        elif line.startswith("seek "):
            target = after
    return done.returncode, before, after, statuses


def message_keys(messages):
    return [(str(m["type"]), str(m["time"]), str(m["size"]), m["hash"]) for m in messages]


def check_play(binary, name, path, probe, work):
    """The file played by file: and app:/ URLs moves on streamprobe mp4's
    messages, with Play.Start and Play.Stop only."""
    want = message_keys(probe["messages"])
    sandbox = os.path.join(work, "sandbox")
    os.makedirs(os.path.join(sandbox, "bundle"), exist_ok=True)
    shutil.copyfile(path, os.path.join(sandbox, "bundle", os.path.basename(path)))
    for url, extra in (("file://" + path, []), ("app:/" + os.path.basename(path), ["--sandbox", sandbox])):
        code, got, _, statuses = play(binary, url, *extra)
        check(code == 0, "%s: streamprobe play %s exit %d" % (name, url, code))
        if not check(got == want, "%s: %s plays %d messages, streamprobe mp4 makes %d" % (name, url, len(got), len(want))):
            wrong = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
            failures.append("%s: first difference at message %d: %s against %s" % (
                name, wrong, got[wrong] if wrong < len(got) else None, want[wrong] if wrong < len(want) else None))
        check(statuses == ["status NetStream.Play.Start status", "status NetStream.Play.Stop status"],
              "%s: %s statuses %s" % (name, url, statuses))


def ms(ticks, time_base):
    num, den = time_base.split("/")
    return round(Fraction(int(ticks)) * int(num) * 1000 / int(den))


def compare_index(name, probe, packets, streams):
    by_track = {}
    for entry in probe["index"]:
        if entry["kind"] not in CONFIG_KINDS:
            by_track.setdefault(entry["track"], []).append(entry)
    for stream in streams:
        index = stream["index"]
        theirs = [p for p in packets if p["stream_index"] == index]
        if not theirs:
            continue
        ours = by_track.get(index, [])
        if not check(len(ours) == len(theirs), "%s track %d: %d entries, ffprobe %d packets" % (name, index, len(ours),
                                                                                               len(theirs))):
            continue
        video = stream["codec_type"] == "video"
        for n, (e, p) in enumerate(zip(ours, theirs)):
            dts = ms(p["dts"], stream["time_base"])
            want = {"time": dts, "size": int(p["size"]), "offset": int(p["pos"])}
            got = {"time": e["time"], "size": e["size"], "offset": e["offset"]}
            if video:
                want["key"] = "K" in p["flags"]
                got["key"] = e["flags"] == 4
                want["composition"] = ms(p["pts"], stream["time_base"]) - dts
                got["composition"] = e["composition"]
            if not check(got == want, "%s track %d sample %d: %s, ffprobe %s" % (name, index, n, got, want)):
                break
            compared[0] += 1


def compare_messages(name, probe):
    """One message per index entry of a playable kind, onMetaData first."""
    messages = probe["messages"]
    check(messages and messages[0]["type"] == 18, "%s: the first message is not a data message" % name)
    media = [m for m in messages[1:]]
    entries = [e for e in probe["index"] if e["kind"] != 0]
    if not check(len(media) == len(entries), "%s: %d messages after onMetaData for %d entries" % (name, len(media),
                                                                                                 len(entries))):
        return
    heads = {AVC: ("17", "27"), AAC: ("af01",), MP3: ("2f",), 6: ("1700000000",), 9: ("af00",), 7: ("1702000000",)}
    for m, e in zip(media, entries):
        if not check(m["time"] == e["time"] % (1 << 32), "%s: message time %d, entry %d" % (name, m["time"], e["time"])):
            return
        if e["kind"] in heads:
            check(any(m["head"].startswith(h) for h in heads[e["kind"]]), "%s: kind %d message head %s" % (name, e["kind"],
                                                                                                        m["head"]))


def metadata(probe):
    payload = bytes.fromhex(probe["messages"][0]["payload"])
    reader = amf.Reader(payload)
    handler = reader.read0()
    values = reader.read0()
    return handler, values.members


def check_metadata(name, probe, data, size):
    handler, meta = metadata(probe)
    check(handler == "onMetaData", "%s: handler %r" % (name, handler))
    video = next(s for s in data["streams"] if s["codec_type"] == "video")
    longest = max(float(s["duration"]) for s in data["streams"] if "duration" in s and s["codec_type"] in ("video", "audio"))
    check(abs(meta["duration"] - longest) < 0.05, "%s: duration %s, ffprobe's longest stream %s" % (name, meta["duration"],
                                                                                                 longest))
    check((meta.get("width"), meta.get("height")) == (size or (video["width"], video["height"])),
          "%s: size %sx%s" % (name, meta.get("width"), meta.get("height")))
    check(meta.get("videocodecid") == "avc1", "%s: video codec %r" % (name, meta.get("videocodecid")))
    keys = [p for p in data["packets"] if p["stream_index"] == video["index"] and "K" in p["flags"]]
    points = meta.get("seekpoints", [])
    want = [(round(ms(p["dts"], video["time_base"]) / 1000, 3), int(p["pos"])) for p in keys]
    got = [(round(sp.members["time"], 3), int(sp.members["offset"])) for sp in points]
    check(got == want, "%s: seek points %s, ffprobe keyframes %s" % (name, got, want))
    return meta


def check_xmp(binary, moov_last, work):
    with open(moov_last, "rb") as f:
        data = f.read()
    payload = PACKET.encode("utf-8")
    path = os.path.join(work, "xmp.mp4")
    with open(path, "wb") as f:
        f.write(data + struct.pack(">I", 8 + 16 + len(payload)) + b"uuid" + XMP_ID + payload)
    probe = streamprobe(binary, path)
    if not probe:
        return
    check(probe["xmp"], "xmp: the packet after the movie box is not found")
    messages = probe["messages"]
    if check(len(messages) > 1 and messages[1]["type"] == 18, "xmp: no data message after onMetaData"):
        reader = amf.Reader(bytes.fromhex(messages[1]["payload"]))
        handler, values = reader.read0(), reader.read0()
        check(handler == "onXMPData" and values.members.get("data") == PACKET, "xmp: onXMPData %r" % handler)
    check_play(binary, "xmp", path, probe, work)
    # exiftool's own packet, behind the movie box it moved ahead of the media.
    tagged = os.path.join(work, "xmp-exiftool.mp4")
    shutil.copyfile(moov_last, tagged)
    done = children.run(["exiftool", "-q", "-overwrite_original", "-XMP-dc:Title=Shelf of reagents", tagged],
                        capture_output=True, text=True)
    if check(done.returncode == 0, "exiftool: %s" % done.stderr.strip()):
        probe = streamprobe(binary, tagged)
        if probe and check(probe["xmp"], "xmp: exiftool's packet after the movie box is not found"):
            messages = probe["messages"]
            if check(len(messages) > 1 and messages[1]["type"] == 18, "xmp: no data message after exiftool's onMetaData"):
                reader = amf.Reader(bytes.fromhex(messages[1]["payload"]))
                handler, values = reader.read0(), reader.read0()
                text = values.members.get("data", "")
                check(handler == "onXMPData" and "<x:xmpmeta" in text and "Shelf of reagents" in text,
                      "xmp: exiftool's onXMPData %r %r" % (handler, text[:80]))
    # Before the media (moov first, the packet at the end) it is not looked for.
    with open(os.path.join(work, "moov-first.mp4"), "rb") as f:
        first = f.read()
    late = os.path.join(work, "xmp-late.mp4")
    with open(late, "wb") as f:
        f.write(first + struct.pack(">I", 8 + 16 + len(payload)) + b"uuid" + XMP_ID + payload)
    probe = streamprobe(binary, late)
    if probe:
        check(not probe["xmp"], "xmp: a packet after the media is found")


def check_refusals(binary, moov_last, work):
    """A file cut inside its movie box is refused as malformed; with only
    part of it arrived the movie box is not whole yet."""
    with open(moov_last, "rb") as f:
        data = f.read()
    cut = os.path.join(work, "cut.mp4")
    with open(cut, "wb") as f:
        f.write(data[:-100])
    done = children.run([binary, "mp4", cut], capture_output=True, text=True)
    check(done.returncode == 1 and "the file's structure is invalid" in done.stderr,
          "cut file: exit %d, %r" % (done.returncode, done.stderr))
    done = children.run([binary, "mp4", moov_last, "--available", str(len(data) - 100)], capture_output=True, text=True)
    check(done.returncode == 1 and "the movie box is not whole" in done.stderr,
          "part of the file: exit %d, %r" % (done.returncode, done.stderr))


def main():
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        files = make_files(work)
        probes = {}
        for name, path in files.items():
            data = ffprobe(path)
            probe = streamprobe(binary, path)
            if probe is None:
                continue
            probes[name] = probe
            check_play(binary, name, path, probe, work)
            compare_index(name, probe, data["packets"], data["streams"])
            compare_messages(name, probe)
            # The rotated track's size is the picture's turned by its matrix.
            meta = check_metadata(name, probe, data, (-479, 640) if name == "rotated" else None)
            if name.startswith("moov"):
                chapters = data["chapters"]
                text_tracks = [t["index"] for t in probe["tracks"] if t["text"]]
                listed = {p["stream_index"] for p in data["packets"]}
                chapter_tracks = [t for t in text_tracks if t not in listed]
                check(len(chapter_tracks) == 1, "%s: chapter tracks %s" % (name, chapter_tracks))
                if chapter_tracks:
                    samples = [e for e in probe["index"] if e["track"] == chapter_tracks[0]]
                    check(len(samples) == len(chapters), "%s: %d chapter samples, %d chapters" % (name, len(samples),
                                                                                               len(chapters)))
                    check([e["time"] for e in samples] == [ms(c["start"], c["time_base"]) for c in chapters],
                          "%s: chapter sample times" % name)
                formats = [d["format"] for t in probe["tracks"] for d in t["descriptions"]]
                check("tx3g" in formats and "mp4a" in formats, "%s: formats %s" % (name, formats))
                check(meta.get("aacaot") == 2, "%s: aacaot %r" % (name, meta.get("aacaot")))
                tags = meta.get("tags")
                check(tags is not None and tags.members.get("\u00a9nam") == "Lab clip", "%s: title tag" % name)
                check(meta.get("audiosamplerate") == 44100, "%s: audio rate %r" % (name, meta.get("audiosamplerate")))
            if name == "mp3":
                check(any(e["kind"] == MP3 for e in probe["index"]), "mp3: no MP3 entries")
                check(meta.get("audiocodecid") == ".mp3", "mp3: audio codec %r" % meta.get("audiocodecid"))
            if name == "rotated":
                video = probe["tracks"][0]
                check((video["displayWidth"], video["displayHeight"]) == (-479, 640),
                      "rotated: display %dx%d" % (video["displayWidth"], video["displayHeight"]))
        if "moov-first" in probes and "moov-last" in probes:
            first, last = probes["moov-first"], probes["moov-last"]
            check(first["moovPosition"] < min(e["offset"] for e in first["index"] if e["kind"] not in CONFIG_KINDS),
                  "moov-first: the movie box is not before the media")
            check(last["moovPosition"] > max(e["offset"] for e in last["index"] if e["kind"] not in CONFIG_KINDS),
                  "moov-last: the movie box is not after the media")
            # Seek into the middle: the configurations, the text in force,
            # then the keyframe.
            seek = streamprobe(binary, files["moov-first"], "--seek", "1300")
            if seek:
                check(seek["seek"]["done"], "seek to 1300 ms failed")
                entry = seek["index"][seek["seek"]["entry"]]
                types = [(m["type"], m["head"][:4] if "head" in m else "data") for m in seek["seek"]["messages"]]
                check(entry["kind"] == AVC and entry["flags"] == 4, "seek entry %s is not a keyframe" % entry)
                check(types[:3] == [(9, "1700"), (8, "af00"), (18, "data")] and types[-1] == (9, "1701"),
                      "seek messages %s" % types)
                # Played, the same seek after 40 messages plays from them.
                code, _, after, statuses = play(binary, "file://" + files["moov-first"], "--seek", "1300@40")
                want = message_keys(seek["seek"]["messages"])
                check(code == 0 and after[:len(want)] == want, "play --seek 1300@40: %s, the seek makes %s" % (
                    after[:len(want)], want))
                check("status NetStream.Seek.Notify status" in statuses, "play --seek: statuses %s" % statuses)
            check_xmp(binary, files["moov-last"], work)
            check_refusals(binary, files["moov-last"], work)
            beyond = streamprobe(binary, files["moov-first"], "--seek", "60000")
            if beyond:
                check(not beyond["seek"]["done"], "a seek beyond the end succeeded")
    if failures:
        for failure in failures[:40]:
            print("FAIL:", failure)
        sys.exit(1)
    print("ok: %d files, %d samples as ffprobe lists them" % (len(files), compared[0]))


if __name__ == "__main__":
    main()
