// The drawing-data movie's document class. Everything goes through the
// script calls a movie's own code would make; each row logs the classes
// its read-back vector holds.

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/gfxmovie/classes/GraphicsDataRoot.h"
#include "scriptblocks/gfxmovie/GfxmovieScriptBodies.h"
#include "scriptblocks/player/ids/GraphicsEndFillIds.h"
#include "scriptblocks/player/ids/GraphicsPathIds.h"
#include "scriptblocks/player/ids/GraphicsSolidFillIds.h"
#include "scriptblocks/player/ids/GraphicsTrianglePathIds.h"
#include "scriptblocks/player/ids/ShapeIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptText.h"

#include <string>

namespace qorex::scriptblocks::gfxmovie {

namespace {

namespace ids = qorex::scriptblocks::player::classes;

// These names are constant-initialised, so they need no start-up code and are usable whatever the
// order of static initialisation. They aren't const.
constinit script::Literal kGraphics {"graphics"};
constinit script::Literal kX {"x"};
constinit script::Literal kY {"y"};
constinit script::Literal kAddChild {"addChild"};
constinit script::Literal kPush {"push"};
constinit script::Literal kCommands {"commands"};
constinit script::Literal kData {"data"};
constinit script::Literal kBeginFill {"beginFill"};
constinit script::Literal kEndFill {"endFill"};
constinit script::Literal kDrawPath {"drawPath"};
constinit script::Literal kDrawTriangles {"drawTriangles"};
constinit script::Literal kDrawGraphicsData {"drawGraphicsData"};
constinit script::Literal kReadGraphicsData {"readGraphicsData"};
constinit script::Literal kMoveTo {"moveTo"};
constinit script::Literal kLineTo {"lineTo"};
constinit script::Literal kCurveTo {"curveTo"};
constinit script::Literal kCubicCurveTo {"cubicCurveTo"};

Atom num(script::Env env, double v) { return script::toAtom(env, v); }
Atom str(script::Env env, const char* s) { return script::toAtom(env, env.core()->strings().newStringUTF8(s)); }

// Constructs a player class from its numeric id. The cast requires the environment's toplevel to
// be a PlayerToplevel; built-in classes such as the vector in corners are fetched by another
// route.
Atom newOf(script::Env env, uint32_t classId, std::initializer_list<Atom> args = {})
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    return script::construct(env, top->playerClass(classId)->atom(), args);
}

// A pentagram closed by a curve (its centre is filled only under the
// non-zero rule), and a cubic lobe beside it.
Atom figure(script::Env env, const char* winding)
{
    // The path starts with null commands and data, and the calls below fill them in. Only the
    // winding rule is given up front.
    Atom path = newOf(env, ids::GraphicsPath::id, {kNullObjectAtom, kNullObjectAtom, str(env, winding)});
    script::callProperty(env, path, kMoveTo, {num(env, 50), num(env, 5)});
    script::callProperty(env, path, kLineTo, {num(env, 79), num(env, 95)});
    script::callProperty(env, path, kLineTo, {num(env, 3), num(env, 40)});
    script::callProperty(env, path, kLineTo, {num(env, 97), num(env, 40)});
    script::callProperty(env, path, kLineTo, {num(env, 21), num(env, 95)});
    // Returns from (21, 95) to the start at (50, 5). The star's outline goes round its centre
    // twice, so even-odd sees an even count and leaves it empty, while non-zero sees 2 and fills
    // it.
    script::callProperty(env, path, kCurveTo, {num(env, 30), num(env, 45), num(env, 50), num(env, 5)});
    script::callProperty(env, path, kMoveTo, {num(env, 5), num(env, 60)});
    script::callProperty(env, path, kCubicCurveTo, {num(env, 30), num(env, 50), num(env, 5), num(env, 90), num(env, 25), num(env, 98)});
    // Ends the lobe where it began, at (5, 60), so the second contour is closed explicitly.
    script::callProperty(env, path, kLineTo, {num(env, 5), num(env, 60)});
    return path;
}

// The triangle's corners as a Vector.<Number>.
Atom corners(script::Env env)
{
    Atom v = script::construct(env, env.toplevel()->getBuiltinClass(BuiltinClassId::VectorDouble)->atom());
    // One push adds all six numbers, read as x, y pairs: (70, 70), (96, 70) and (96, 96). Each
    // call builds a new vector, so callers don't share one.
    script::callProperty(env, v, kPush, {num(env, 70), num(env, 70), num(env, 96), num(env, 70), num(env, 96), num(env, 96)});
    return v;
}

// Adds a new Shape to root at the given position and returns its graphics, not the shape itself.
// Every call leaves one more child behind, even when the caller only wants the graphics.
Atom shapeAt(script::Env env, Atom root, double x, double y)
{
    Atom shape = newOf(env, ids::Shape::id);
    script::setProperty(env, shape, kX, num(env, x));
    script::setProperty(env, shape, kY, num(env, y));
    script::callProperty(env, root, kAddChild, {shape});
    return script::getProperty(env, shape, kGraphics);
}

} // namespace

