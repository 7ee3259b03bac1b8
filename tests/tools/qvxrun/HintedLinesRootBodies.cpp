// HintedLinesRoot draws the strokes of HintedLines.h through
// graphics.lineStyle with its pixelHinting argument true.

#include "scriptblocks/cliptest/classes/HintedLinesRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"
#include "tests/tools/qvxrun/HintedLines.h"

#include "player/events/bodies/EventBodySupport.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::cliptest {

using namespace support;

// Paints a stage-sized ground and then, row by row, four rectangle outlines and a curve, all on
// the object's own Graphics. Call order is paint order, so the strokes land on top of the ground.
void HintedLinesRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    using namespace coreplayer::test;
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom g = script::getProperty(env, self->atom(), kGraphics);
    auto to = [&](const script::Literal& name, double x, double y) { script::callProperty(env, g, name, {num(env, x), num(env, y)}); };
    // Filled and ended before the first lineStyle, so the ground gets no outline and the stroked
    // paths get no fill.
    script::callProperty(env, g, kBeginFill, {num(env, double(kHintedGround)), num(env, 1)});
    script::callProperty(env, g, kDrawRect, {num(env, 0), num(env, 0), num(env, 550), num(env, 400)});
    script::callProperty(env, g, kEndFill);
    for (int row = 0; row < kHintedRows; ++row) {
        // Set once per row: moveTo starts a new path but keeps the line style.
        script::callProperty(env, g, kLineStyle, {num(env, hintedThickness(row)), num(env, double(kHintedInk)), num(env, 1), kTrueAtom});
        const double top = 100 * row + 20;
        for (int column = 0; column < 4; ++column) {
            // Row 1, column 3 gives left 320.75 and y 120.75, the same fraction on both axes.
            const double left = 100 * column + 20 + 0.25 * column, y = top + 0.25 * column;
            to(kMoveTo, left, y);
            to(kLineTo, left + 60, y);
            to(kLineTo, left + 60, y + 50);
            to(kLineTo, left, y + 50);
            // Draws the left side explicitly, as no fill is open to close the path.
            to(kLineTo, left, y);
        }
        to(kMoveTo, 420.3, top + 60.4);
        script::callProperty(env, g, kCurveTo, {num(env, 425.1), num(env, top + 2.7), num(env, 479.6), num(env, top + 10.2)});
    }
}

} // namespace qorex::scriptblocks::cliptest
