// The GraphicsRowsRoot.decl classes: each draws a dark ground on its own
// Graphics and then one kind of drawing the gpu-mode frames are compared
// on, in children where a matrix or a scale9Grid matters.

#include "scriptblocks/cliptest/classes/GraphicsBitmapTrianglesRoot.h"
#include "scriptblocks/cliptest/classes/GraphicsDenseStrokesRoot.h"
#include "scriptblocks/cliptest/classes/GraphicsStrokedTrianglesRoot.h"
#include "scriptblocks/cliptest/classes/GraphicsHairlinesRoot.h"
#include "scriptblocks/cliptest/classes/GraphicsMixedTrianglesRoot.h"
#include "scriptblocks/cliptest/classes/GraphicsScaleModesRoot.h"
#include "scriptblocks/cliptest/classes/GraphicsWindingRoot.h"
#include "scriptblocks/cliptest/classes/NineSliceRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"
#include "tests/tools/qvxrun/Stage3DBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "scriptblocks/player/ids/BitmapDataIds.h"
#include "scriptblocks/player/ids/RectangleIds.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/exec/script/ScriptOps.h"

#include <cmath>
#include <initializer_list>
#include <vector>

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

constinit script::Literal kDrawPath {"drawPath"};
constinit script::Literal kDrawRoundRect {"drawRoundRect"};
constinit script::Literal kDrawTriangles {"drawTriangles"};
constinit script::Literal kBeginBitmapFill {"beginBitmapFill"};
constinit script::Literal kFillRect {"fillRect"};
constinit script::Literal kScaleX {"scaleX"};
constinit script::Literal kScaleY {"scaleY"};
constinit script::Literal kRotation {"rotation"};
constinit script::Literal kScale9Grid {"scale9Grid"};

void call(script::Env env, Atom on, const script::Literal& name, std::initializer_list<double> values)
{
    callWithNumbers(env, on, name, values);
}

// The ground over the stage, and the document's Graphics.
Atom groundGraphics(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom g = script::getProperty(env, self->atom(), kGraphics);
    call(env, g, kBeginFill, {0x203040, 1});
    call(env, g, kDrawRect, {0, 0, 550, 400});
    script::callProperty(env, g, kEndFill);
    return g;
}

// A new display object of class 'name' at (x, y) scaled by (sx, sy),
// added to the document; its Graphics through 'graphics'.
Atom placedChild(script::Env env, OxmObject* self, const char* name, double x, double y, double sx, double sy, Atom& graphics)
{
    const Atom child = newNamed(env, name);
    script::setProperty(env, child, kX, num(env, x));
    script::setProperty(env, child, kY, num(env, y));
    script::setProperty(env, child, kScaleX, num(env, sx));
    script::setProperty(env, child, kScaleY, num(env, sy));
    script::callProperty(env, self->atom(), kAddChild, {child});
    graphics = script::getProperty(env, child, kGraphics);
    return child;
}

// drawPath's commands and numbers for a path built by moves, lines and curves.
struct PathData {
    std::vector<int32_t> commands;
    std::vector<double> data;
    void move(double x, double y) { add(1, {x, y}); }
    void line(double x, double y) { add(2, {x, y}); }
    void curve(double cx, double cy, double x, double y) { add(3, {cx, cy, x, y}); }
    // An ellipse of eight curves about (x, y), clockwise on the screen or
    // the other way.
    void ellipse(double x, double y, double rx, double ry, bool clockwise)
    {
        const double step = (clockwise ? 1 : -1) * M_PI / 4, reach = 1 / std::cos(M_PI / 8);
        move(x + rx, y);
        for (int i = 0; i < 8; ++i) {
            const double mid = step * (i + 0.5), end = step * (i + 1);
            curve(x + rx * reach * std::cos(mid), y + ry * reach * std::sin(mid), x + rx * std::cos(end), y + ry * std::sin(end));
        }
    }
    void add(int32_t command, std::initializer_list<double> values)
    {
        commands.push_back(command);
        data.insert(data.end(), values);
    }
};

