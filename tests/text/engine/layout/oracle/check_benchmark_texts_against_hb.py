#!/usr/bin/python3
"""fontprobe --layout (the whole shaping driver) against hb-shape
(libharfbuzz-bin) on the shaping benchmark's sentences
(fixtures/shaping-texts.txt): English, simplified and traditional Chinese,
Japanese and Korean asked in DejaVu Sans with their locale under the
project's fontconfig file, so that the ideographs, kana and hangul come
from the locale's Noto Sans CJK face through fallback, Arabic in DejaVu
Sans and Devanagari in Noto Sans Devanagari (which the project's file does
not list: that sentence is shaped under the system's configuration).

The driver's output is cut into runs of one face; each run's characters
are shaped by hb-shape alone in that face's file, with the language of the
sentence's locale and the features the driver's shaper applies for the
benchmark's formatting (ligature flags 3, kerning on and off). The size is
the run's units per em, so that both sides print font units: a sentence
whose runs have faces of two sizes of em is shaped once per size. Glyph
ids, advances and offsets must be equal, and clusters too except for
Devanagari, whose reordering attributes moved signs differently.

    check_benchmark_texts_against_hb.py FONTPROBE FONTCONFIG_FILE"""

import os
import re
import sys

sys.dont_write_bytecode = True  # no cache files in the source tree
sys.path.insert(0, os.path.dirname(__file__))
import children  # noqa: E402  (the bounded runner, tests/support)
from check_shaping_against_hb import HB_DEFAULTS, differs, run, summary  # noqa: E402
from check_layout_against_hb import ours_as_hb  # noqa: E402
from check_arabic_hebrew_against_hb import SHAPER_FEATURES as ARABIC_FEATURES, logical  # noqa: E402
from check_complex_scripts_against_hb import OUR_OFF as INDIC_OFF  # noqa: E402

TEXTS = os.path.join(os.path.dirname(__file__), "..", "fixtures", "shaping-texts.txt")
CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
FACES = {
    # the name fontprobe prints: (file, face index, units per em)
    "DejaVuSans": ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, 2048),
    "NotoSansCJKjp-Regular": (CJK, 0, 1000),
    "NotoSansCJKkr-Regular": (CJK, 1, 1000),
    "NotoSansCJKsc-Regular": (CJK, 2, 1000),
    "NotoSansCJKtc-Regular": (CJK, 3, 1000),
    "NotoSansDevanagari-Regular": ("/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf", 0, 1000),
}
# The faces the project's fontconfig file does not list.
SYSTEM_FACES = {"NotoSansDevanagari-Regular"}


def sentences():
    with open(TEXTS, encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                key, locale, level, face, sentence = line.rstrip("\n").split("\t", 4)
                yield key, locale, int(level), face, sentence


def script_of(key):
    return {"ar": "Arab", "hi": "Deva"}.get(key, "")


def hb_features(key, kerning):
    if script_of(key) == "Deva":
        off = INDIC_OFF + ([] if kerning == "on" else ["kern"])
        return ",".join(["-" + f for f in off] + ["+" + f for f in HB_DEFAULTS if f not in off])
    wanted = (ARABIC_FEATURES if script_of(key) == "Arab" else ["ccmp", "locl", "mark", "mkmk", "rlig", "liga", "clig"])
    wanted = wanted + (["kern"] if kerning == "on" else [])
    return ",".join(["-" + f for f in HB_DEFAULTS if f not in wanted] + ["+" + f for f in wanted])


def face_runs(output):
    """(face, [lines]) for each stretch of glyphs of one face, in output order."""
    runs = []
    for line in output.splitlines():
        face = line.split()[0]
        if runs and runs[-1][0] == face:
            runs[-1][1].append(line)
        else:
            runs.append((face, [line]))
    return runs


def shifted(items, by):
    """hb-shape's clusters of a run moved by the run's first character."""
    return re.sub(r"=([0-9]+)", lambda m: "=%d" % (int(m.group(1)) + by), items) if items.startswith("[") else items


def without_clusters(items):
    return re.sub(r"=[0-9]+", "", items) if items.startswith("[") else items


def layout(fontprobe, sentence, face, size, locale, level, kerning, env):
    """fontprobe --layout's lines, or "exit N: ..." when it fails."""
    result = children.run([fontprobe, "--layout", sentence, "--font", face, "--size", str(size), "--locale", locale,
                      "--level", str(level), "--ligatures", "3", "--kerning", kerning],
                     capture_output=True, text=True, env=env)
    if result.returncode:
        return "exit %d: %s" % (result.returncode, result.stderr.strip())
    return result.stdout.strip()


def main():
    fontprobe, fontconfig = sys.argv[1], sys.argv[2]
    failures = cases = 0
    for key, locale, level, asked, sentence in sentences():
        env = dict(os.environ)
        if asked not in SYSTEM_FACES:
            env["FONTCONFIG_FILE"] = fontconfig
        characters = list(sentence)
        for kerning in ("on", "off"):
            for size in sorted({units for _, _, units in FACES.values()}):
                result = layout(fontprobe, sentence, asked, size, locale, level, kerning, env)
                if result.startswith("exit "):
                    cases += 1
                    failures += differs("%s kerning %s size %d" % (key, kerning, size), result, "")
                    continue
                for face, lines in face_runs(result):
                    if face not in FACES:
                        cases += 1
                        failures += differs("%s: a glyph of an unexpected face" % key, lines[0], "")
                        continue
                    path, index, units = FACES[face]
                    if units != size:
                        continue
                    ours = ours_as_hb("\n".join(lines), face)
                    clusters = [int(re.search(r"cluster=([0-9]+)", line).group(1)) for line in lines]
                    first, last = min(clusters), max(clusters)
                    # The run's characters: up to the first cluster of any later glyph.
                    later = [c for c in all_clusters(result) if c > last]
                    end = min(later) if later else len(characters)
                    text = "".join(characters[first:end])
                    command = ["hb-shape", "--no-glyph-names", "--cluster-level=2", "--remove-default-ignorables",
                               "--face-index=%d" % index, "--features=" + hb_features(key, kerning),
                               "--language=" + locale]
                    if script_of(key):
                        command.append("--script=" + script_of(key))
                    if level & 1:
                        command.append("--direction=rtl")
                    theirs = shifted(run(command + [path, text]), first)
                    if level & 1:
                        theirs = logical(theirs)
                    if script_of(key) == "Deva":
                        ours, theirs = without_clusters(ours), without_clusters(theirs)
                    cases += 1
                    failures += differs("%s %s %r kerning %s" % (key, face, text, kerning), ours, theirs)
    return summary(failures, cases)


def all_clusters(output):
    return [int(c) for c in re.findall(r"cluster=([0-9]+)", output)]


if __name__ == "__main__":
    sys.exit(main())
