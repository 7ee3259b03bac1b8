// LongCurvesRoot draws, on a dark ground, what the demo's pointer curve
// draws (a faint 12 px stroke under a bright 3 px one, up a tall curve that
// turns back at its top), then 3 px strokes up curves 380 pixels tall that
// bend by 3 to 25 pixels, and one slanted; then a box filled with a linear
// gradient under a 2 px outline, and a curve stroked with a radial one.

#include "scriptblocks/cliptest/classes/LongCurvesRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "scriptblocks/player/ids/MatrixIds.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

constinit script::Literal kBeginGradientFill {"beginGradientFill"};
constinit script::Literal kLineGradientStyle {"lineGradientStyle"};

// The side of a gradient box in the units of a gradient's square.
constexpr double kGradientSquare = 1638.4;

Atom pair(script::Env env, double first, double second) { return script::newArray(env, {num(env, first), num(env, second)}); }

// The gradient matrix of a 'side' square at (x, y).
Atom boxMatrix(script::Env env, double x, double y, double side)
{
    const double scale = side / kGradientSquare;
    return newOf(env, scriptblocks::player::classes::Matrix::id,
        {num(env, scale), num(env, 0), num(env, 0), num(env, scale), num(env, x + side / 2), num(env, y + side / 2)});
}

} // namespace

void LongCurvesRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom g = script::getProperty(env, self->atom(), kGraphics);
    auto line = [&](double width, double rgb, double alpha) { script::callProperty(env, g, kLineStyle, {num(env, width), num(env, rgb), num(env, alpha)}); };
    auto curve = [&](double x0, double y0, double cx, double cy, double x1, double y1) {
        script::callProperty(env, g, kMoveTo, {num(env, x0), num(env, y0)});
        script::callProperty(env, g, kCurveTo, {num(env, cx), num(env, cy), num(env, x1), num(env, y1)});
    };
    script::callProperty(env, g, kBeginFill, {num(env, 0x203040), num(env, 1)});
    script::callProperty(env, g, kDrawRect, {num(env, 0), num(env, 0), num(env, 550), num(env, 400)});
    script::callProperty(env, g, kEndFill);
    line(12, 0x62e0ff, 0.25);
    curve(80, 392, 85.6, 40, 80, 110);
    line(3, 0xffffff, 0.9);
    curve(80, 392, 85.6, 40, 80, 110);
    curve(180, 392, 186.3, 200, 180, 12);
    curve(260, 392, 271.7, 200, 262.5, 12);
    curve(340, 392, 365.2, 200, 340, 12);
    curve(420, 392, 470.4, 230, 530.2, 12);
    line(2, 0xf0e0d0, 1);
    script::callProperty(env, g, kBeginGradientFill, {str(env, "linear"), pair(env, 0xff0000, 0x0000ff), pair(env, 1, 1),
        pair(env, 0, 255), boxMatrix(env, 195.3, 20.6, 50)});
    script::callProperty(env, g, kMoveTo, {num(env, 195.3), num(env, 20.6)});
    script::callProperty(env, g, kLineTo, {num(env, 245.3), num(env, 20.6)});
    script::callProperty(env, g, kCurveTo, {num(env, 252.1), num(env, 45), num(env, 245.3), num(env, 70.6)});
    script::callProperty(env, g, kLineTo, {num(env, 195.3), num(env, 70.6)});
    script::callProperty(env, g, kLineTo, {num(env, 195.3), num(env, 20.6)});
    script::callProperty(env, g, kEndFill);
    line(6, 0xffffff, 1);
    script::callProperty(env, g, kLineGradientStyle, {str(env, "radial"), pair(env, 0xffff00, 0x008000), pair(env, 1, 0.5),
        pair(env, 0, 255), boxMatrix(env, 440, 300, 80)});
    curve(445, 390, 480, 290, 515, 385);
}

} // namespace qorex::scriptblocks::cliptest
