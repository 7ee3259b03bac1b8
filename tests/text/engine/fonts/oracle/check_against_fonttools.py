#!/usr/bin/python3
"""Compares what fontprobe reads from real fonts with fontTools' reading of
the same files (what a ttx dump shows): the chosen cmap over every code
point, each glyph's advances, side bearings and vertical origin, the line
metrics, baselines, OS/2 and post values, kern pairs, and for CFF faces the
CFF program (glyph count, each charstring's length and font dictionary, the
Private DICT values of every font dictionary).

    check_against_fonttools.py FONTPROBE FONT...

A collection is checked face by face. Prints one line per face and exits 1
on the first difference."""

import sys

from fontTools.ttLib import TTCollection, TTFont
import children

# The face's encoding order: (3, 10) first; when several records match, the
# last one wins.
ENCODING_ORDER = [(3, 10), (0, 4), (3, 1), (0, 3), (0, 2), (0, 1), (0, 0), (3, 0)]


def probe(fontprobe, path, *args):
    out = children.run([fontprobe, path] + list(args), check=True, capture_output=True, text=True).stdout
    return out.splitlines()


def em(units_per_em, n):
    return (units_per_em * n + 1024) // 2048


def chosen_cmap(font):
    tables = font["cmap"].tables
    for platform, encoding in ENCODING_ORDER:
        matching = [t for t in tables if (t.platformID, t.platEncID) == (platform, encoding)]
        if matching:
            return {cp: font.getGlyphID(name) % 65536 for cp, name in matching[-1].cmap.items() if cp <= 0x10FFFF}
    raise AssertionError("no usable cmap subtable")


def line_metrics(font):
    upem = font["head"].unitsPerEm
    hhea = font["hhea"] if "hhea" in font else None
    a, d, g = (hhea.ascent, hhea.descent, hhea.lineGap) if hhea else (0, em(upem, -558), 0)
    if "OS/2" in font and font["OS/2"].sTypoAscender > font["OS/2"].sTypoDescender:
        os2 = font["OS/2"]
        asc, desc, gap = os2.sTypoAscender, os2.sTypoDescender, os2.sTypoLineGap
        if d < 0 and hhea and desc >= 1:
            desc = -desc
        return asc, desc, gap, d
    if hhea:
        return a, d, g, d
    return em(upem, 1481), em(upem, -558), em(upem, 410), d


def base_coordinate(font, tag, vertical):
    if "BASE" not in font:
        return None
    base = font["BASE"].table
    axis = base.VertAxis if vertical else base.HorizAxis
    if axis is None or axis.BaseTagList is None:
        return None
    tags = axis.BaseTagList.BaselineTag
    if tag not in tags or not axis.BaseScriptList or not axis.BaseScriptList.BaseScriptRecord:
        return None
    values = axis.BaseScriptList.BaseScriptRecord[0].BaseScript.BaseValues
    if values is None:
        return None
    return values.BaseCoord[tags.index(tag)].Coordinate


def baselines(font, ascender, descender):
    upem = font["head"].unitsPerEm
    rows = []
    for vertical in (False, True):
        roman = base_coordinate(font, "romn", vertical)
        if roman is None:
            roman = -descender if vertical else 0
        ascent, descent = roman + ascender, roman + descender
        ideo = base_coordinate(font, "ideo", vertical)
        top = base_coordinate(font, "idtp", vertical)
        if top is None:
            top = ideo + upem if ideo is not None else ascent
        bottom = ideo if ideo is not None else descent
        centre = int((top + bottom) / 2)
        rows.append([top, centre, bottom, roman, ascent, descent])
    return rows