void drawPath(script::Env env, Atom g, const PathData& p, const char* winding)
{
    script::callProperty(env, g, kDrawPath,
        {vectorOf<IntVectorClass>(env, BuiltinClassId::VectorInt, p.commands),
         vectorOf<DoubleVectorClass>(env, BuiltinClassId::VectorDouble, p.data), str(env, winding)});
}

} // namespace

// Four rows of three: a ring (outer ellipse and a hole wound the other
// way), a ring whose hole is wound the same way, and a curved blob with two
// holes and an overlapping lobe; the top two rows "evenOdd", the bottom two
// "nonZero" (the same-way hole filled there); the second row of each rule
// translucent, and the last under a stroke as well.
void GraphicsWindingRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    const Atom g = groundGraphics(env, self);
    const char* const rules[] = {"evenOdd", "nonZero"};
    for (int row = 0; row < 4; ++row) {
        const double y = 50 + 100 * row;
        const double alpha = row % 2 ? 0.6 : 1;
        if (row == 3)
            call(env, g, kLineStyle, {3, 0xF0E0D0, 1});
        for (int column = 0; column < 3; ++column) {
            const double x = 90 + 180 * column;
            PathData p;
            if (column < 2) {
                p.ellipse(x, y, 70.3, 40.6, true);
                p.ellipse(x + 4.5, y - 2.25, 35.2, 20.1, column == 1);
            } else {
                p.move(x - 70, y + 30);
                p.curve(x - 90, y - 60, x, y - 35);
                p.curve(x + 90, y - 60, x + 70, y + 30);
                p.curve(x, y + 70, x - 70, y + 30);
                p.ellipse(x - 30, y, 15.5, 12, false);
                p.ellipse(x + 30, y, 15.5, 12, true);
                p.ellipse(x + 55, y + 25, 22, 14, true);
            }
            call(env, g, kBeginFill, {double(0xE0A020 + 0x302010 * column), alpha});
            drawPath(env, g, p, rules[row / 2]);
            script::callProperty(env, g, kEndFill);
        }
    }
}

// The same polyline-and-curve in four Shapes scaled (2, 0.75), one for each
// scale mode, at 6 px.
void GraphicsScaleModesRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    groundGraphics(env, self);
    const char* const modes[] = {"normal", "none", "vertical", "horizontal"};
    const char* const caps[] = {"round", "square", "none", "round"};
    const char* const joints[] = {"round", "bevel", "miter", "miter"};
    for (int i = 0; i < 4; ++i) {
        Atom s;
        placedChild(env, self, "zolvo.display.Shape", 20 + 130 * (i % 2) * 2, 30 + 190 * (i / 2), 2, 0.75, s);
        script::callProperty(env, s, kLineStyle,
            {num(env, 6), num(env, 0xF0E0D0), num(env, 1), kFalseAtom, str(env, modes[i]), str(env, caps[i]),
             str(env, joints[i]), num(env, 4)});
        call(env, s, kMoveTo, {10, 200});
        call(env, s, kLineTo, {40, 30});
        call(env, s, kLineTo, {70, 190});
        call(env, s, kLineTo, {95, 100});
        call(env, s, kCurveTo, {130, 20, 110, 200});
    }
}

