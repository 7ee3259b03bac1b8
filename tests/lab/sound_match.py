"""Finding the lab's own sounds in what a lab played: qrishell --audio
FILE.wav writes the mixer's output (44100 Hz, stereo, 16-bit) on the run's
clock, and each of the lab's sounds is decoded from its built MP3 file by
mpg123 (Debian's decoder, not the player's).

The mixer plays a sound as a copy of its samples scaled by the volume.
Where no other sound plays over a stretch of it, the normalised
cross-correlation of that stretch with the played file is 1 but for the
two decoders' rounding; where another sound plays too, or a different
sound of the same make (the lab's pour sounds are one noise filtered
apart), it stays well below. So starts() looks for short pieces of the
sound, any of which may be the one that plays alone. A sound the lab
streams (the pour) has its volume set every frame, and the mixer takes a
new volume at its next buffer of 1024 samples: only pieces shorter than a
buffer are scaled copies, so its search takes pieces of SHORT samples.

The file grows while its lab runs: seconds() reads how much the lab has
played so far from the header, which the sink rewrites after every write.
"""

import os
import struct
import tempfile
import wave

import numpy
import children

RATE = 44100
FRAME_BYTES = 4           # stereo 16-bit
# The encoder's lead-in, which the lab's movie skips (its sounds' seek)
# and mpg123 keeps.
SEEK = 1105
LEAD_IN = 1200
PIECE = 2205              # 50 ms
SHORT = 512               # within one of the mixer's buffers
# A scaled copy of a decoded sound, rounded to 16 bits, correlates above
# this (its shortfall is some 1e-8); the likest other sound of the lab and
# other sounds played over it stay well below.
EXACT = 0.99999


def decoded(sound_dir, name):
    """The first channel of the lab's sound NAME ("Au_PourIn"), as floats."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, name + ".wav")
        children.run(["mpg123", "-q", "-w", out, os.path.join(sound_dir, name + ".mp3")], check=True)
        with wave.open(out) as w:
            if w.getframerate() != RATE or w.getsampwidth() != 2:
                raise ValueError("%s: %d Hz, %d-byte samples" % (name, w.getframerate(), w.getsampwidth()))
            channels = w.getnchannels()
            samples = numpy.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
    return samples[::channels].astype(numpy.float64) / 32768


def all_sounds(sound_dir):
    """Every one of the lab's sounds, decoded, by name."""
    names = sorted(n[:-4] for n in os.listdir(sound_dir) if n.startswith("Au_") and n.endswith(".mp3"))
    return {name: decoded(sound_dir, name) for name in names}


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
    return correlations(signal, [pattern])[0]


def correlations(signal, patterns):
    """correlation() of each of PATTERNS (all of one length) with SIGNAL, as
    rows; the signal is taken in blocks, and its silent blocks are skipped."""
    n = len(patterns[0])
    count = max(len(signal) - n + 1, 0)
    out = numpy.zeros((len(patterns), count))
    if count == 0:
        return out
    p = numpy.array([q - q.mean() for q in patterns])
    norms = numpy.sqrt((p * p).sum(axis=1))
    block = 1 << max(17, (2 * n).bit_length())
    size = 2 * block
    spectra = numpy.conj(numpy.fft.rfft(p, size, axis=1))
    sums = numpy.concatenate(([0.0], numpy.cumsum(signal)))
    squares = numpy.concatenate(([0.0], numpy.cumsum(signal * signal)))
    window = sums[n:] - sums[:-n]
    spread = squares[n:] - squares[:-n] - window * window / n
    audible = spread > n * 1e-8   # above an RMS of 1e-4: more than rounding
    for at in range(0, count, block):
        part = signal[at:at + block + n - 1]
        offsets = min(block, count - at)
        if not audible[at:at + offsets].any():
            continue
        products = numpy.fft.irfft(numpy.fft.rfft(part, size)[None, :] * spectra, size, axis=1)[:, :offsets]
        heard = audible[at:at + offsets]
        scale = norms[:, None] * numpy.sqrt(numpy.where(heard, spread[at:at + offsets], 1.0))[None, :]
        out[:, at:at + offsets] = numpy.where(heard[None, :], products / scale, 0.0)
    return out


def pieces(sound, piece_length=PIECE):
    """The pieces of PIECE_LENGTH samples (50 ms) of SOUND's first second
    past its lead-in, as (offset, samples), leaving out the silent ones."""
    out = []
    for at in range(LEAD_IN, min(len(sound), LEAD_IN + RATE) - piece_length + 1, piece_length):
        piece = sound[at:at + piece_length]
        if numpy.sqrt((piece * piece).mean()) > 1e-3:
            out.append((at, piece))
    return out


def starts(signal, sound, exact=EXACT, piece_length=PIECE):
    """Where SOUND (decoded, with its lead-in) starts playing in SIGNAL, in
    seconds: the mixer plays a sound as a scaled copy of its samples, so
    where no other sound plays over a piece of it, that piece is in SIGNAL
    with a correlation above EXACT. A start is found when any piece (of
    PIECE_LENGTH samples) of the sound's first second is; starts closer
    than 0.1 s are taken as one (a tone matches itself a period on)."""
    found = pieces(sound, piece_length)
    if not found:
        return []
    scores = correlations(signal, [piece for _, piece in found])
    hits = sorted(int(at) - found[k][0] + SEEK for k, at in numpy.argwhere(scores > exact))
    out = []
    for hit in hits:
        if not out or hit - out[-1][-1] > RATE // 10:
            out.append([hit])
        else:
            out[-1].append(hit)
    return [group[0] / RATE for group in out]


def likeness(sound, others, piece_length=PIECE):
    """The highest correlation of any piece of SOUND with any of OTHERS
    (whole sounds): below EXACT, starts() tells SOUND from them."""
    found = [piece for _, piece in pieces(sound, piece_length)]
    # One signal, the sounds a piece's length of silence apart, so that no
    # offset spans two of them.
    gap = numpy.zeros(piece_length)
    joined = numpy.concatenate([part for other in others for part in (other, gap)] or [gap])
    return float(correlations(joined, found).max()) if found else 0.0
