#!/usr/bin/env python3
"""Draws the lab's symbols as the movie's text form: draw_symbols.py OUT [--sheet].

Writes symbols.qvxs.in (the shapes, the clips with their frames, labels and
named children, and the SymbolClass line binding clips to class names), or
with --sheet the contact-sheet movie that places every clip on one stage.
Units are twips (20 a pixel); every clip is drawn centred on its origin.
symbols.qvxs.in is checked in; a test runs this script and compares."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from interface_texts import FACES, LANGUAGES, TEXTS, TOOLS  # noqa: E402

GLASS, GLASS_EDGE = "#d6ecf7cc", "#7fa7bd"
LIQUID, LIQUID_DARK = "#3a8fd6", "#2a6fb0"
FLAME, FLAME_CORE = "#ff9a1f", "#fff2b0"
PANEL, INK, STEEL, STEEL_DARK = "#f4f1ea", "#1e2a38", "#aab4bd", "#4c555e"
# The equation box: its lines are white, blue and grey on this.
EQUATION_BOX, EQUATION_EDGE = "#1e2a38", "#6f8294"


class Art:
    def __init__(self):
        self.lines = []
        self.next_id = 100
        self.bounds = {}    # id -> [xmin, xmax, ymin, ymax] of shapes and clips drawn so far
        self.open_clip = None
        self.classes = []   # (id, class name), in order
        self.sheet = []     # (id, class name) of the clips the contact sheet shows
        self.fonts = {}     # language -> id of its device font

    def new_id(self):
        self.next_id += 1
        return self.next_id

    def comment(self, text):
        self.lines.append("# " + text)

    # --- shapes -------------------------------------------------------------
    def shape(self, outlines, fill, line=None):
        """outlines: lists of absolute points, or ("q", control, anchor) items after the first point."""
        xs, ys = [], []
        path = []
        for n, outline in enumerate(outlines):
            start = outline[0]
            path.append(f"M {start[0]},{start[1]}")
            if n == 0:
                path.append("F1 1" + (" L 1" if line else ""))
            at = start
            xs.append(start[0]); ys.append(start[1])
            for item in outline[1:] + [start]:
                if isinstance(item, tuple) and item and item[0] == "q":
                    _, c, a = item
                    path.append(f"q {c[0] - at[0]},{c[1] - at[1]},{a[0] - c[0]},{a[1] - c[1]}")
                    xs += [c[0], a[0]]; ys += [c[1], a[1]]
                    at = a
                else:
                    if item != at:
                        path.append(f"l {item[0] - at[0]},{item[1] - at[1]}")
                    xs.append(item[0]); ys.append(item[1])
                    at = item
        i = self.new_id()
        pad = 40 if line else 0
        bounds = f"{min(xs) - pad},{max(xs) + pad},{min(ys) - pad},{max(ys) + pad}"
        lines = f" lines={line}" if line else ""
        self.bounds[i] = [min(xs) - pad, max(xs) + pad, min(ys) - pad, max(ys) + pad]
        self.lines.append(f'DefineShape version=3 id={i} bounds={bounds} fills={fill}{lines} path="{" ".join(path)}"')
        return i

    def rect(self, w, h, fill, line=None, x=0, y=0):
        l, t = x - w // 2, y - h // 2
        return self.shape([[(l, t), (l + w, t), (l + w, t + h), (l, t + h)]], fill, line)

    def rounded(self, w, h, r, fill, line=None, x=0, y=0):
        l, t, rr, b = x - w // 2, y - h // 2, x + w // 2, y + h // 2
        o = [(l + r, t), (rr - r, t), ("q", (rr, t), (rr, t + r)), (rr, b - r), ("q", (rr, b), (rr - r, b)),
             (l + r, b), ("q", (l, b), (l, b - r)), (l, t + r), ("q", (l, t), (l + r, t))]
        return self.shape([o], fill, line)

    def ellipse(self, rx, ry, fill, line=None, x=0, y=0):
        o = [(x + rx, y)]
        k = 1 / math.cos(math.pi / 8)
        for s in range(8):
            mid, end = (s + 0.5) * math.pi / 4, (s + 1) * math.pi / 4
            o.append(("q", (x + round(rx * k * math.cos(mid)), y + round(ry * k * math.sin(mid))),
                      (x + round(rx * math.cos(end)), y + round(ry * math.sin(end)))))
        return self.shape([o[:-1] + [("q", o[-1][1], o[0])]], fill, line)

    def circle(self, r, fill, line=None, x=0, y=0):
        return self.ellipse(r, r, fill, line, x, y)

    def polygon(self, points, fill, line=None):
        return self.shape([list(points)], fill, line)

    def flame(self, w, h, fill, line=None):
        """A teardrop standing on its round end, its tip up."""
        hw = w // 2
        o = [(0, -h // 2), ("q", (hw, -h // 6), (hw, h // 4)), ("q", (hw, h // 2), (0, h // 2)),
             ("q", (-hw, h // 2), (-hw, h // 4)), ("q", (-hw, -h // 6), (0, -h // 2))]
        return self.shape([o[:-1] + [o[-1]]], fill, line)

    def text_field(self, w, h, color="#1e2a38ff", corner=False):
        """A field centred on its origin, or with its origin at its top-left corner."""
        i = self.new_id()
        bounds = f"0,{w},0,{h}" if corner else f"{-w // 2},{w // 2},{-h // 2},{h // 2}"
        self.lines.append(f"DefineEditText id={i} bounds={bounds} flags=0x1000 color={color}")
        return i

    def font(self, language):
        """The device font of a language's texts, defined once."""
        if language not in self.fonts:
            i = self.new_id()
            self.lines.append(f'DefineFont version=2 id={i} name="{FACES[language]}"')
            self.fonts[language] = i
        return self.fonts[language]

    def label(self, w, h, text, language, size, color=INK + "ff", align=2, wrap=False):
        """A read-only device-font field centred on its origin holding text; align 0 left, 1 right, 2 centre."""
        i = self.new_id()
        flags = 0x1000 | 0x8 | (0x60 if wrap else 0)
        self.bounds[i] = [-w // 2, w // 2, -h // 2, h // 2]
        self.lines.append(f"DefineEditText id={i} bounds={-w // 2},{w // 2},{-h // 2},{h // 2} flags=0x{flags:x} "
                          f'font={self.font(language)} height={size} color={color} layout={align},0,0,0,0 text="{text}"')
        return i

    def texts(self, lines, cls=None, sheet=True):
        """A clip of one frame per language, labelled with its code, each frame holding the
        language's texts: lines of (key, x, y, w, h, size[, color[, wrap]])."""
        spans = []
        for k, language in enumerate(LANGUAGES):
            for key, x, y, w, h, size, *rest in lines:
                color = rest[0] if rest else INK + "ff"
                wrap = rest[1] if len(rest) > 1 else False
                spans.append((None, self.label(w, h, TEXTS[key][k], language, size, color, wrap=wrap), k + 1, k + 1, at(x, y)))
        return self.clip(cls, len(LANGUAGES), labels={k + 1: lang for k, lang in enumerate(LANGUAGES)}, spans=spans, sheet=sheet)

    # --- clips --------------------------------------------------------------
    def clip(self, cls, frames=1, labels=None, parts=(), named=(), hidden=(), spans=(), motion=None, sheet=True):
        """A sprite of 'frames' frames.

        parts: unnamed ids placed on frame 1 (back to front), each id or (id, matrix);
        named: (name, id) or (name, id, matrix) placed on frame 1 above the parts;
        hidden: the names among 'named' placed invisible (the code shows them);
        spans: (name or None, id, first, last[, matrix]) shown on frames first..last;
        motion: frame -> matrix of the first part on frames after the first."""
        labels = labels or {}
        i = self.new_id()
        self.open_clip = i
        self.lines.append(f"Sprite id={i} frames={frames}")
        for f in range(1, frames + 1):
            if f in labels:
                self.lines.append(f'FrameLabel name="{labels[f]}"')
            if f == 1:
                for d, p in enumerate(parts):
                    pid, m = p if isinstance(p, tuple) else (p, None)
                    self.place(1 + d, pid, None, m)
                for d, n in enumerate(named):
                    self.place(20 + d, n[1], n[0], n[2] if len(n) > 2 else None, visible=n[0] not in hidden)
            for d, s in enumerate(spans):
                if f == s[2]:
                    self.place(40 + d, s[1], s[0], s[4] if len(s) > 4 else None)
                if f == s[3] + 1:
                    self.lines.append(f"RemoveObject2 depth={40 + d}")
            if motion and parts and f > 1:
                self.lines.append(f"PlaceObject version=2 depth=1 move=1 matrix={matrix_text(motion(f))}")
            self.lines.append("ShowFrame")
        self.lines.append("EndSprite")
        self.open_clip = None
        if cls:
            self.classes.append((i, cls))
            if sheet:
                self.sheet.append((i, cls))
        return i

    def grow_bounds(self, cid, matrix):
        """Widens the open clip's bounds by a child's, placed by matrix (its rotation taken as none)."""
        if self.open_clip is None or cid not in self.bounds:
            return
        x, y, s, _ = matrix
        b = self.bounds[cid]
        mine = self.bounds.setdefault(self.open_clip, [x + b[0] * s, x + b[1] * s, y + b[2] * s, y + b[3] * s])
        mine[0], mine[1] = min(mine[0], x + b[0] * s), max(mine[1], x + b[1] * s)
        mine[2], mine[3] = min(mine[2], y + b[2] * s), max(mine[3], y + b[3] * s)

    def place(self, depth, cid, name=None, matrix=None, visible=True):
        # Only the third placement form carries the visibility.
        line = f"PlaceObject version={2 if visible else 3} depth={depth} id={cid}"
        if matrix:
            line += f" matrix={matrix_text(matrix)}"
        self.grow_bounds(cid, matrix or at(0, 0))
        if name:
            line += f' name="{name}"'
        if not visible:
            line += " visible=0"
        self.lines.append(line)


def at(x, y, s=1.0, r=0.0):
    """A placement: translate to (x, y), scale by s, rotate by r radians."""
    return (int(x), int(y), s, r)


def matrix_text(m):
    x, y, s, r = m
    c, n = s * math.cos(r), s * math.sin(r)
    return f"{c:.4f},{n:.4f},{-n:.4f},{c:.4f},{x},{y}"


def grow(frames, lo, hi, x=0, y=0):
    return lambda f: at(x, y, lo + (hi - lo) * (f - 1) / max(1, frames - 1))


def rise(frames, dy, dx=0):
    return lambda f: at(dx * (f - 1) / max(1, frames - 1), dy * (f - 1) / max(1, frames - 1))


def pulse(frames, lo, hi):
    return lambda f: at(0, 0, lo + (hi - lo) * (0.5 - 0.5 * math.cos(2 * math.pi * (f - 1) / max(1, frames - 1))))


def pictogram(a, name):
    """The shapes of a tool's small picture, about 1600 twips across, centred on the origin."""
    if name == "Burner":
        return [a.rounded(900, 500, 120, STEEL + "ff", "30:" + STEEL_DARK, y=500), a.rect(240, 500, STEEL_DARK + "ff", y=100),
                a.flame(620, 900, FLAME + "ff"), a.flame(280, 440, FLAME_CORE + "ff")]
    if name == "Match":
        return [a.polygon([(-560, 620), (-480, 700), (260, -40), (180, -120)], "#d9b47aff", "20:#8a6a3a"),
                a.ellipse(170, 220, "#c83a2aff", x=250, y=-150), a.flame(360, 620, FLAME + "ee")]
    if name == "Lid":
        return [a.polygon([(-560, -280), (560, -280), (480, 700), (-480, 700)], GLASS, "30:" + GLASS_EDGE),
                a.rounded(1400, 220, 100, STEEL + "ff", "30:" + STEEL_DARK, y=-420), a.rect(300, 160, STEEL_DARK + "ff", y=-600)]
    if name == "Zivuru":
        phone = lambda x: a.rounded(520, 900, 90, "#ffffffff", "30:" + INK, x=x, y=0)
        return [phone(-520), phone(520), a.polygon([(-200, -90), (80, -90), (80, -220), (300, 0), (80, 220), (80, 90), (-200, 90)],
                                                   LIQUID + "ff")]
    if name == "Blender":
        return [a.polygon([(-620, -60), (0, -180), (620, -60), (620, 60), (0, 180), (-620, 60)], "#c7ced4ff", "20:" + STEEL_DARK),
                a.polygon([(-60, -620), (60, -620), (180, 0), (60, 620), (-60, 620), (-180, 0)], "#c7ced4ff", "20:" + STEEL_DARK),
                a.circle(200, STEEL + "ff", "30:" + STEEL_DARK)]
    if name == "Separator":
        # A separating funnel: a pear of glass holding two layers, its stopper and its tap.
        pear = lambda top, bottom: [(-90, top), (90, top), ("q", (560, bottom - 260), (0, bottom)), ("q", (-560, bottom - 260), (-90, top))]
        return [a.shape([pear(-700, 380)], GLASS, "30:" + GLASS_EDGE), a.shape([[(-330, -120), (330, -120), ("q", (420, 120), (0, 330)),
                                                                             ("q", (-420, 120), (-330, -120))]], LIQUID + "ff"),
                a.shape([[(-250, -380), (250, -380), (330, -120), (-330, -120)]], "#f2d35bff"),
                a.rect(70, 320, GLASS_EDGE + "ff", y=540), a.rect(260, 80, STEEL_DARK + "ff", y=560), a.rounded(220, 120, 50, STEEL_DARK + "ff", y=-760)]
    if name == "Condensor":
        # A condenser: a glass jacket round a coiled tube, cold water in at the bottom and out at the top.
        coil = [a.ellipse(200, 70, "#00000000", "30:#5a9bd6", y=-420 + 120 * k) for k in range(8)]
        return [a.rounded(520, 1300, 200, GLASS, "30:" + GLASS_EDGE), a.rect(60, 1500, "#5a9bd6ff")] + coil + [
                a.rect(300, 90, "#5a9bd6ff", x=400, y=480), a.rect(300, 90, "#5a9bd6ff", x=-400, y=-480),
                a.circle(110, "#e8f6ffff", "20:#5a9bd6", x=-560, y=-480)]
    if name == "Filter":
        return [a.polygon([(-640, -520), (640, -520), (90, 200), (90, 640), (-90, 640), (-90, 200)], GLASS, "30:" + GLASS_EDGE),
                a.polygon([(-480, -400), (480, -400), (0, 160)], "#f1ece0ff", "20:#b9b19c")]
    if name == "Meter":
        return [a.rounded(460, 1300, 220, "#ffffffff", "30:" + INK), a.circle(230, "#d6453aff", y=420),
                a.rect(110, 760, "#d6453aff", y=-60)] + [a.rect(160, 30, INK + "ff", x=140, y=-460 + 180 * k) for k in range(4)]
    return [a.circle(600, "#ffffffaa", "30:" + INK)]


def burner_flames(a):
    """A row of 16 gas flames standing on their origin: blue roots, orange
    tongues and pale cores, each flickering at its own pace over 12 frames."""
    root, tongue, core = a.flame(240, 220, "#4f7fe0dd"), a.flame(420, 900, FLAME + "dd"), a.flame(190, 400, FLAME_CORE + "ee")
    spans = []
    for f in range(1, 13):
        for k in range(16):
            tall = 0.85 + 0.15 * math.sin(k * 2.3) + 0.12 * math.sin(2 * math.pi * f / 12 + k * 1.1)
            x = 400 + 800 * k
            spans += [(None, tongue, f, f, at(x, -450 * tall, tall)), (None, root, f, f, at(x, -110, 1.0)),
                      (None, core, f, f, at(x, -330 * tall, tall))]
    return a.clip(None, 12, spans=spans)


def draw(a):
    a.comment("The lab's symbols, drawn for a 640 x 1136 stage; text fields are empty and filled by the code.")

    # Flames, smoke and sparks, used by the effects below.
    a.comment("Flame particles of the match: dots that follow the finger, fly off, or flare.")
    dot = a.flame(260, 420, FLAME + "dd")
    core = a.flame(120, 200, FLAME_CORE + "ff")
    dot26 = a.clip("main_5_zva.iFlameDot_26", 19, parts=[dot, core], motion=pulse(19, 0.8, 1.2))
    dot27 = a.clip("main_5_zva.iFlameDotExt_27", 41, parts=[a.circle(90, FLAME + "cc")], motion=rise(41, -900, 120))
    dot28 = a.clip("main_5_zva.iFlameDotBlast_28", 7, parts=[a.circle(200, FLAME_CORE + "cc")], motion=grow(7, 0.4, 2.2))
    a.comment("iFlame: 1 unlit, 2 burning, 3 going out; its class stops at 1 and 3.")
    iflame = a.clip("iFlame", 3, spans=[(None, dot26, 2, 2), (None, dot28, 2, 2), (None, dot27, 3, 3)])

    puff = a.circle(420, "#c9cfd6aa")
    star = a.circle(140, "#fff6c8dd")
    smoke2 = a.clip("main_5_zva.Smoke2_62", 67, parts=[puff], motion=lambda f: at(0, -14 * f, 0.3 + f / 60))
    smokestar = a.clip("main_5_zva.SmokeStar_63", 40, parts=[star], motion=rise(40, -1400, 200))
    fire = a.flame(700, 1100, "#ff7a1fcc")
    smokeflame = a.clip("main_5_zva.SmokeFlame_29", 78, parts=[fire, a.flame(360, 600, FLAME_CORE + "cc")],
                        motion=lambda f: at(0, 0, 0.8 + 0.25 * math.sin(f / 3)))
    ign = a.clip("main_5_zva.MoreIgnEffect_30", 13, parts=[a.circle(300, FLAME_CORE + "aa")], motion=grow(13, 0.5, 1.6))

    a.comment("Effect: 1 idle; BigExplosion 2-10; SmallBurn 11-51 (loops 25-40); LargeBurn 52-93 (loops 65-80);")
    a.comment("its class returns to 1 at 10, 51 and 93.")
    blast = a.circle(1800, "#ffd54acc")
    ring = a.circle(1200, "#ff7a1f99")
    a.clip("Effect", 93, labels={2: "BigExplosion", 11: "SmallBurn", 52: "LargeBurn"},
           spans=[(None, blast, 2, 10), (None, ring, 3, 10, at(0, 0, 1.3)), (None, ign, 2, 10),
                  (None, smokeflame, 11, 51, at(0, 0, 0.5)), (None, smoke2, 11, 51, at(0, -300, 0.6)),
                  (None, smokeflame, 52, 93), (None, smoke2, 52, 93, at(0, -600)), (None, smokestar, 52, 93)])

    # The piece's picture.
    a.comment("ImageColor: frames 1-30 solid lumps, 31 library liquid, 32 coloured gas, 34 metal, 35 non-metal,")
    a.comment("36 colourless gas, 37 vessel liquid; 31 and 37 hold the liquid as 'body'.")
    lumps = [a.polygon([(round(520 * (0.75 + 0.25 * math.sin(k * 7 + n)) * math.cos(k * math.pi / 4)),
                         round(520 * (0.75 + 0.25 * math.sin(k * 7 + n)) * math.sin(k * math.pi / 4))) for k in range(8)],
                       "#d9d9d9ff", "20:#8a8f99") for n in range(30)]
    drop_body = a.clip(None, 1, parts=[a.flame(700, 1000, "#ffffffff")])
    metal = a.polygon([(-560, -240), (-200, -480), (540, -320), (600, 260), (120, 480), (-520, 300)], "#c7ced4ff", "30:#6b747c")
    nonmetal = a.polygon([(-420, -520), (460, -380), (560, 420), (-100, 560), (-560, 120)], "#e0d9c6ff", "30:#8a8270")
    gas = a.circle(560, "#ffffff88")
    # A liquid's drop is tinted and made transparent by its colour; its glass
    # rim and the light on it stay, so a colourless liquid still shows.
    drop_rim = a.flame(700, 1000, "#ffffff00", "24:#ffffffb0")
    drop_light = a.ellipse(70, 150, "#ffffffcc", x=-150, y=120)
    drop_glint = a.circle(40, "#ffffffee", x=140, y=300)
    # A gas is a cloud of bubbles, rings that show whether it is coloured or not.
    rings = [a.circle(r, "#ffffff22", "20:#ffffffcc", x=x, y=y) for r, x, y in [(150, -230, -160), (110, 220, -240), (90, 120, 250), (70, -140, 300)]]
    spans = [(None, lumps[f - 1], f, f) for f in range(1, 31)]
    spans += [("body", drop_body, 31, 31), (None, drop_rim, 31, 31), (None, drop_light, 31, 31), (None, drop_glint, 31, 31),
              (None, gas, 32, 33), (None, metal, 34, 34), (None, nonmetal, 35, 35),
              (None, a.circle(560, "#ffffff33", "20:#ffffff"), 36, 36), ("body", drop_body, 37, 37, at(0, 0, 1.2)),
              (None, drop_rim, 37, 37, at(0, 0, 1.2)), (None, drop_light, 37, 37, at(0, 0, 1.2))]
    spans += [(None, ring, 32, 33) for ring in rings] + [(None, ring, 36, 36) for ring in rings]
    image_color = a.clip(None, 37, spans=spans)
    a.clip("com.zent.physical.main.Material", 1, named=[("ImageColor", image_color)])
    material = a.classes[-1][0]

    mask_rect = a.rect(1400, 1400, "#ffffffff", x=0, y=700)
    qmask = a.clip(None, 1, named=[("Mask", mask_rect)])
    effect = [i for i, c in a.classes if c == "Effect"][0]
    a.comment("Mass: a solid piece; que0 the picture, que1 its copy under the liquid, ques the shadow.")
    a.clip("com.zent.physical.main.Mass", 1, named=[("qMask", qmask), ("ques", material, at(60, 80, 1.0)), ("que0", material), ("que1", material),
                             ("movEffect", effect)])

    # The vessel's liquid and its effects.
    a.clip("LiquidBase", 1, parts=[a.ellipse(6400, 900, LIQUID_DARK + "ff")])
    stream = a.rect(240, 4000, LIQUID + "cc", x=0, y=-2000)
    a.comment("PourIn: 1 idle, a clear stream (the code stretches the clip to the surface every frame, so it keeps its")
    a.comment("size); 2-9 the stream starts (its class stops at 9); 10-16 it ends and returns to 1.")
    clear_stream = a.rect(240, 4000, "#ffffff00", x=0, y=-2000)
    a.clip("PourIn", 16, spans=[(None, clear_stream, 1, 1, at(0, 0, 0.05))]
           + [(None, stream, f, f, at(0, 0, min(1.0, (f - 1) / 8) if f <= 9 else max(0.05, 1 - (f - 9) / 7))) for f in range(2, 17)])
    a.clip("Bubble", 1, parts=[a.circle(200, "#ffffff55", "20:#ffffffcc"), a.circle(50, "#ffffffdd", x=-80, y=-80)])
    a.clip("AirBubble", 1, parts=[a.circle(160, "#ffffff33", "20:#ffffff99")])
    a.clip("FreezeEffect", 1, parts=[a.polygon([(0, -300), (80, -80), (300, 0), (80, 80), (0, 300), (-80, 80), (-300, 0), (-80, -80)], "#e8f6ffdd")])
    a.clip("SolutionEffect", 1, parts=[a.ellipse(120, 420, "#ffffff66")])
    a.clip("Spark", 1, parts=[a.circle(80, FLAME_CORE + "ff"), a.circle(160, FLAME + "66")])
    a.clip("Leak", 45, parts=[a.ellipse(500, 160, LIQUID + "cc")], motion=lambda f: at(0, 0, 0.2 + f / 30))
    a.clip("LiquidDrop", 12, parts=[a.flame(300, 440, LIQUID + "ee")], motion=rise(12, 900))
    a.clip("Smoke", 1, named=[("g", a.clip(None, 1, parts=[puff]))])
    a.clip("Vortex", 1, named=[("vortex", a.clip(None, 1, parts=[a.ellipse(1600, 500, LIQUID + "44", "60:" + LIQUID_DARK),
                                                                 a.ellipse(900, 280, LIQUID + "66", "40:" + LIQUID_DARK)]))])
    a.clip("GasReagent", 11, parts=[a.circle(500, "#e6f2e0aa")], motion=grow(11, 0.3, 2.0))

    # Instruments.
    a.clip("Heater", 1, named=[("movHeater", iflame)])
    a.comment("The bars and glows of the burner and the condenser stand on their origin at their left end:")
    a.comment("their strips place them one page in.")
    a.clip("BurnerLine", 1, parts=[a.rect(12800, 300, STEEL_DARK + "ff", x=6400, y=-150)])
    a.comment("BurnerLight: the glow of the bar and movFlames, a row of gas flames standing on the bar's top (its origin),")
    a.comment("flickering over 12 frames; the burner fades the light in as it lights and grows the flames from low to full.")
    a.clip("BurnerLight", 1, parts=[a.rect(12800, 300, "#ff7a1f88", x=6400, y=-150), a.rect(12800, 100, FLAME_CORE + "cc", x=6400, y=-150)],
           named=[("movFlames", burner_flames(a), at(0, -300))])
    a.comment("CoolerLine: the condenser's jacket, a pipe with a coolant coil wound along it; CoolerLight frosts it over.")
    a.comment("The strips are stretched about 5.6 times in height: the coil and the frost are drawn flat to come out round.")
    coil = [a.ellipse(260, 46, "#00000000", "16:#cfe9ffcc", x=400 + 800 * k, y=-150) for k in range(16)]
    a.clip("CoolerLine", 1, parts=[a.rect(12800, 300, "#5a7c99ff", x=6400, y=-150), a.rect(12800, 60, "#9cc3e0ff", x=6400, y=-250)] + coil)
    frost = a.polygon([(0, -24), (40, -8), (130, 0), (40, 8), (0, 24), (-40, 8), (-130, 0), (-40, -8)], "#ffffffdd")
    a.clip("CoolerLight", 1, parts=[a.rect(12800, 300, "#8fd3ff88", x=6400, y=-150), a.rect(12800, 100, "#e8f6ffcc", x=6400, y=-150)]
           + [(frost, at(800 * k + 400, -150 - 60 * math.sin(k * 1.7), 0.6 + 0.3 * math.cos(k))) for k in range(16)])
    a.comment("FilterLight: a band of filter paper, crimped along both edges and showing its fibres;")
    a.comment("CapLight: a glass lid with a steel rim, a highlight and a knob; SeparatorImage: a perforated plate.")
    crimp = lambda y, d: [(x, y + (d if k % 2 else 0)) for k, x in enumerate(range(-6400, 6401, 200))]
    paper = a.polygon(crimp(-240, 60) + list(reversed(crimp(240, -60))), "#f1ece0ee", "20:#b9b19c")
    fibres = [a.rect(260 + 90 * (k % 3), 16, "#cfc6ad", x=-6000 + 470 * k, y=-110 + 70 * (k * 5 % 4)) for k in range(26)]
    a.clip("FilterLight", 1, parts=[paper] + fibres)
    a.clip("CapLight", 1, parts=[a.rounded(13000, 600, 280, GLASS, "40:" + STEEL_DARK), a.rounded(12400, 140, 70, STEEL + "ff", y=-200),
                                 a.rounded(9000, 60, 30, "#ffffffbb", x=-1200, y=40), a.rounded(1400, 300, 140, STEEL + "ff", "30:" + STEEL_DARK, y=-420)])
    holes = [a.circle(45, STEEL_DARK + "ff", x=-6000 + 400 * k, y=0) for k in range(31)]
    a.clip("SeparatorImage", 1, parts=[a.rect(12800, 200, "#c7ced4ee", "20:" + STEEL_DARK)] + holes)
    a.clip("BlenderBlade", 1, named=[("blade", a.polygon([(-900, -60), (0, -160), (900, -60), (900, 60), (0, 160), (-900, 60)], "#c7ced4ff", "20:" + STEEL_DARK)),
                                     ("bevel", a.circle(260, STEEL + "ff", "30:" + STEEL_DARK))])
    a.clip("BlenderLight", 1, parts=[a.circle(400, "#8fd3ff66")])

    line = a.rect(60, 1200, GLASS_EDGE + "ff")
    back = a.rect(600, 1200, GLASS)
    corner = lambda: a.clip(None, 1, named=[("movBack", back), ("movLine", line, at(-270, 0))])
    plain_corner = lambda: a.clip(None, 1, parts=[a.shape([[(-300, -300), (300, -300), ("q", (-300, -300), (-300, 300))]], GLASS)])
    a.clip("CapCorner", 1, named=[("movLeftCorner", corner(), at(-6000, 0)), ("movRightCorner", corner(), at(6000, 0, -1.0))])
    a.clip("FilterCorner", 1, named=[("movLeftCorner", plain_corner(), at(-6000, 0)), ("movRightCorner", plain_corner(), at(6000, 0, -1.0))])
    a.clip("RoundCorner", 1, named=[("movLeftCorner", plain_corner(), at(-6000, 0)), ("movRightCorner", plain_corner(), at(6000, 0, -1.0))])

    ruler_ticks = [a.rect(300 if k % 5 == 0 else 160, 30, INK + "aa", x=-150 + (75 if k % 5 else 0), y=-9000 + k * 900) for k in range(21)]
    a.clip("Ruler", 1, parts=[a.rect(400, 18400, "#ffffff33")] + ruler_ticks)
    a.clip("MeterBar", 1, parts=[a.rect(200, 2000, LIQUID + "ff")])
    a.comment("Background: the vessel's glass, lit from the left: a broad and a thin highlight down the left wall,")
    a.comment("a thin one down the right wall and the walls' darker edges.")
    a.comment("Its origin is the screen's top-left corner, as the root timeline places it.")
    a.clip("Background", 1, parts=[a.rect(12800, 22720, "#e9eef2ff", x=6400, y=11360), a.rect(80, 22720, "#c9d6dfff", x=40, y=11360),
                                   a.rect(80, 22720, "#c9d6dfff", x=12760, y=11360),
                                   a.rounded(700, 20800, 350, "#ffffff99", x=900, y=11360), a.rounded(160, 20000, 80, "#ffffffcc", x=1600, y=11360),
                                   a.rounded(200, 19000, 100, "#ffffff88", x=12200, y=11360)])
    a.clip("Bevel", 1, parts=[a.rounded(2000, 2000, 300, "#ffffff22", "30:#ffffff88")])
    a.clip("Masker", 1, parts=[a.rect(2000, 2000, "#000000ff")])
    # The shelf's backdrop has its origin at its top-left corner, as the shelf does.
    a.clip("ContentMask", 1, parts=[(a.rect(12800, 22720, "#1e2a38cc"), at(6400, 11360))])

    # Shelf and panels.
    name_label = a.clip("com.zent.ui.main.ReagentName", 1, named=[("txtName", a.text_field(2400, 440, "#f4f1e8ff")), ("txtName2", a.text_field(2400, 360, "#f4f1e8ff"), at(0, 420))])
    a.clip("com.zent.ui.main.Letterph", 1, parts=[a.rounded(900, 900, 200, PANEL + "ff", "20:" + INK)], named=[("txtLetter", a.text_field(800, 800))])
    help_box = a.clip(None, 1, parts=[a.rounded(1600, 500, 150, "#fff6c8ee", "20:" + INK)])
    a.clip("com.zent.ui.main.Reagent", 1, parts=[a.rounded(2000, 2000, 300, "#ffffff22")],
           named=[("que0", material), ("txt", name_label, at(0, -1300)), ("HelpBox", help_box, at(0, 1200))])
    a.clip("LiquidReagent", 1, named=[("que0", material)])
    box = a.rounded(3000, 700, 200, "#ffffffff")
    box_up = a.rounded(3000, 700, 200, "#fff6c8ff")
    mov_box = a.clip(None, 3, spans=[(None, box, 1, 1), (None, box_up, 2, 2), (None, box, 3, 3, at(0, 0, 1.1))])
    a.comment("Selector: movBox frame 1 the box for a piece, 2 for a label near the top.")
    a.clip("Selector", 1, named=[("movBox", mov_box), ("txt", name_label)])
    button = lambda color: a.clip(None, 1, parts=[a.rounded(1800, 600, 200, color, "20:" + INK)])
    a.clip("InfoBox", 1, named=[("movBox", a.clip(None, 1, parts=[a.rounded(11000, 4000, 300, EQUATION_BOX + "f4", "30:" + EQUATION_EDGE)])),
                                ("txtInfo", a.text_field(10400, 3400)),
                                ("btnCancel", button("#e6ecf1ff"), at(-2000, 2600)), ("btnSave", button("#cfe8f5ff"), at(2000, 2600))])
    # The meter places its columns left of its origin, which rests on the
    # screen's right edge when it is in, by their top-left corners.
    a.clip("MeterBox", 1, parts=[a.rect(12800, 22720, INK + "e0", x=-6400, y=11360)],
           named=[("txtInfo2", a.text_field(1200, 20000, "#f4f1e8ff", corner=True), at(100, -10000)),
                  ("txtInfo", a.text_field(1200, 20000, "#f4f1e8ff", corner=True), at(1300, -10000))])
    a.clip("SectionSelect", 1, named=[("Bar", a.clip(None, 1, parts=[a.rect(12000, 120, INK + "66")])),
                                      ("Mask", a.clip(None, 1, parts=[a.rect(12000, 800, "#ffffffff")])),
                                      ("movFlipper", a.clip(None, 1, parts=[a.rounded(2400, 600, 300, "#ffffffcc")]))])

    # Language-drawn texts and the tool demonstrations.
    a.comment("Each movTxt: one frame per interface language, labelled with its code, holding that language's texts")
    a.comment("in its device font; toolText is the settings page's title.")
    tool_text = a.texts([("tools", 0, -260, 9000, 760, 600), ("tools_hint", 0, 420, 9000, 520, 320)], cls="toolText")
    names = {n: a.texts([(n, 0, 0, 2800, 460, 300)], sheet=False) for n in TOOLS}
    pictures = {n: pictogram(a, n) for n in TOOLS}
    tile = a.rounded(2200, 2200, 300, "#ffffffff", "30:" + STEEL_DARK)
    # The five tools with an icon carry their caption there; the other four in the button.
    with_icon = ["Blender", "Condensor", "Filter", "Meter", "Separator"]
    grid = {n: (-3000 + 3000 * (k % 3), -2600 + 3300 * (k // 3)) for k, n in enumerate(TOOLS)}
    buttons = [("btn" + n, a.clip(None, 1, parts=[tile] + pictures[n],
                                  named=[] if n in with_icon else [("movTxt", names[n], at(0, 1420))]), at(*grid[n]))
               for n in TOOLS]
    icons = [("icon" + n, a.clip(None, 1, named=[("movTxt", names[n])]), at(grid[n][0], grid[n][1] + 1420)) for n in with_icon]
    animation = a.clip("main_5_zva.ToolAnimation_82", 1, named=buttons + icons + [("movTxt", tool_text, at(0, -5200))])
    a.comment("Setting: the sheet stands on its origin at its bottom edge; the page places it half a screen down.")
    bar = a.rect(460, 70, "#ffffffff")
    close_mark = a.clip(None, 1, parts=[a.circle(400, INK + "ff"), (bar, at(0, 0, 1.0, math.pi / 4)), (bar, at(0, 0, 1.0, -math.pi / 4))])
    a.clip("Setting", 1, named=[("back", a.clip(None, 1, parts=[a.rect(12800, 22720, PANEL + "f6", y=-11360)])),
                                ("Animation", animation), ("btnClose", close_mark, at(5400, -7400))])
    demos = []
    for k, n in enumerate(TOOLS):
        hand = a.circle(300, "#f2c9a8ff", "20:#8a6a50")
        frame = a.rounded(11600, 9000, 400, "#ffffff00")
        help_text = a.texts([(n, 0, -3900, 10400, 700, 520), (n + "_help", 0, 2600, 10400, 1500, 380, INK + "ff", True),
                             ("tap_to_close", 0, 3900, 10400, 500, 280, STEEL_DARK + "ff")], sheet=False)
        art = [(p, at(0, -800, 2.2)) for p in pictures[n]]
        demo = a.clip(None, 30, parts=[(hand, at(-1600, 400))] + [frame] + art, named=[("movTxt", help_text)],
                      motion=lambda f: at(-1600 + 3200 * (f - 1) / 29, 400 - 1200 * math.sin(math.pi * (f - 1) / 29)))
        demos.append((n, demo))
    a.comment("VideoShow: the nine demonstrations, each an animation from frame 2.")
    a.clip("VideoShow", 1, named=[("back", a.clip(None, 1, parts=[a.rect(12800, 12000, "#fffffffa")]))] + demos)

    # Icons of the document class.
    a.comment("MenuIcon and ZivuruIcon: frames 1, 2 and 11 are the looks the code picks.")
    flask = a.polygon([(-200, -700), (200, -700), (200, -200), (600, 600), (-600, 600), (-200, -200)], GLASS, "40:" + INK)
    flask_full = a.polygon([(-420, 200), (420, 200), (600, 600), (-600, 600)], LIQUID + "ff")
    a.comment("MenuIcon: 1 the empty flask; 2-11 (the shelf open) a smaller full one up in the corner, clear of the labels.")
    small = at(260, -260, 0.6)
    a.clip("MenuIcon", 11, spans=[(None, flask, 1, 1), (None, flask, 2, 11, small), (None, flask_full, 2, 11, small)])
    tools = a.clip("main_5_zva.ZivUruTools_7", 8, named=[("Back", a.circle(700, "#ffffffcc", "30:" + INK))],
                   spans=[(None, a.circle(300, LIQUID + "ff"), 2, 8)])
    mute = a.clip("main_5_zva.MuteZivuru_6", 2, spans=[(None, a.rect(900, 120, "#d6453aff"), 2, 2, at(0, 0, 1, 0.7))])
    a.clip("ZivuruIcon", 20, named=[("ZivUruTools", tools), ("movMute", mute)],
           spans=[(None, a.circle(900, "#3ab07a55"), 11, 20)])
    a.comment("TutorialIcon: the badge iconNew starts hidden; the first run shows it.")
    a.clip("TutorialIcon", 2, parts=[a.circle(700, "#ffffffcc", "30:" + INK)], named=[("iconNew", a.clip(None, 1, parts=[a.circle(200, "#d6453aff")]), at(500, -500))],
           hidden={"iconNew"}, spans=[(None, a.rect(120, 600, INK + "ff"), 2, 2)])
    a.clip("InfoIcon2", 2, parts=[a.circle(700, "#ffffffcc", "30:" + INK)], spans=[(None, a.circle(120, INK + "ff"), 2, 2)])
    a.clip("ArrowIn", 1, named=[("arrow", a.clip(None, 1, parts=[a.polygon([(0, -800), (500, 0), (160, 0), (160, 800), (-160, 800), (-160, 0), (-500, 0)], "#ffffffee", "30:" + INK)]))])
    a.comment("welcome: the first run's banner; its movTxt carries the greeting in each language.")
    greeting = a.texts([("welcome", 0, -420, 8400, 720, 560), ("welcome_hint", 0, 420, 8400, 900, 340, INK + "ff", True)], sheet=False)
    a.clip("welcome", 1, parts=[a.rounded(9000, 2400, 300, PANEL + "f6", "30:" + INK)],
           named=[("txtDemo", a.text_field(8400, 800), at(0, -400)), ("txtDemo2", a.text_field(8400, 800), at(0, 500)),
                  ("movTxt", greeting)])
    a.clip("dragger", 1, parts=[a.circle(300, "#ffffff66")])
    a.clip("infoIcon", 1, parts=[a.circle(300, "#ffffff66"), a.rect(80, 300, INK + "ff")])
    a.comment("NameDisplay, Title and popUp: the name label, the shelf's page title and the chemical card.")
    a.clip("NameDisplay", 1, named=[("txtName", a.text_field(9000, 700, "#1e2a38ff"))])
    title_words = a.texts([("shelf", 0, 0, 5600, 640, 460, "#f4f1e8ff")], sheet=False)
    a.clip("Title", 1, parts=[a.rounded(6000, 760, 380, INK + "e6", "20:" + EQUATION_EDGE)], named=[("movTxt", title_words)])
    card_words = a.texts([("card", 0, 0, 8000, 600, 400)], sheet=False)
    a.clip("popUp", 1, parts=[a.rounded(9000, 5200, 360, PANEL + "fa", "30:" + INK), a.rect(8200, 30, INK + "66", y=-1700)],
           named=[("movTxt", card_words, at(0, -2150)), ("txtName", a.text_field(8000, 800), at(0, -1000)),
                  ("txtInfo", a.text_field(8000, 2800), at(0, 900))])
    a.comment("Logo_1: plays once, growing in, then shrinking away by frame 90, before the welcome banner;")
    a.comment("its class stops and hides it at 107.")
    logo = a.clip(None, 1, parts=[flask, flask_full])
    logo_scale = lambda f: min(1.0, 0.2 + f / 30, max(0.0, (90 - f) / 15))
    a.clip("main_5_zva.Logo_1", 107, spans=[(None, logo, f, f, at(0, 0, round(logo_scale(f), 4))) for f in range(1, 90)])


def symbols_text():
    a = Art()
    draw(a)
    a.lines.append("SymbolClass symbols=" + ",".join(f'{i}:"{c}"' for i, c in a.classes))
    return "\n".join(a.lines) + "\n"


def sheet_text():
    """Every named clip on a 640 x 1136 stage in a grid, scaled to fit its cell; the root timeline runs
    as long as the longest clip, so frame N of the sheet shows every clip at its own frame N."""
    a = Art()
    draw(a)
    out = ["movie version=23 frame=0,12800,0,22720 rate=30", "FileAttributes flags=0x08", "SetBackgroundColor color=#e9eef2"]
    out += a.lines
    columns, cell_w, cell_h = 6, 12800 // 6, 22720 // 12
    # Each cell: the clip in its upper part, its class name under it.
    labels, places = [], []
    for n, (cid, cls) in enumerate(a.sheet):
        b = a.bounds.get(cid, [-1000, 1000, -1000, 1000])
        scale = min(0.85 * cell_w / max(1, b[1] - b[0]), 0.7 * cell_h / max(1, b[3] - b[2]), 1.0)
        x = cell_w * (n % columns) + cell_w // 2 - scale * (b[0] + b[1]) / 2
        y = cell_h * (n // columns) + cell_h * 2 // 5 - scale * (b[2] + b[3]) / 2
        places.append(f"PlaceObject version=2 depth={2 * n + 1} id={cid} matrix={matrix_text(at(x, y, round(scale, 4)))}")
        label = a.new_id()
        labels.append(f"DefineEditText id={label} bounds=0,{cell_w},0,240 flags=0x1008 font={a.font('en')} height=150 "
                      f'color={INK}ff layout=2,0,0,0,0 text="{cls.split(".")[-1]}"')
        places.append(f"PlaceObject version=2 depth={2 * n + 2} id={label} "
                      f"matrix={matrix_text(at(cell_w * (n % columns), cell_h * (n // columns) + cell_h - 260))}")
    out += labels + places
    out += ["ShowFrame"] * 107 + ["End"]
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    text = sheet_text() if "--sheet" in sys.argv[2:] else symbols_text()
    with open(sys.argv[1], "w") as f:
        f.write(text)