// Hairlines: 0 (the thinnest line), 1 and 2 px strokes of an outline, a
// slanted polyline and a curve, on the document and again in a Shape scaled
// (1.5, 0.8) and turned by 10 degrees.
void GraphicsHairlinesRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    const Atom g = groundGraphics(env, self);
    Atom s;
    const Atom shape = placedChild(env, self, "zolvo.display.Shape", 40, 215, 1.5, 0.8, s);
    script::setProperty(env, shape, kRotation, num(env, 10));
    for (const Atom on : {g, s}) {
        const double top = on == g ? 15 : 0;
        for (int i = 0; i < 3; ++i) {
            const double x = 15 + 110 * i;
            call(env, on, kLineStyle, {double(i), double(0xFFF0C0 - 0x202000 * i), 1});
            call(env, on, kMoveTo, {x + 0.3, top + 10.6});
            call(env, on, kLineTo, {x + 90.3, top + 10.6});
            call(env, on, kLineTo, {x + 90.3, top + 70.6});
            call(env, on, kLineTo, {x + 0.3, top + 70.6});
            call(env, on, kLineTo, {x + 0.3, top + 10.6});
            call(env, on, kMoveTo, {x + 10, top + 160});
            call(env, on, kLineTo, {x + 40, top + 90});
            call(env, on, kLineTo, {x + 60, top + 150});
            call(env, on, kCurveTo, {x + 80, top + 80, x + 100, top + 170});
        }
    }
}

// A rounded panel with an outline (drawn from the rasteriser's edges) and
// a fill-only twin with a curved notch (the path sink's paths), each in
// Sprites whose scale9Grid keeps the corners: stretched wide, tall, shrunk
// below the corners' size, and one with a grid that cuts the curves.
void NineSliceRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    groundGraphics(env, self);
    const struct {
        double x, y, sx, sy;
        bool outlined;
    } placings[] = {{10, 10, 2.5, 1.2, true}, {290, 10, 0.8, 2.6, true}, {400, 10, 0.4, 0.5, true},
                    {10, 110, 2.2, 1.6, false}, {290, 230, 1.7, 0.9, false}, {420, 200, 1.1, 2.9, false}};
    for (const auto& p : placings) {
        Atom s;
        const Atom sprite = placedChild(env, self, "zolvo.display.Sprite", p.x, p.y, 1, 1, s);
        if (p.outlined)
            call(env, s, kLineStyle, {3, 0xF0E0D0, 1});
        call(env, s, kBeginFill, {p.outlined ? 0x4080C0 : double(0xC06040), 1});
        if (p.outlined) {
            call(env, s, kDrawRoundRect, {0, 0, 100, 60, 30, 30});
        } else {
            call(env, s, kMoveTo, {0, 10});
            call(env, s, kCurveTo, {0, 0, 10, 0});
            call(env, s, kLineTo, {40, 0});
            call(env, s, kCurveTo, {50, 25, 60, 0});
            call(env, s, kLineTo, {90, 0});
            call(env, s, kCurveTo, {100, 0, 100, 10});
            call(env, s, kLineTo, {100, 50});
            call(env, s, kCurveTo, {100, 60, 90, 60});
            call(env, s, kLineTo, {10, 60});
            call(env, s, kCurveTo, {0, 60, 0, 50});
            call(env, s, kLineTo, {0, 10});
        }
        script::callProperty(env, s, kEndFill);
        script::setProperty(env, sprite, kScale9Grid,
            newOf(env, scriptblocks::player::classes::Rectangle::id, {num(env, 15), num(env, 15), num(env, 70), num(env, 30)}));
        script::setProperty(env, sprite, kScaleX, num(env, p.sx));
        script::setProperty(env, sprite, kScaleY, num(env, p.sy));
    }
}