def expected_info(font, face_count):
    head = font["head"]
    upem = head.unitsPerEm
    asc, desc, gap, hhea_desc = line_metrics(font)
    info = {
        "faceCount": [face_count],
        "unitsPerEm": [upem],
        "lineMetrics": [asc, desc, gap],
        "hheaDescender": [hhea_desc],
        "bbox": [head.xMin, head.yMin, head.xMax, head.yMax],
        "headFlags": [head.flags],
        "macStyle": [head.macStyle],
        "indexToLocFormat": [head.indexToLocFormat],
    }
    rows = baselines(font, asc, desc)
    info["baselines.horizontal"] = rows[0]
    info["baselines.vertical"] = rows[1]
    info["ideographicEmBox"] = [rows[1][2], rows[0][2], rows[1][0], rows[0][0]]
    os2 = font["OS/2"]
    info["subscript"] = [os2.ySubscriptXSize, os2.ySubscriptYSize, os2.ySubscriptXOffset, os2.ySubscriptYOffset]
    info["superscript"] = [os2.ySuperscriptXSize, os2.ySuperscriptYSize, os2.ySuperscriptXOffset,
                           os2.ySuperscriptYOffset]
    info["strikeout"] = [os2.yStrikeoutPosition, os2.yStrikeoutSize]
    heights = os2.version >= 2 and len(font.reader["OS/2"]) >= 96
    x_height = os2.sxHeight if heights else 0
    cap_height = os2.sCapHeight if heights else 0
    info["xHeight"] = [x_height if x_height >= 1 else em(upem, 897)]
    info["capHeight"] = [cap_height if cap_height >= 1 else em(upem, 1333)]
    info["weightClass"] = [os2.usWeightClass]
    info["fsType"] = [os2.fsType - 65536 if os2.fsType >= 32768 else os2.fsType]
    info["panoseSerifStyle"] = [os2.panose.bSerifStyle]
    info["highContrast"] = [1 if 5 <= os2.panose.bContrast <= 9 else 0]
    post = font["post"]
    info["underline"] = [post.underlinePosition, post.underlineThickness]
    info["italicAngle"] = [int(post.italicAngle)]
    info["isFixedPitch"] = [post.isFixedPitch]
    info["isCFF"] = [0 if ("glyf" in font and "loca" in font) else int("CFF " in font)]
    info["numGlyphs"] = [font["maxp"].numGlyphs if ("glyf" in font and "loca" in font) else 0]
    info["hasGSUB"] = [int("GSUB" in font)]
    info["hasGPOS"] = [int("GPOS" in font)]
    info["hasVerticalMetrics"] = [int("vmtx" in font and "vhea" in font)]
    return info


def expected_advances(font, info):
    order = font.getGlyphOrder()
    hmtx = font["hmtx"].metrics
    vmtx = font["vmtx"].metrics if "vmtx" in font and "vhea" in font else None
    vorg = font["VORG"] if "VORG" in font else None
    glyf = font["glyf"] if "glyf" in font and "loca" in font else None
    upem = font["head"].unitsPerEm
    rows = []
    for i, name in enumerate(order):
        adv, lsb = hmtx[name]
        vadv, tsb = vmtx[name] if vmtx else (upem, 0)
        if vorg is not None:
            origin = vorg.VOriginRecords.get(name, vorg.defaultVertOriginY)
        elif vmtx and glyf is not None:
            g = glyf[name]
            origin = (g.yMax if g.numberOfContours != 0 else 0) + tsb
        else:
            origin = info["baselines.horizontal"][0]
        rows.append("%d %d %d %d %d %d" % (i, adv, lsb, vadv, tsb, origin))
    return rows


def kern_value(font, left, right):
    if "kern" not in font:
        return 0
    names = font.getGlyphOrder()
    total = 0
    for sub in font["kern"].kernTables:
        if sub.format != 0:
            continue
        coverage = sub.coverage
        if font["kern"].version == 1.0:
            usable = not (coverage & 0xC0) and getattr(sub, "tupleIndex", 0) == 0
        else:
            usable = (coverage & 7) == 1
        if usable:
            total += sub.kernTable.get((names[left], names[right]), 0)
    return total


