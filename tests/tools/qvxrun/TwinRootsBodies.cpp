// TwinDrawingRoot and TwinFieldRoot: what their constructors draw (the
// legacyprobe scripts of the twins make the same calls through the legacy
// natives, in the same order and coordinates).

#include "scriptblocks/cliptest/classes/TwinDrawingRoot.h"
#include "scriptblocks/cliptest/classes/TwinFieldRoot.h"
#include "scriptblocks/cliptest/CliptestScriptBodies.h"
#include "tests/tools/qvxrun/ClipBodySupport.h"

#include "player/events/bodies/EventBodySupport.h"
#include "scriptblocks/player/ids/BitmapDataIds.h"
#include "scriptblocks/player/ids/MatrixIds.h"
#include "scriptblocks/player/ids/ShapeIds.h"
#include "scriptblocks/player/ids/StyleSheetIds.h"
#include "scriptblocks/player/ids/TextFieldIds.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::cliptest {

using namespace support;

namespace {

namespace ids = scriptblocks::player::classes;

// Builds two display trees by making script calls from C++: one root draws five Shapes side by
// side, the other holds a single TextField with styled markup. In the drawing root, shapeGraphics
// adds a Shape and returns its graphics, a begin call opens a fill, and outline traces the figure
// and closes that fill. The Shapes stay at their parent's origin, so the x offset given to outline
// and boxMatrix is what keeps the figures apart.
constinit script::Literal kBeginGradientFill {"beginGradientFill"};
constinit script::Literal kBeginBitmapFill {"beginBitmapFill"};
constinit script::Literal kWidth {"width"};
constinit script::Literal kHeight {"height"};
constinit script::Literal kStyleSheet {"styleSheet"};
constinit script::Literal kHtmlText {"htmlText"};
constinit script::Literal kParseCSS {"parseCSS"};
constinit script::Literal kSetPixel {"setPixel"};

// The side of a gradient box in the units of a gradient's square.
constexpr double kGradientSquare = 1638.4;
// An outline reaches from left + 4 to left + 40, so the one at 60 ends at x 100 and the one at 120
// starts at 124, a gap of 24.
constexpr double kCell = 60;
constexpr double kBox = 40;

// The 32-pixel square with a curved right side, at x offset 'left'.
void outline(script::Env env, Atom g, double left)
{
    script::callProperty(env, g, kMoveTo, {num(env, left + 4), num(env, 4)});
    script::callProperty(env, g, kLineTo, {num(env, left + 36), num(env, 4)});
    // The curve does not reach its control point: halfway along it is at left + 40, y 20, which is
    // the right edge of the kBox square.
    script::callProperty(env, g, kCurveTo, {num(env, left + 44), num(env, 20), num(env, left + 36), num(env, 36)});
    script::callProperty(env, g, kLineTo, {num(env, left + 4), num(env, 36)});
    script::callProperty(env, g, kLineTo, {num(env, left + 4), num(env, 4)});
    script::callProperty(env, g, kEndFill);
}

// The array [first, second] (every array of the gradients has two entries).
Atom pair(script::Env env, double first, double second) { return script::newArray(env, {num(env, first), num(env, second)}); }

// The gradient matrix of a kBox square at x offset 'left'.
Atom boxMatrix(script::Env env, double left)
{
    // 40 / 1638.4 is 0.0244140625. The gradient square runs from -819.2 to 819.2 about its origin,
    // so it scales to -20..20, and the translation by half a box moves it onto left..left + 40.
    const double scale = kBox / kGradientSquare;
    return newOf(env, ids::Matrix::id,
        {num(env, scale), num(env, 0), num(env, 0), num(env, scale), num(env, left + kBox / 2), num(env, kBox / 2)});
}

// A new Shape added to 'parent'; its Graphics.
Atom shapeGraphics(script::Env env, Atom parent)
{
    const Atom shape = newOf(env, ids::Shape::id);
    script::callProperty(env, parent, kAddChild, {shape});
    return script::getProperty(env, shape, kGraphics);
}

} // namespace

void TwinDrawingRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom me = self->atom();
    Atom g = shapeGraphics(env, me);
    script::callProperty(env, g, kLineStyle, {num(env, 4), num(env, 0x112233), num(env, 1)});
    script::callProperty(env, g, kMoveTo, {num(env, 5), num(env, 5)});
    script::callProperty(env, g, kLineTo, {num(env, 40), num(env, 5)});
    script::callProperty(env, g, kLineTo, {num(env, 20), num(env, 40)});

    g = shapeGraphics(env, me);
    script::callProperty(env, g, kBeginFill, {num(env, 0xff0000), num(env, 0.5)});
    outline(env, g, kCell);

    g = shapeGraphics(env, me);
    // Ratios 0 and 255 fall at x 120 and 160. The outline starts at 124, so its left edge is
    // already a tenth of the way to blue.
    script::callProperty(env, g, kBeginGradientFill, {str(env, "linear"), pair(env, 0xff0000, 0x0000ff),
        pair(env, 1, 1), pair(env, 0, 255), boxMatrix(env, 2 * kCell)});
    outline(env, g, 2 * kCell);

    g = shapeGraphics(env, me);
    // The gradient circle has radius 20 about (200, 20). The corner at (184, 4) is about 22.6
    // away, so the spread mode decides its colour. The focal ratio of -2 lies outside -1..1.
    script::callProperty(env, g, kBeginGradientFill, {str(env, "radial"), pair(env, 0xffff00, 0x008000),
        pair(env, 1, 0.5), pair(env, 0, 255), boxMatrix(env, 3 * kCell), str(env, "reflect"),
        str(env, "linearRGB"), num(env, -2)});
    outline(env, g, 3 * kCell);

    g = shapeGraphics(env, me);
    const Atom bitmap = newOf(env, ids::BitmapData::id, {num(env, 4), num(env, 3), kFalseAtom, num(env, 0x3366cc)});
    script::callProperty(env, bitmap, kSetPixel, {num(env, 0), num(env, 0), num(env, 0xff0000)});
    script::callProperty(env, bitmap, kSetPixel, {num(env, 1), num(env, 1), num(env, 0x00ff00)});
    script::callProperty(env, bitmap, kSetPixel, {num(env, 3), num(env, 2), num(env, 0xffff00)});
    // No matrix is passed, so tiles count from the Shape's origin and not from the outline: (244,
    // 4) shows bitmap pixel (0, 1), as 244 mod 4 is 0 and 4 mod 3 is 1.
    script::callProperty(env, g, kBeginBitmapFill, {bitmap});
    outline(env, g, 4 * kCell);
}

void TwinFieldRootBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    const Atom sheet = newOf(env, ids::StyleSheet::id);
    script::callProperty(env, sheet, kParseCSS,
        {str(env, "p { color: #cc0000; font-size: 20; } .note { color: #0000ff; font-weight: bold; }")});
    const Atom field = newOf(env, ids::TextField::id);
    script::setProperty(env, field, kX, num(env, 10));
    script::setProperty(env, field, kY, num(env, 10));
    script::setProperty(env, field, kWidth, num(env, 300));
    script::setProperty(env, field, kHeight, num(env, 80));
    // The sheet is parsed and attached before htmlText is set, so both rules are in place when the
    // markup arrives. The span keeps the paragraph's size 20 and takes blue and bold from its
    // class.
    script::setProperty(env, field, kStyleSheet, sheet);
    script::setProperty(env, field, kHtmlText, str(env, "<p>Styled <span class=\"note\">note</span> text</p>"));
    script::callProperty(env, self->atom(), kAddChild, {field});
}

} // namespace qorex::scriptblocks::cliptest