namespace {

// A 32 x 32 checker of four colours in 8 px cells.
Atom checkerBitmap(script::Env env)
{
    const Atom bitmap = newOf(env, scriptblocks::player::classes::BitmapData::id, {num(env, 32), num(env, 32), kFalseAtom, num(env, 0xFF2060A0)});
    const uint32_t colours[] = {0xFFF0D040, 0xFF40C060, 0xFFC03050};
    for (int cy = 0; cy < 4; ++cy)
        for (int cx = 0; cx < 4; ++cx)
            if ((cx + cy) % 4)
                script::callProperty(env, bitmap, kFillRect,
                    {newOf(env, scriptblocks::player::classes::Rectangle::id, {num(env, 8 * cx), num(env, 8 * cy), num(env, 8), num(env, 8)}),
                     num(env, colours[(cx + 2 * cy) % 3])});
    return bitmap;
}

// drawTriangles on 'g' under a fill of 'bitmap', ended after them.
struct BitmapTriangles {
    script::Env env;
    Atom g;
    Atom bitmap;
    void draw(const std::vector<double>& xy, const std::vector<int32_t>& order, const std::vector<double>& uv, bool smooth,
              bool repeat = false, const char* culling = "none") const
    {
        script::callProperty(env, g, kBeginBitmapFill, {bitmap, kNullObjectAtom, repeat ? kTrueAtom : kFalseAtom, smooth ? kTrueAtom : kFalseAtom});
        script::callProperty(env, g, kDrawTriangles,
            {vectorOf<DoubleVectorClass>(env, BuiltinClassId::VectorDouble, xy), vectorOf<IntVectorClass>(env, BuiltinClassId::VectorInt, order),
             vectorOf<DoubleVectorClass>(env, BuiltinClassId::VectorDouble, uv), str(env, culling)});
        script::callProperty(env, g, kEndFill);
    }
};

} // namespace

// A checker mapped by drawTriangles: a quad of two triangles with uv
// (nearest), a fan of four with uv (smooth), and a quad leaning away with
// uvt (t falling from 1 to 0.4 up the quad, smooth), and the same lean
// with the t left out.
void GraphicsBitmapTrianglesRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    const Atom g = groundGraphics(env, self);
    const BitmapTriangles bitmapTriangles {env, g, checkerBitmap(env)};
    auto triangles = [&](const std::vector<double>& xy, const std::vector<int32_t>& order, const std::vector<double>& uv, bool smooth) {
        bitmapTriangles.draw(xy, order, uv, smooth);
    };
    triangles({20.5, 20.25, 240.5, 30.25, 230.5, 180.25, 30.5, 170.25}, {0, 1, 2, 0, 2, 3}, {0, 0, 1, 0, 1, 1, 0, 1}, false);
    triangles({400, 100, 300, 20, 520, 40, 500, 180, 290, 170}, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1},
              {0.5, 0.5, 0, 0, 1, 0, 1, 1, 0, 1}, true);
    const std::vector<double> lean = {60, 380, 240, 380, 200, 220, 100, 220};
    triangles(lean, {0, 1, 2, 0, 2, 3}, {0, 1, 1, 1, 1, 1, 1, 0, 0.4, 0, 0, 0.4}, true);
    std::vector<double> shifted = lean;
    for (size_t i = 0; i < shifted.size(); i += 2)
        shifted[i] += 260;
    triangles(shifted, {0, 1, 2, 0, 2, 3}, {0, 1, 1, 1, 1, 0, 0, 0}, true);
}