def kern_pairs(font):
    if "kern" not in font:
        return [(1, 2), (3, 4)]
    order = {name: i for i, name in enumerate(font.getGlyphOrder())}
    pairs = []
    for sub in font["kern"].kernTables:
        if sub.format == 0:
            keys = sorted(sub.kernTable)
            pairs += [(order[l], order[r]) for l, r in keys[::max(1, len(keys) // 150)]]
    # And pairs no subtable lists.
    pairs += [(r, l) for l, r in pairs[:20]] + [(0, 0), (1, 1)]
    return pairs


def fixed(value):
    return int(round(value * 65536))


def close(got, want):
    """16.16 values equal, within one unit where the DICT holds a real."""
    return got == want or (abs(got - want) <= 1)


def check_cff(fontprobe, arg, label, font):
    cff = font["CFF "].cff
    top = cff.topDictIndex[0]
    cid = hasattr(top, "ROS")
    offsets = top.CharStrings.charStringsIndex.offsets
    lines = probe(fontprobe, arg, "--cff")
    head = lines[0].split()
    want_head = ["cff", "glyphs", str(len(offsets) - 1), "cid", str(int(cid)), "fontDicts",
                 str(len(top.FDArray) if cid else 0), "globalSubrs", str(len(cff.GlobalSubrs))]
    check(head == want_head, "%s: %s, fontTools gives %s" % (label, head, want_head))
    glyph_rows = 0
    for line in lines[1:]:
        words = line.split()
        if words[0] == "glyph":
            g, length, fd = int(words[1]), int(words[3]), int(words[5])
            want_fd = top.FDSelect[g] if cid else 0
            check(length == offsets[g + 1] - offsets[g] and fd == want_fd,
                  "%s: glyph %d length %d fd %d, fontTools gives %d and %d" %
                  (label, g, length, fd, offsets[g + 1] - offsets[g], want_fd))
            glyph_rows += 1
            continue
        fd = int(words[1])
        private = top.FDArray[fd].Private if cid else top.Private
        values = dict(zip(words[2::2], words[3::2]))
        arrays = {w.split(",")[0]: [int(v) for v in w.split(",")[1:]] for w in words[2:8]}
        for name, attr in (("blueValues", "BlueValues"), ("otherBlues", "OtherBlues"),
                           ("familyBlues", "FamilyBlues"), ("familyOtherBlues", "FamilyOtherBlues"),
                           ("stemSnapH", "StemSnapH"), ("stemSnapV", "StemSnapV")):
            want = [fixed(v) for v in (getattr(private, attr, None) or [])]
            got = arrays[name]
            check(len(got) == len(want) and all(close(a, b) for a, b in zip(got, want)),
                  "%s: fd %d %s %s, fontTools gives %s" % (label, fd, name, got, want))
        scalars = {
            "stdHW": fixed(private.StdHW) if getattr(private, "StdHW", None) is not None else -1,
            "stdVW": fixed(private.StdVW) if getattr(private, "StdVW", None) is not None else -1,
            "blueScale": fixed(private.BlueScale),
            "blueShift": fixed(private.BlueShift),
            "blueFuzz": fixed(private.BlueFuzz),
            "defaultWidthX": fixed(private.defaultWidthX),
            "nominalWidthX": fixed(private.nominalWidthX),
            "localSubrs": len(private.Subrs) if hasattr(private, "Subrs") else 0,
        }
        for name, want in scalars.items():
            check(close(int(values[name]), want), "%s: fd %d %s %s, fontTools gives %s" %
                  (label, fd, name, values[name], want))
    check(glyph_rows == len(offsets) - 1, "%s: %d glyph rows" % (label, glyph_rows))


def check(condition, message):
    if not condition:
        print("FAIL " + message)
        sys.exit(1)


def check_face(fontprobe, path, index, font, face_count):
    arg = "%s#%d" % (path, index)
    label = "%s face %d" % (path, index)

    got = {}
    for line in probe(fontprobe, arg, "--cmap"):
        cp, glyph = line.split()
        got[int(cp, 16)] = int(glyph)
    want = {cp: g for cp, g in chosen_cmap(font).items() if g}
    diff = [cp for cp in set(got) | set(want) if got.get(cp) != want.get(cp)]
    check(not diff, "%s: cmap differs at %s" % (label, ["U+%04X" % cp for cp in sorted(diff)[:5]]))

    info = {}
    for line in probe(fontprobe, arg, "--info"):
        key, *values = line.split()
        info[key] = [int(v) for v in values]
    for key, values in expected_info(font, face_count).items():
        check(info.get(key) == values, "%s: %s is %s, fontTools gives %s" % (label, key, info.get(key), values))

    advances = probe(fontprobe, arg, "--advances")
    want_advances = expected_advances(font, info)
    check(len(advances) == len(want_advances), "%s: %d glyph rows, not %d" % (label, len(advances),
                                                                           len(want_advances)))
    for a, b in zip(advances, want_advances):
        check(a == b, "%s: glyph metrics '%s', fontTools gives '%s'" % (label, a, b))

    pairs = kern_pairs(font)
    args = []
    for l, r in pairs:
        args += ["--kern", "%d,%d" % (l, r)]
    for line, (l, r) in zip(probe(fontprobe, arg, *args), pairs):
        value = int(line.split()[2])
        check(value == kern_value(font, l, r), "%s: kern %d %d is %d, fontTools gives %d" %
              (label, l, r, value, kern_value(font, l, r)))
    if "CFF " in font and not ("glyf" in font and "loca" in font):
        check_cff(fontprobe, arg, label, font)
    print("ok %s: %d mapped, %d glyphs, %d kern pairs" % (label, len(got), len(advances), len(pairs)))


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    fontprobe = argv[1]
    for path in argv[2:]:
        with open(path, "rb") as f:
            collection = f.read(4) == b"ttcf"
        fonts = TTCollection(path).fonts if collection else [TTFont(path)]
        for index, font in enumerate(fonts):
            check_face(fontprobe, path, index, font, len(fonts))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
