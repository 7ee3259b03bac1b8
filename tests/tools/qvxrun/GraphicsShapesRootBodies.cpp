// GraphicsShapesRoot draws on its own Graphics a ground, a ring (two
// circles in one even-odd fill: the hole shows the ground), a translucent
// rectangle over the ring and a curved fill, and on a Shape child,
// stroked polylines and a curve with every cap and joint.

#include "scriptblocks/cliptest/classes/GraphicsShapesRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

constinit script::Literal kDrawCircle {"drawCircle"};

} // namespace

void GraphicsShapesRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom g = script::getProperty(env, self->atom(), kGraphics);
    auto call = [&](Atom on, const script::Literal& name, std::initializer_list<double> values) { callWithNumbers(env, on, name, values); };
    call(g, kBeginFill, {0x203040, 1});
    call(g, kDrawRect, {0, 0, 550, 400});
    script::callProperty(env, g, kEndFill);
    call(g, kBeginFill, {0xE0A020, 1});
    call(g, kDrawCircle, {110, 110, 80});
    call(g, kDrawCircle, {110, 110, 40});
    script::callProperty(env, g, kEndFill);
    call(g, kBeginFill, {0x40C0F0, 0.5});
    call(g, kDrawRect, {60.5, 150.25, 160, 60});
    script::callProperty(env, g, kEndFill);
    call(g, kBeginFill, {0x80F080, 1});
    call(g, kMoveTo, {260, 200});
    call(g, kCurveTo, {330, 20, 400, 200});
    call(g, kCurveTo, {330, 120, 260, 200});
    script::callProperty(env, g, kEndFill);

    const Atom shape = newNamed(env, "zolvo.display.Shape");
    const Atom s = script::getProperty(env, shape, kGraphics);
    const char* const caps[] = {"round", "square", "none"};
    const char* const joints[] = {"round", "bevel", "miter"};
    for (int i = 0; i < 3; ++i) {
        script::callProperty(env, s, kLineStyle,
            {num(env, 10), num(env, 0xF0E0D0), num(env, 1), kFalseAtom, str(env, "normal"), str(env, caps[i]), str(env, joints[i]),
             num(env, 4)});
        const double x = 60 + 160 * i;
        call(s, kMoveTo, {x, 380});
        call(s, kLineTo, {x + 40, 250});
        call(s, kLineTo, {x + 80, 380});
        call(s, kLineTo, {x + 110, 300});
    }
    script::callProperty(env, s, kLineStyle, {num(env, 3), num(env, 0xFF6060), num(env, 0.75)});
    call(s, kMoveTo, {430, 40});
    call(s, kCurveTo, {540, 60, 470, 180});
    script::callProperty(env, self->atom(), kAddChild, {shape});
}

} // namespace qorex::scriptblocks::cliptest
