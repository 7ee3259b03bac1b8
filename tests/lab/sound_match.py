"""Finding the lab's own sounds in what a lab played: qrishell --audio
FILE.wav writes the mixer's output (44100 Hz, stereo, 16-bit) on the run's
clock, and each of the lab's sounds is decoded from its built MP3 file by
mpg123 (Debian's decoder, not the player's). A sound is found where the
normalised cross-correlation of a stretch of it with the played file
peaks: the mixer's volume scales the samples, which the normalisation
takes out, and the two decoders' small differences keep the peak just
below 1.

The file grows while its lab runs: seconds() reads how much the lab has
played so far from the header, which the sink rewrites after every write.
"""

import os
import struct
import subprocess
import tempfile
import wave

import numpy

RATE = 44100
FRAME_BYTES = 4           # stereo 16-bit
TEMPLATE_FROM = 1200      # past the encoder's lead-in (1105 samples)
TEMPLATE_LENGTH = 8820    # 200 ms, or what the sound has
# Where the sound plays alone the peak is near 1; a sound that is not
# there, or another sound, stays far below.
FOUND = 0.9


def decoded(sound_dir, name):
    """The first channel of the lab's sound NAME ("Au_PourIn"), as floats."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, name + ".wav")
        subprocess.run(["mpg123", "-q", "-w", out, os.path.join(sound_dir, name + ".mp3")], check=True)
        with wave.open(out) as w:
            if w.getframerate() != RATE or w.getsampwidth() != 2:
                raise ValueError("%s: %d Hz, %d-byte samples" % (name, w.getframerate(), w.getsampwidth()))
            channels = w.getnchannels()
            samples = numpy.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
    return samples[::channels].astype(numpy.float64) / 32768


def template(sound_dir, name):
    """A stretch of the sound NAME from just past its lead-in."""
    samples = decoded(sound_dir, name)
    if len(samples) < TEMPLATE_FROM + RATE // 20:
        raise ValueError("%s is too short to be found" % name)
    return samples[TEMPLATE_FROM:TEMPLATE_FROM + TEMPLATE_LENGTH]


def played_bytes(path):
    """The data bytes the header of the lab's WAV file counts (0 before it exists)."""
    try:
        with open(path, "rb") as f:
            header = f.read(44)
    except FileNotFoundError:
        return 0
    if len(header) < 44 or header[:4] != b"RIFF" or header[36:40] != b"data":
        return 0
    return struct.unpack("<I", header[40:44])[0]


def seconds(path):
    """How long the lab has played into PATH so far."""
    return played_bytes(path) / FRAME_BYTES / RATE


def played(path):
    """The first channel of what the lab played, as floats."""
    if not os.path.exists(path):
        return numpy.zeros(0)
    with open(path, "rb") as f:
        header = f.read(44)
        fmt = struct.unpack("<HHIIHH", header[20:36])
        if fmt != (1, 2, RATE, RATE * FRAME_BYTES, FRAME_BYTES, 16):
            raise ValueError("%s: format %r" % (path, fmt))
        data = f.read(played_bytes(path))
    samples = numpy.frombuffer(data[:len(data) // FRAME_BYTES * FRAME_BYTES], dtype="<i2")
    return samples[::2].astype(numpy.float64) / 32768


def correlation(signal, pattern):
    """The normalised cross-correlation of PATTERN at every offset of SIGNAL
    (0 where SIGNAL is silent over the pattern's length)."""
    n = len(pattern)
    if len(signal) < n:
        return numpy.zeros(0)
    p = pattern - pattern.mean()
    norm = numpy.sqrt((p * p).sum())
    size = 1 << (len(signal) + n - 1).bit_length()
    products = numpy.fft.irfft(numpy.fft.rfft(signal, size) * numpy.conj(numpy.fft.rfft(p, size)), size)[:len(signal) - n + 1]
    sums = numpy.concatenate(([0.0], numpy.cumsum(signal)))
    squares = numpy.concatenate(([0.0], numpy.cumsum(signal * signal)))
    window = sums[n:] - sums[:-n]
    spread = squares[n:] - squares[:-n] - window * window / n
    audible = spread > n * 1e-8   # above an RMS of 1e-4: more than rounding
    out = numpy.zeros(len(products))
    out[audible] = products[audible] / (norm * numpy.sqrt(spread[audible]))
    return out


def onsets(signal, pattern, threshold=FOUND):
    """Where PATTERN plays in SIGNAL: (seconds, peak) of each stretch above
    THRESHOLD, stretches closer than the pattern's length taken as one."""
    scores = correlation(signal, pattern)
    above = numpy.flatnonzero(scores > threshold)
    found = []
    start = None
    for i, at in enumerate(above):
        if start is None:
            start = at
        if i + 1 == len(above) or above[i + 1] - at > len(pattern):
            best = start + int(numpy.argmax(scores[start:at + 1]))
            found.append((best / RATE, float(scores[best])))
            start = None
    return found


def best(signal, pattern, start=0.0, end=None):
    """The highest correlation of PATTERN with SIGNAL between START and END seconds."""
    scores = correlation(signal, pattern)
    low = int(start * RATE)
    high = len(scores) if end is None else min(len(scores), int(end * RATE))
    return float(scores[low:high].max()) if high > low else 0.0
