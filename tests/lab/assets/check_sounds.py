#!/usr/bin/env python3
"""Checks the lab's built sounds: check_sounds.py SOUND_DIR [MAKE_SOUNDS].

Every name of the table has a file; mpg123 decodes each, sox reads 44100 Hz
and a length above zero from the decoded file; no two sounds decode alike;
at the seam of each looped sound (the last 100 ms, then the first 100 ms once
the 1105-sample lead-in is skipped) the RMS levels differ by 3 dB or less.
With MAKE_SOUNDS, a second run of that script must give the same files."""
import hashlib
import math
import os
import sys
import tempfile
import wave

from asset_report import finish
import children

NAMES = """About Activate Zivuru_paired Zivuru_unpaired AntiG Begin Blender Boil Bop Burn_small Cap CapOff CapOn
Discovery Drip1 Drip2 Drip3 Drip4 Explosion_gas Explosion_large Explosion_medium Explosion_small Fall_metal
Fall_nonmetal Freeze Glass_hit1 Glass_hit2 Glass_hit3 Heater_end Heater_init Help Help_complete Help_done
Help_finish Hit_metal Hit_nonmetal Info Infobox_show Light Liquid_pour Mute Photo_shot Pickup_gas Pickup_liquid
Pickup_low Pickup_nonmetal Pickup_salt Pour Pour_fast Pour_fast_large Pour_fast_small PourIn Putdown_liquid
Reagent_close Reagent_close_auto Reagent_open Shake1 Shake2 Shake3 Steam_impact Swapname Swipe Touch_drip
Uncap Waterlap1 Waterlap2 Waterlap3""".split()
LOOPED = ["Pour", "Pour_fast", "Pour_fast_large", "Pour_fast_small", "Boil", "PourIn"]
LEAD_IN = 1105
WINDOW = 4410  # 100 ms at 44100 Hz


def rms(samples):
    return math.sqrt(sum(s * s for s in samples) / len(samples))


def decoded(path, out):
    children.run(["mpg123", "-q", "-w", out, path], check=True)
    rate = children.run(["sox", "--i", "-r", out], check=True, capture_output=True, text=True).stdout.strip()
    with wave.open(out) as w:
        frames = w.readframes(w.getnframes())
        width, channels = w.getsampwidth(), w.getnchannels()
    assert width == 2, f"{path}: {width}-byte samples"
    samples = [int.from_bytes(frames[i:i + 2], "little", signed=True) for i in range(0, len(frames), 2 * channels)]
    return rate, samples


def main():
    folder = sys.argv[1]
    failures = []
    if len(NAMES) != 67 or len(set(NAMES)) != 67:
        failures.append(f"the table holds {len(set(NAMES))} names")
    digests = {}
    with tempfile.TemporaryDirectory() as tmp:
        for name in NAMES:
            path = os.path.join(folder, f"Au_{name}.mp3")
            if not os.path.exists(path):
                failures.append(f"{name}: no file")
                continue
            rate, samples = decoded(path, os.path.join(tmp, name + ".wav"))
            if rate != "44100":
                failures.append(f"{name}: {rate} Hz")
            body = samples[LEAD_IN:]
            if len(body) < WINDOW // 2:
                failures.append(f"{name}: {len(body)} samples")
                continue
            digest = hashlib.sha1(str(body).encode()).hexdigest()
            if digest in digests:
                failures.append(f"{name} decodes like {digests[digest]}")
            digests[digest] = name
            if name in LOOPED:
                head, tail = rms(body[:WINDOW]), rms(body[-WINDOW:])
                if head == 0 or tail == 0:
                    failures.append(f"{name}: a silent seam")
                    continue
                gap = abs(20 * math.log10(tail / head))
                if gap > 3:
                    failures.append(f"{name}: the seam differs by {gap:.2f} dB")
        if len(sys.argv) > 2:
            again = os.path.join(tmp, "again")
            children.run([sys.argv[2], again], check=True)
            for name in NAMES:
                with open(os.path.join(folder, f"Au_{name}.mp3"), "rb") as a, open(os.path.join(again, f"Au_{name}.mp3"), "rb") as b:
                    if a.read() != b.read():
                        failures.append(f"{name}: a second run made other bytes")
    extra = sorted(set(f[3:-4] for f in os.listdir(folder) if f.startswith("Au_")) - set(NAMES))
    if extra:
        failures.append("files the table does not name: " + ", ".join(extra))
    return finish(failures, f"{len(NAMES)} sounds checked")


if __name__ == "__main__":
    sys.exit(main())
