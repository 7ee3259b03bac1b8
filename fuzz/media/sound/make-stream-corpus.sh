#!/bin/sh
# Writes a seed corpus for media_sound_stream_tag_fuzzer into DIR: after an
# option byte, audio tags in the container form (type 8, 24-bit length,
# timestamp with its extension byte, stream id, payload, back size) of
# sox-made PCM, A-law and mu-law and of lame-made MP3, with format changes,
# an ignored 5-byte codec-0 tag, an empty tag, and tags of stream id
# 0xFFFFFF whose payload ends with a sound transform.
set -e
dir=${1:?usage: make-stream-corpus.sh DIR}
mkdir -p "$dir"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sox -n -r 44100 -c 2 -b 16 -e signed-integer -t raw "$tmp/pcm" synth 0.3 sine 1000 vol 0.5
sox -n -r 8000 -c 1 -e a-law -t raw "$tmp/alaw" synth 0.3 sine 440 vol 0.5
sox -n -r 8000 -c 1 -e mu-law -t raw "$tmp/ulaw" synth 0.3 sine 440 vol 0.5
sox -n -r 44100 -c 2 -b 16 "$tmp/in.wav" synth 0.3 sine 440 vol 0.4
lame --quiet -t -b 64 "$tmp/in.wav" "$tmp/mp3"
python3 - "$tmp" "$dir" <<'PY'
import struct, sys
tmp, out = sys.argv[1], sys.argv[2]
def data(name):
    return open(f"{tmp}/{name}", "rb").read()
def tag(fmt, payload, ms, stream_id=0):
    body = (bytes([fmt]) + payload) if fmt is not None else b""
    head = bytes([8]) + len(body).to_bytes(3, "big") + (ms & 0xFFFFFF).to_bytes(3, "big") + bytes([ms >> 24 & 0xFF]) + stream_id.to_bytes(3, "big")
    return head + body + struct.pack(">I", 11 + len(body))
def stream(fmt, raw, piece, step_ms, start=0):
    return b"".join(tag(fmt, raw[i:i + piece], start + n * step_ms) for n, i in enumerate(range(0, len(raw), piece)))
# Volume 50, left silenced: five little-endian 32-bit values.
xform = struct.pack("<5i", 50, 0, 0, 0, 100)
seeds = {
    "pcm": b"\x08" + stream(0x3F, data("pcm"), 4096, 23),
    "pcm-live": b"\x09" + stream(0x3F, data("pcm"), 1024, 6) + tag(None, b"", 400),
    "alaw": b"\x0a" + stream(0x72, data("alaw"), 160, 20),
    "ulaw": b"\x0b" + stream(0x82, data("ulaw"), 80, 10, 0xFFFFF0),
    "mp3": b"\x10" + stream(0x2F, data("mp3"), 418, 26),
    "carried": b"\x08" + b"".join(tag(0x3F, data("pcm")[i:i + 4096] + xform, n * 23, 0xFFFFFF)
                                  for n, i in enumerate(range(0, len(data("pcm")), 4096))),
    "carried-voice": b"\x0b" + tag(0x82, data("ulaw")[:80] + xform, 0, 0xFFFFFF) + tag(0x82, xform, 10, 0xFFFFFF),
    "switch": b"\x0a" + stream(0x72, data("alaw")[:800], 160, 20) + tag(0x0F, b"\0\0\0\0", 100)
              + stream(0xB2, bytes(range(256)) * 2, 70, 20, 120) + tag(None, b"", 300),
}
for name, seed in seeds.items():
    open(f"{out}/{name}", "wb").write(seed)
PY
