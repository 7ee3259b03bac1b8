#!/usr/bin/env python3
"""The sounds of handling the vessel where a scripted session makes them:
qrishell plays tests/lab/session/sounds.input headless, its sound going to
a WAV file on the run's clock, and each sound is looked for in it by
cross-correlation with the lab's own file of it (tests/lab/sound_match.py):

- a shake sound (Au_Shake1, 2 or 3) while the device is shaken: each shake
  of the stand-in device has to reach the lab's accelerometer listener,
  whose 50 ms timer reads the device's samples every 100 ms;
- the pour (Au_Pour) once the tilted vessel pours over its rim;
- the burner's lighting (Au_CapOn) as its strip comes fully in.

The file starts with the first sound, the first tap's as the tap ends; the
lab streams the pour at a volume it sets every frame, so every sound is
looked for by pieces within one of the mixer's buffers, at which length
each is still told from every other sound of the lab.

Usage: check_sounds_played.py QRISHELL BUNDLE SOUNDS INPUT"""

import os
import sys
import tempfile
import children

sys.dont_write_bytecode = True   # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import sound_match  # noqa: E402

QRISHELL, BUNDLE, SOUNDS, INPUT = sys.argv[1:5]
FIRST_SOUND = 3.6   # s of the run: the first tap's release, where the file starts
FAILURES = []


def check(what, ok, detail=""):
    if not ok:
        FAILURES.append(what + (": " + detail if detail else ""))
    return ok


def input_times(word):
    """The times (s) of INPUT's lines of WORD ("shake", "tilt")."""
    with open(INPUT) as f:
        fields = [line.split() for line in f if line.strip() and not line.startswith("#")]
    return [int(f[0]) / 1000 for f in fields if f[1] == word]


shakes, tilts = input_times("shake"), input_times("tilt")
# The burner's grip is pressed at 30 s and the strip glides in after it is let go.
BURNER = 30.0
# Where each is heard, in s of the run: the shake sounds while the shakes
# go on (a wave laps a few frames after its shake), the pour once the
# tilting has begun and before it is undone, the burner's within 1 s of
# its drag.
WANTED = [
    ("shake", ("Au_Shake1", "Au_Shake2", "Au_Shake3"), shakes[0], shakes[-1] + 1),
    ("pour", ("Au_Pour",), tilts[0], tilts[5]),
    ("burner", ("Au_CapOn",), BURNER, BURNER + 1),
]

with tempfile.TemporaryDirectory() as root:
    played = os.path.join(root, "sounds.wav")
    result = children.run([QRISHELL, BUNDLE, "--headless", "--frames", "1050", "--seed", "5", "--sandbox", os.path.join(root, "sandbox"),
                           "--input", INPUT, "--audio", played], capture_output=True, text=True, timeout=children.LONG_RUN)
    check("the run ends well", result.returncode == 0, result.stderr[-2000:])
    check("no error", "Error #" not in result.stdout + result.stderr, result.stderr[-2000:])
    signal = sound_match.played(played)
    sounds = sound_match.all_sounds(SOUNDS)
    for what, names, begin, end in WANTED:
        heard = []
        for name in names:
            others = [sound for other, sound in sounds.items() if other != name]
            likeness = sound_match.likeness(sounds[name], others, sound_match.SHORT)
            check(f"{name} is told from the lab's other sounds", likeness < sound_match.EXACT, f"{likeness:.6f}")
            heard += [(FIRST_SOUND + t, name) for t in sound_match.starts(signal, sounds[name], piece_length=sound_match.SHORT)]
        inside = [(t, name) for t, name in heard if begin <= t <= end]
        check(f"the {what} sound plays between {begin:.1f} s and {end:.1f} s", inside != [],
              "heard at " + (", ".join(f"{t:.2f} s ({name})" for t, name in sorted(heard)) or "no time"))

if FAILURES:
    print("\n".join(FAILURES))
    sys.exit(1)
print("the shake, pour and burner sounds play where the session makes them")