// Fills and bitmap-filled triangles in turn, each overlapping the one
// before, so that the frame shows the order they are drawn in: an orange
// box, then over it a quad of a checker repeated twice each way (nearest)
// and a third triangle wound the other way, dropped by "negative" culling;
// a translucent blue band over the quad; a leaning quad with uvt data
// repeating the checker (smooth) that "positive" culling keeps, and a
// triangle beside it wound the other way that it drops;
// a translucent green rounded box over its top; and a quad whose uv run
// past 0 and 1 on a clipped fill (nearest, its edge texels held). In a
// Shape scaled by 1.3 and turned by 25 degrees: a fill and a clipped uvt
// quad over it (smooth).
void GraphicsMixedTrianglesRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    const Atom g = groundGraphics(env, self);
    const Atom bitmap = checkerBitmap(env);
    const BitmapTriangles on {env, g, bitmap};
    call(env, g, kBeginFill, {0xE08030, 1});
    call(env, g, kDrawRect, {10, 10, 250, 180});
    script::callProperty(env, g, kEndFill);
    on.draw({30.5, 30.25, 240.5, 40.25, 230.5, 170.25, 40.5, 160.25, 150, 20, 250, 100}, {0, 1, 2, 0, 2, 3, 4, 5, 1},
            {0, 0, 2, 0, 2, 2, 0, 2, 1, 0, 2, 1}, false, true, "negative");
    call(env, g, kBeginFill, {0x3050F0, 0.5});
    call(env, g, kDrawRect, {100.25, 70.5, 200, 50});
    script::callProperty(env, g, kEndFill);
    on.draw({290, 380, 530, 380, 480, 200, 340, 200, 540, 250}, {0, 1, 2, 0, 2, 3, 1, 2, 4},
            {0, 1.5, 1, 1.5, 1.5, 1, 1.5, 0, 0.4, 0, 0, 0.4, 1.6, 0.8, 0.7}, true, true, "positive");
    call(env, g, kBeginFill, {0x60F060, 0.6});
    script::callProperty(env, g, kDrawRoundRect, {num(env, 320.5), num(env, 180.5), num(env, 150), num(env, 60), num(env, 30), num(env, 30)});
    script::callProperty(env, g, kEndFill);
    on.draw({300, 20, 530, 30, 520, 150, 310, 140}, {0, 1, 2, 0, 2, 3}, {-0.25, -0.25, 1.25, -0.25, 1.25, 1.25, -0.25, 1.25}, false);
    Atom s = kNullObjectAtom;
    const Atom shape = placedChild(env, self, "zolvo.display.Shape", 120, 215, 1.3, 1.3, s);
    script::setProperty(env, shape, kRotation, num(env, 25));
    call(env, s, kBeginFill, {0xD0D0E0, 1});
    call(env, s, kDrawRect, {-10, -10, 130, 110});
    script::callProperty(env, s, kEndFill);
    BitmapTriangles {env, s, bitmap}.draw({0, 0, 110, 5, 100, 90, 10, 80}, {0, 1, 2, 0, 2, 3}, {0, 0, 1, 1, 0, 0.5, 1, 1, 0.5, 0, 1, 1},
                                          true);
}

// One spiral about the stage's centre, twenty turns out from 5 to 195 px
// in lines of 3 degrees, stroked 1.5 px in translucent white over the
// ground: its sides step on nearly every sub-row, some 100,000 pieces.
void GraphicsDenseStrokesRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    const Atom g = groundGraphics(env, self);
    call(env, g, kLineStyle, {1.5, 0xF0F0F0, 0.8});
    constexpr int kSteps = 20 * 120;
    for (int i = 0; i <= kSteps; ++i) {
        const double angle = i * M_PI / 60, radius = 5 + 190.0 * i / kSteps;
        call(env, g, i ? kLineTo : kMoveTo, {275.25 + radius * std::cos(angle), 200.5 + radius * std::sin(angle)});
    }
}

// A 3 px curve, the line style cleared, a quad of the checker (nearest),
// and a 2 px curve over it, all on the document's Graphics.
void GraphicsStrokedTrianglesRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    const Atom g = groundGraphics(env, self);
    const BitmapTriangles on {env, g, checkerBitmap(env)};
    call(env, g, kLineStyle, {3, 0xF0E0D0, 1});
    call(env, g, kMoveTo, {20, 20});
    call(env, g, kCurveTo, {200, 0, 260, 120});
    script::callProperty(env, g, kLineStyle, {});
    on.draw({30.5, 30.25, 240.5, 40.25, 230.5, 170.25, 40.5, 160.25}, {0, 1, 2, 0, 2, 3}, {0, 0, 1, 0, 1, 1, 0, 1}, false);
    call(env, g, kLineStyle, {2, 0x80F080, 1});
    call(env, g, kMoveTo, {20, 200});
    call(env, g, kCurveTo, {200, 150, 300, 300});
}

} // namespace qorex::scriptblocks::cliptest
