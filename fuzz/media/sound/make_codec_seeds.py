#!/usr/bin/python3
"""Writes two corpora into the folders named on the command line:
  decoder: a codec index byte (the target's table: 0 PCM, 1 ADPCM, 2 MP3,
    3 PCM little-endian, 4-6 Nellymoser, 7 A-law, 8 mu-law, 9 Speex), a
    format flags byte (bit 0 stereo, bit 1 16-bit, bits 2-3 rate, bit 6
    latency seek, bit 7 skips), then the sound's data;
  tag: DefineSound bodies after the character id (format byte, 32-bit
    sample count, for MP3 the 16-bit seek, then the data).
The samples are a sine, encoded here (PCM, A-law, mu-law) or by lame (MP3,
through a scratch folder below TMPDIR); a few are cut, empty or claim more
samples than their data holds."""

import math
import os
import struct
import subprocess
import sys
import tempfile
import wave
from pathlib import Path

RATES = (5512, 11025, 22050, 44100)


def sine(rate, seconds, channels):
    n = int(rate * seconds)
    frames = []
    for i in range(n):
        v = int(12000 * math.sin(2 * math.pi * 440 * i / rate))
        frames.extend([v] * channels)
    return frames


def pcm16(samples, big=False):
    return struct.pack((">" if big else "<") + "%dh" % len(samples), *samples)


def pcm8(samples):
    return bytes((s >> 8) + 128 for s in samples)


def alaw(samples):
    def one(s):
        sign = 0x80 if s >= 0 else 0
        s = min(abs(s) >> 3, 0xFFF)
        if s < 32:
            code = s >> 1
        else:
            exp = s.bit_length() - 5
            code = exp << 4 | (s >> exp) & 0x0F
        return (sign | code) ^ 0x55
    return bytes(one(s) for s in samples)


def mulaw(samples):
    def one(s):
        sign = 0x80 if s < 0 else 0
        s = min(abs(s), 32635) + 0x84
        exp = s.bit_length() - 8
        return ~(sign | exp << 4 | (s >> (exp + 3)) & 0x0F) & 0xFF
    return bytes(one(s) for s in samples)


def mp3(scratch, rate, channels, bitrate):
    wav = scratch / "in.wav"
    out = scratch / "out.mp3"
    with wave.open(str(wav), "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(pcm16(sine(rate, 0.15, channels)))
    subprocess.run(["lame", "--quiet", "-t", "-b", str(bitrate), str(wav), str(out)], check=True)
    return out.read_bytes()


def tag_format(codec, rate_index, is16, stereo):
    return codec << 4 | rate_index << 2 | (2 if is16 else 0) | (1 if stereo else 0)


def main():
    decoder, tag = Path(sys.argv[1]), Path(sys.argv[2])
    decoder.mkdir(parents=True, exist_ok=True)
    tag.mkdir(parents=True, exist_ok=True)

    def both(name, index, codec, rate_index, is16, stereo, data, count, seek=None, extra_flags=0):
        flags = rate_index << 2 | (2 if is16 else 0) | (1 if stereo else 0) | extra_flags
        (decoder / name).write_bytes(bytes([index, flags]) + data)
        body = bytes([tag_format(codec, rate_index, is16, stereo)]) + struct.pack("<I", count)
        if seek is not None:
            body += struct.pack("<h", seek)
        (tag / name).write_bytes(body + data)

    mono = sine(11025, 0.1, 1)
    stereo = sine(22050, 0.05, 2)
    both("pcm8-mono", 0, 0, 1, False, False, pcm8(mono), len(mono))
    both("pcm16-stereo", 0, 0, 2, True, True, pcm16(stereo), len(stereo) // 2, extra_flags=0x80)
    both("pcm16-le-mono", 3, 3, 1, True, False, pcm16(mono), len(mono))
    both("pcm16-le-odd-length", 3, 3, 3, True, True, pcm16(stereo)[:-3], len(stereo) // 2)
    both("alaw", 7, 7, 1, False, False, alaw(mono), len(mono))
    both("mulaw", 8, 8, 1, False, False, mulaw(mono), len(mono), extra_flags=0x80)
    # ADPCM and Nellymoser data are not encoded here: their decoders get
    # blocks of the sine's PCM bytes, which they take as any bits.
    raw = pcm16(mono)[:2048]
    both("adpcm-bits", 1, 1, 1, True, False, raw, 4096)
    both("nellymoser-bits", 6, 6, 1, True, False, raw[:1024], 64 * 16)
    both("nellymoser8k-bits", 5, 5, 0, True, False, raw[:512], 256 * 2)
    both("speex-bits", 9, 11, 2, True, False, raw[:300], 320 * 3)

    with tempfile.TemporaryDirectory(dir=os.environ.get("TMPDIR")) as scratch:
        scratch = Path(scratch)
        for name, rate, rate_index, channels, bitrate in (("mp3-44k-stereo", 44100, 3, 2, 128),
                                                          ("mp3-22k-mono", 22050, 2, 1, 32),
                                                          ("mp3-11k-mono", 11025, 1, 1, 16)):
            data = mp3(scratch, rate, channels, bitrate)
            count = int(rate * 0.15)
            both(name, 2, 2, rate_index, True, channels == 2, data, count, seek=1105, extra_flags=0x40)
            both(name + "-cut", 2, 2, rate_index, True, channels == 2, data[: len(data) // 3], count, seek=0)

    # Claims past the data, no data at all, and the largest sample count.
    both("pcm16-count-past-data", 0, 0, 3, True, True, pcm16(stereo)[:40], 0x7FFFFFFF)
    both("pcm-no-data", 0, 0, 0, False, False, b"", 100)
    both("mulaw-no-count", 8, 8, 1, False, False, mulaw(mono)[:64], 0)


if __name__ == "__main__":
    main()
