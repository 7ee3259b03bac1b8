// PointTransform and ConvertColor on the typed layer. The colour
// conversions keep their two deliberate quirks: a negative hue (red
// maximal, blue above green) is clamped to 0, not wrapped, and a grey's
// components from HSBToRGB are neither rounded nor clamped.

#include "scriptblocks/lab/classes/ConvertColor.h"
#include "scriptblocks/lab/classes/PointTransform.h"

#include "lab/model/support/LabScript.h"
#include "lab/model/support/PointTurn.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/PointIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/natives/MathNatives.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <algorithm>
#include <cmath>

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
using script::Literal;

using namespace ::lab::script::display;

// Rounding comes before clamping, so the result is a whole number from 0 to 'high'. A NaN passes
// through, because both of std::clamp's comparisons are false for it.
double rounded(double v, double high) { return std::clamp(MathNatives::round(v), 0.0, high); }

// Makes one script object from three name and value pairs; the list alternates name, value, name,
// value, so a pair must never be split or reordered.
Atom components(Env env, const char* n1, double v1, const char* n2, double v2, const char* n3, double v3)
{
    using ::lab::script::textAtom;
    return script::newObject(env, {textAtom(env, n1), script::toAtom(env, v1), textAtom(env, n2), script::toAtom(env, v2), textAtom(env, n3), script::toAtom(env, v3)});
}

double coordinate(Env env, OxmObject* point, const Literal& name)
{
    return script::toNumber(env, script::getProperty(env, atomOrNull(point), name));
}

} // namespace

OxmObject* PointTransformBodies::static_rotatePoint(Env env, ClassClosure*, OxmObject* point, OxmObject* centre, double angle)
{
    const ::lab::TurnedPoint turned = ::lab::turnAbout(coordinate(env, point, kX), coordinate(env, point, kY), coordinate(env, centre, kX),
        coordinate(env, centre, kY), angle);
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    // The turned coordinates go into a newly made Point, so neither 'point' nor 'centre' is
    // written to.
    Atom made = script::construct(env, toplevel->playerClass(player::classes::Point::id)->atom(),
        {script::toAtom(env, turned.x), script::toAtom(env, turned.y)});
    return atomPointer<OxmObject>(made);
}

// The line runs through (x0, y0) at 'angle' radians, with slope m = tan(angle). The result is
// signed: positive when the line's y at x is greater than the point's y. For angle 0, the point
// (3, 5) and a line through (0, 2), it is (2 - 5) / 1 = -3.
double PointTransformBodies::static_PointToLineDistance(Env, ClassClosure*, double x, double y, double angle, double x0, double y0)
{
    const double m = MathNatives::tan(angle);
    return (m * x - y + y0 - m * x0) / MathNatives::sqrt(1 + m * m);
}

uint32_t ConvertColorBodies::static_RGBToHex(Env, ClassClosure*, int32_t r, int32_t g, int32_t b)
{
    // Nothing is masked here, so each component must already be in 0 to 255. For example 255, 128,
    // 0 gives 0xFF8000.
    return uint32_t(r << 16 | g << 8 | b);
}

Atom ConvertColorBodies::static_HexToRGB(Env env, ClassClosure*, uint32_t colour)
{
    // The shift binds tighter than the mask, so each component is one byte: 0xFF8000 gives 255,
    // 128, 0. Bits above the lowest 24 are ignored.
    return components(env, "r", colour >> 16 & 0xff, "g", colour >> 8 & 0xff, "b", colour & 0xff);
}

Atom ConvertColorBodies::static_RGBToHSB(Env env, ClassClosure*, int32_t r, int32_t g, int32_t b)
{
    // Held as doubles so that the divisions below keep their fractions.
    const double max = std::max({r, g, b}), min = std::min({r, g, b}), diff = max - min;
    // Black has max 0 and would divide by zero, so its saturation is set to 0.
    const double s = max == 0 ? 0 : diff / max * 100;
    const double v = max / 255 * 100;
    double h = 0;
    // A saturation of 0 means diff is 0 or the colour is black; skipping the sectors keeps the hue
    // at 0 and avoids dividing by diff.
    if (s != 0) {
        // Red is tested first, so it wins ties. Yellow (255, 255, 0) gives 60, as the green branch
        // would; magenta (255, 0, 255) gives -60, which ends as 0.
        if (r == max)
            h = (g - b) / diff * 60;
        else if (g == max)
            h = 120 + (b - r) / diff * 60;
        else
            h = 240 + (r - g) / diff * 60;
    }
    return components(env, "h", rounded(h, 360), "s", rounded(s, 100), "b", rounded(v, 100));
}

Atom ConvertColorBodies::static_HSBToRGB(Env env, ClassClosure*, int32_t hue, int32_t s, int32_t b)
{
    // The brightest and darkest components for this saturation and brightness: s = 50, b = 100
    // gives max 255 and min 127.5.
    const double max = b * 0.01 * 255, min = (1 - s * 0.01) * max;
    if (s == 0) {
        const double grey = b * (0.01 * 255);
        return components(env, "r", grey, "g", grey, "b", grey);
    }
    const double h = hue == 360 ? 0 : hue;
    // 'rise' is the green of the first sector, where h needs no offset: h = 30 at full saturation
    // and brightness gives 0 + 30 * 255 / 60 = 127.5.
    const double diff = max - min, rise = min + h * diff / 60;
    // A hue below 0 matches no case, so all three components stay NaN.
    double rgb[3] = {NAN, NAN, NAN};
    switch (int32_t(MathNatives::floor(h / 60))) {
    case 0:
    case 6:
        rgb[0] = max;
        rgb[1] = rise;
        rgb[2] = min;
        break;
    case 1:
        // Dividing by -60 makes this component fall across the sector: at h = 90 it is max - diff
        // / 2. Cases 3 and 5 fall the same way.
        rgb[0] = max + (h - 60) * diff / -60;
        rgb[1] = max;
        rgb[2] = min;
        break;
    case 2:
        rgb[0] = min;
        rgb[1] = max;
        rgb[2] = min + (h - 120) * diff / 60;
        break;
    case 3:
        rgb[0] = min;
        rgb[1] = max + (h - 180) * diff / -60;
        rgb[2] = max;
        break;
    case 4:
        rgb[0] = min + (h - 240) * diff / 60;
        rgb[1] = min;
        rgb[2] = max;
        break;
    case 5:
        rgb[0] = max;
        rgb[1] = min;
        rgb[2] = max + (h - 300) * diff / -60;
        break;
    default: break;
    }
    return components(env, "r", rounded(rgb[0], 255), "g", rounded(rgb[1], 255), "b", rounded(rgb[2], 255));
}

} // namespace qorex::scriptblocks::lab
