#!/usr/bin/python3
"""fontprobe --family-names against fontTools' name records: the Windows
name (3, 1, 0x409), else (3, 0, 0x409), first; then every other Windows
Unicode or symbol family name record in table order; the Macintosh Roman
name only when there is no Windows one; names longer than 512 UTF-16
units left out.

    check_family_names.py FONTPROBE FONT[#face]..."""

import sys

from fontTools.ttLib import TTCollection, TTFont
import children


def expected(font):
    records = [r for r in font["name"].names if r.nameID == 1]
    names = []
    preferred = None
    for platform, encoding in ((3, 1), (3, 0)):
        for r in records:
            if (r.platformID, r.platEncID, r.langID) == (platform, encoding, 0x409):
                preferred = r
                break
        if preferred:
            break
    windows = ([preferred] if preferred else []) + [
        r for r in records if r.platformID == 3 and r.platEncID in (0, 1) and r is not preferred]
    for r in windows:
        text = r.string.decode("utf-16-be", errors="surrogatepass")
        if len(r.string) // 2 <= 512:
            names.append(text)
    if not windows:
        for r in records:
            if (r.platformID, r.platEncID, r.langID) == (1, 0, 0):
                if len(r.string) <= 512:
                    names.append(r.string.decode("mac_roman"))
                break
    return names


def faces(path):
    if path.endswith(".ttc"):
        return [(path + "#%d" % i, font) for i, font in enumerate(TTCollection(path).fonts)]
    return [(path, TTFont(path))]


def main():
    fontprobe = sys.argv[1]
    failures = 0
    checked = 0
    for path in sys.argv[2:]:
        for name, font in faces(path):
            result = children.run([fontprobe, name, "--family-names"], capture_output=True, text=True)
            ours = result.stdout.splitlines() if result.returncode == 0 else ["exit %d" % result.returncode]
            theirs = expected(font)
            checked += 1
            if ours != theirs or not theirs:
                failures += 1
                print("DIFFERS %s\n  fontprobe: %r\n  fontTools: %r" % (name, ours, theirs))
    print("%d of %d faces differ" % (failures, checked))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