// Draws the same figure three ways in each row: from data objects at x = 10, by direct calls at x
// = 110, and from data read back out of the first at x = 210. The rows differ only in winding
// rule. Figure coordinates stay below 100, so cells 100 apart don't overlap and can be compared
// side by side.
void GraphicsDataRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    // The base part is constructed first, because the code below already uses self as a container
    // for children.
    coreplayer::eventbodies::constructBase(env, self, {});
    auto* core = static_cast<coreplayer::PlayerOxmCore*>(env.core());
    const char* windings[] = {"evenOdd", "nonZero"};
    for (int row = 0; row < 2; ++row) {
        const double y = row * 100;
        // Reading a fresh, undrawn shape supplies an empty vector that takes the data objects
        // pushed below. The shape at (320, 0) serves no other purpose, and one is added per row.
        Atom items = script::callProperty(env, shapeAt(env, self->atom(), 320, 0), kReadGraphicsData);
        // The push order is the drawing order: fill, path, triangle, end of fill. It has to match
        // the direct calls for the second shape, or the two pictures would no longer describe the
        // same drawing.
        script::callProperty(env, items, kPush, {newOf(env, ids::GraphicsSolidFill::id, {num(env, 0xcc3300), num(env, 1)})});
        script::callProperty(env, items, kPush, {figure(env, windings[row])});
        script::callProperty(env, items, kPush, {newOf(env, ids::GraphicsTrianglePath::id, {corners(env)})});
        script::callProperty(env, items, kPush, {newOf(env, ids::GraphicsEndFill::id)});
        Atom first = shapeAt(env, self->atom(), 10, y);
        script::callProperty(env, first, kDrawGraphicsData, {items});

        Atom second = shapeAt(env, self->atom(), 110, y);
        // This path is never drawn as an object; it only supplies the commands and data vectors.
        // The winding rule is therefore passed to drawPath separately and must be the one for this
        // row.
        Atom path = figure(env, windings[row]);
        script::callProperty(env, second, kBeginFill, {num(env, 0xcc3300), num(env, 1)});
        script::callProperty(env, second, kDrawPath,
            {script::getProperty(env, path, kCommands), script::getProperty(env, path, kData), str(env, windings[row])});
        script::callProperty(env, second, kDrawTriangles, {corners(env)});
        script::callProperty(env, second, kEndFill);

        // Must come after the first shape is drawn, since it reads back what that drawing
        // recorded. The same vector is then replayed into the third shape and logged after the
        // row's rule name, as in "evenOdd: ...", giving one line per row.
        Atom read = script::callProperty(env, first, kReadGraphicsData);
        script::callProperty(env, shapeAt(env, self->atom(), 210, y), kDrawGraphicsData, {read});
        core->consoleWriteLine(std::string(windings[row]) + ": " + script::utf8Text(env, read));
    }
}

} // namespace qorex::scriptblocks::gfxmovie
