#!/usr/bin/env python3
"""The lab's texts as a user sees them, in an English and a Japanese start
(LANGUAGE en and ja), through labsession, measured on the rendered frames:

- the equation box of the session's first reaction (frame 870 of
  tests/lab/session.input: 2Na + 2H2O -> 2NaOH + H2, a solid, a liquid
  and a gas) shows its equation in at least three colours, and every glyph
  stands out from the box by at least 4.5:1;
- the welcome banner (frame 100 of looks.input), the settings page's
  title (240) and a tool's demonstration (300) hold texts of at least
  4.5:1 against their panels;
- the meter's rows, slid in over boiling water (frame 640 of
  burner-meter.input), stand out from its backdrop by at least 4.5:1;
- nothing stands over the open shelf's first row of labels (frame 190 of
  looks.input): each label's box shows the shelf's backdrop on most of it
  and otherwise only its pale words, no pixel darker than the backdrop and
  none of a strong colour (the pairing icon and the shelf button in its
  corner once covered the second and third);
- a Japanese start draws the welcome, the shelf (the food colouring's label
  is its name in the language), the settings page and the demonstration
  differently from an English one.

Usage: check_looks.py LABSESSION BUNDLE SOURCE_DIR"""

import os
import sys
import tempfile

import children
import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from text_contrast import distinct, frame, glyphs, panel  # noqa: E402

LABSESSION, BUNDLE, HERE = sys.argv[1], sys.argv[2], sys.argv[3]
SESSION = os.path.join(HERE, "..", "session.input")
LOOKS = os.path.join(HERE, "looks.input")
BURNER_METER = os.path.join(HERE, "burner-meter.input")
LANGUAGES = {"en": "en_US.UTF-8", "ja": "ja_JP.UTF-8"}
FAILURES = []
# Where each panel stands on the 640 x 1136 stage: (x0, y0, x1, y1).
EQUATION_BOX = (32, 330, 608, 480)
WELCOME = (60, 420, 580, 580)
SETTINGS_TITLE = (100, 250, 540, 345)
DEMONSTRATION_TEXT = (20, 660, 620, 830)
SHELF_LAST_ROW = (40, 860, 600, 910)
METER_ROWS = (40, 560, 600, 720)
# The first row's labels, over the cells at w(25), w(50) and w(75); and a
# stretch of the backdrop beside the third column.
SHELF_FIRST_LABELS = [(cx - 50, 96, cx + 50, 124) for cx in (160, 320, 480)]
SHELF_BACKDROP = (545, 300, 590, 1000)


def check(what, ok, detail=""):
    if not ok:
        FAILURES.append(what + (": " + detail if detail else ""))
    return ok


def run(root, name, language, session, frames, last):
    out = os.path.join(root, name)
    env = dict(os.environ, LANGUAGE=language, LANG=LANGUAGES[language])
    args = [LABSESSION, BUNDLE, "--input", session, "--sandbox", os.path.join(out, "sandbox"), "--png", out,
            "--snapshots", ",".join(str(f) for f in frames), "--frames", str(last), "--restart-frames", "0"]
    result = children.run(args, capture_output=True, text=True, timeout=children.LONG_RUN, env=env)
    check(f"{name}: status", result.returncode == 0, result.stderr)
    images = {}
    for f in frames:
        path = os.path.join(out, f"frame-{f:04d}.png")
        if check(f"{name} wrote frame {f}", os.path.exists(path)):
            images[f] = frame(path)
    return images


def readable(what, image, area, least_glyphs, least_colours=1):
    colour, bounds = panel(image, area)
    found = glyphs(image, colour, bounds)
    colours = distinct([g[0] for g in found])
    if not check(f"{what}: {least_glyphs} glyphs on the panel {tuple(int(c) for c in colour)}",
                 len(found) >= least_glyphs, f"{len(found)} found"):
        return
    check(f"{what}: {least_colours} text colours", len(colours) >= least_colours, str(colours))
    worst = min(found, key=lambda g: g[2])
    check(f"{what}: every glyph at least 4.5:1", worst[2] >= 4.5,
          f"{worst[0]} on {tuple(int(c) for c in colour)} is {worst[2]:.2f}:1")
    return found


def uncovered(what, image):
    x0, y0, x1, y1 = SHELF_BACKDROP
    colours, counts = np.unique(image[y0:y1, x0:x1].reshape(-1, 3).astype(int), axis=0, return_counts=True)
    back = colours[counts.argmax()]
    for n, (x0, y0, x1, y1) in enumerate(SHELF_FIRST_LABELS):
        box = image[y0:y1, x0:x1].astype(int)
        backdrop = float((np.abs(box - back).sum(-1) <= 6).mean())
        darker = int((box.sum(-1) < back.sum() - 30).sum())
        coloured = int((box.max(-1) - box.min(-1) > 40).sum())
        check(f"{what}: label {n + 1} of the first row stands clear", backdrop >= 0.6 and darker == 0 and coloured == 0,
              f"backdrop {backdrop:.2f} of its box, {darker} darker pixels, {coloured} coloured ones")


def differs(what, a, b, area):
    x0, y0, x1, y1 = area
    check(f"{what}: the Japanese start draws it otherwise", (a[y0:y1, x0:x1] != b[y0:y1, x0:x1]).any())


def main():
    with tempfile.TemporaryDirectory() as root:
        session = {lang: run(root, f"session-{lang}", lang, SESSION, [870], 871) for lang in LANGUAGES}
        looks = {lang: run(root, f"looks-{lang}", lang, LOOKS, [100, 190, 240, 300], 301) for lang in LANGUAGES}
        meter = run(root, "meter-en", "en", BURNER_METER, [640], 641)
        if 640 in meter:
            readable("en meter", meter[640], METER_ROWS, 10)
        for lang in LANGUAGES:
            if 870 in session[lang]:
                readable(f"{lang} equation box", session[lang][870], EQUATION_BOX, 10, least_colours=3)
            shots = looks[lang]
            if len(shots) == 4:
                readable(f"{lang} welcome", shots[100], WELCOME, 10)
                readable(f"{lang} settings title", shots[240], SETTINGS_TITLE, 2)
                readable(f"{lang} demonstration", shots[300], DEMONSTRATION_TEXT, 10)
                uncovered(f"{lang} shelf", shots[190])
        en, ja = looks["en"], looks["ja"]
        if len(en) == 4 and len(ja) == 4:
            differs("welcome", en[100], ja[100], WELCOME)
            differs("shelf", en[190], ja[190], SHELF_LAST_ROW)
            differs("settings title", en[240], ja[240], SETTINGS_TITLE)
            differs("demonstration", en[300], ja[300], DEMONSTRATION_TEXT)
    for failure in FAILURES:
        print("FAIL", failure)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
