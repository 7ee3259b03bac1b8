// Class 901 against the drawing API of TV3 content: the same shapes drawn
// by the legacy drawing methods into a created clip and by Graphics calls
// through the bound script layer give the same drawing-list commands and
// the same pixels (painted by the software rasteriser). Then what the
// legacy methods refuse.

#include "tests/player/display/clipnatives/ClipNativesFixture.h"
#include "tests/player/display/script/graphics/GraphicsWorld.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/display/drawinglist/DrawingList.h"

#include <functional>

namespace coreplayer::test {
namespace {

using qorex::Atom;
using legacy::ScriptAtom;

// Runs each drawing in a world of its own and compares what is left behind as a text dump of the
// drawing list and as painted pixels. The legacy side describes a drawing as a list of method
// indices with arguments, which is built inside the world whose heap owns the values and then
// replayed in order on a clip. The comparison test needs both sides to agree, while the version
// table and the grid test check against literal results. Legacy calls must name the drawing
// handler explicitly, because the fixture otherwise sends an index to the clip methods.
constexpr int32_t kVersion = 10;

// Plain copies of one drawing's result, so they outlive the world that produced them. A drawing
// that could not be made leaves both members empty.
struct Drawn {
    std::string commands;
    std::vector<uint32_t> pixels;
};

// What the TV3 drawing API makes of 'draw' on a new Shape.
Drawn drawnByGraphics(const std::function<void(DisplayWorld&, GraphicsWorld&, Atom)>& draw)
{
    // Declared outside the callback, which fills it by reference while the world is there.
    Drawn out;
    DisplayWorld::run([&](DisplayWorld& w) {
        GraphicsWorld gw {w};
        const Atom shape = gw.shape();
        // The drawing must be finished before the dump and the paint below, which read the shape's
        // list as it stands.
        draw(w, gw, gw.graphics(shape));
        out.commands = gw.dump(shape);
        out.pixels = gw.paint(shape);
    }, kVersion);
    return out;
}

// The legacy calls of 'draw' (method index, arguments) on a clip created by
// createEmptyMovieClip in a movie of version 10.
struct LegacyCall {
    // The method's number within the drawing class. The same number means something else to the
    // clip class: 0 creates an empty clip here but attaches a symbol there.
    int32_t index;
    std::vector<ScriptAtom> args;
};
// The callback is handed the loaded world because strings, arrays and objects among the arguments
// have to come from that world's heap. It returns the whole list of calls before the first one is
// made.
Drawn drawnByClip(const std::function<std::vector<LegacyCall>(ClipWorld&)>& draw)
{
    ClipWorld w(kVersion);
    w.load(kVersion);
    Drawn out;
    // Method 0 of the drawing handler, given a name and a depth. Leaving out the handler argument
    // would run the attach method instead.
    const ScriptAtom made = w.call(w.root->displayNode(), 0, {w.text("drawn"), w.number(1)}, &w.drawing);
    legacy::ScriptTimeline* timeline = made.toScriptThread();
    // The ASSERT macros return without a value and so cannot be used in a function that returns a
    // result. The failure is recorded here and the empty result goes back to the caller.
    EXPECT_TRUE(timeline);
    if (!timeline)
        return out;
    // The calls go to the new clip's node, not to the root, so the list read below holds just
    // these drawings.
    SObject* node = static_cast<ScriptThread*>(timeline)->displayNode();
    for (const LegacyCall& c : draw(w))
        w.call(node, c.index, c.args, &w.drawing);
    out.commands = GraphicsWorld::dumpList(node->drawingList());
    out.pixels = GraphicsWorld::paintList(node->drawingList());
    return out;
}

// A script array in the world's heap with the values in the given order; used for gradient
// colours, alphas and ratios.
ScriptAtom array(ClipWorld& w, std::initializer_list<double> values)
{
    ScriptAtom a;
    a.setNewArray(w.heap());
    for (double v : values)
        a.objectValue()->pushElement(w.number(v));
    return a;
}

// The box form of a gradient matrix: corner and size in pixels. The turn "r" is written even
// though it is 0, since a box without it is refused (see the version table).
ScriptAtom box(ClipWorld& w, double x, double y, double width, double height)
{
    return ScriptAtom::object(w.object({{"matrixType", w.text("box")}, {"x", w.number(x)}, {"y", w.number(y)},
        {"w", w.number(width)}, {"h", w.number(height)}, {"r", w.number(0)}}));
}

// The outline of both gradient cases: a 40-pixel square with a curved side.
std::vector<LegacyCall> outline(ClipWorld& w)
{
    // Method 3 moves, 4 draws a line, 5 a curve (control point, then end point) and 7 ends the
    // fill. Points and order must match the other overload, or the command dumps differ.
    return {{3, {w.number(4), w.number(4)}}, {4, {w.number(36), w.number(4)}},
        {5, {w.number(44), w.number(20), w.number(36), w.number(36)}}, {4, {w.number(4), w.number(36)}},
        {4, {w.number(4), w.number(4)}}, {7, {}}};
}
void outline(DisplayWorld& w, Atom g)
{
    w.call(g, "moveTo", {w.num(4), w.num(4)});
    w.call(g, "lineTo", {w.num(36), w.num(4)});
    w.call(g, "curveTo", {w.num(44), w.num(20), w.num(36), w.num(36)});
    w.call(g, "lineTo", {w.num(4), w.num(36)});
    w.call(g, "lineTo", {w.num(4), w.num(4)});
    w.call(g, "endFill");
}

// One drawing written for both APIs. The two sides must describe the same thing in their own
// units: alpha 0 to 1 for Graphics, percent for the legacy methods.
struct Case {
    const char* name;
    std::function<void(DisplayWorld&, GraphicsWorld&, Atom)> graphics;
    std::function<std::vector<LegacyCall>(ClipWorld&)> legacy;
};

TEST(ClipDrawing, TheLegacyMethodsDrawWhatTheDrawingApiDraws)
{
    // Gradient matrices: a 40-pixel box at the origin (40 / 1638.4).
    constexpr double kBoxScale = 40 / 1638.4;
    const Case cases[] = {
        {"lines",
            [](DisplayWorld& w, GraphicsWorld&, Atom g) {
                w.call(g, "lineStyle", {w.num(4), w.num(0x112233), w.num(1)});
                w.call(g, "moveTo", {w.num(5), w.num(5)});
                w.call(g, "lineTo", {w.num(40), w.num(5)});
                w.call(g, "lineTo", {w.num(20), w.num(40)});
            },
            [](ClipWorld& w) {
                return std::vector<LegacyCall> {{6, {w.number(4), w.number(0x112233), w.number(100)}},
                    {3, {w.number(5), w.number(5)}}, {4, {w.number(40), w.number(5)}}, {4, {w.number(20), w.number(40)}}};
            }},
        {"a translucent solid fill",
            [](DisplayWorld& w, GraphicsWorld&, Atom g) {
                w.call(g, "beginFill", {w.num(0xff0000), w.num(0.5)});
                outline(w, g);
            },
            [](ClipWorld& w) {
                // Method 1 begins a solid fill; 50 percent stands against 0.5 on the other side.
                // It has to precede the outline, whose last call ends the fill.
                std::vector<LegacyCall> calls {{1, {w.number(0xff0000), w.number(50)}}};
                for (LegacyCall& c : outline(w))
                    calls.push_back(c);
                return calls;
            }},
        {"a linear gradient",
            [kBoxScale](DisplayWorld& w, GraphicsWorld& gw, Atom g) {
                // The matrix places the gradient by its centre, (20, 20), where the legacy box
                // gives the corner (0, 0) and the size 40: 0 + 40 / 2 = 20.
                w.call(g, "beginGradientFill", {w.str("linear"), gw.array({0xff0000, 0x0000ff}), gw.array({1, 1}),
                                                   gw.array({0, 255}), gw.matrix(kBoxScale, 0, 0, kBoxScale, 20, 20)});
                outline(w, g);
            },
            [](ClipWorld& w) {
                std::vector<LegacyCall> calls {{2, {w.text("linear"), array(w, {0xff0000, 0x0000ff}), array(w, {100, 100}),
                                                       array(w, {0, 255}), box(w, 0, 0, 40, 40)}}};
                for (LegacyCall& c : outline(w))
                    calls.push_back(c);
                return calls;
            }},
        {"a radial gradient with focal point -2",
            [kBoxScale](DisplayWorld& w, GraphicsWorld& gw, Atom g) {
                // The focal point -2 goes to both sides unchanged. The case states no expected
                // value for it, only that both record and paint the same.
                w.call(g, "beginGradientFill",
                    {w.str("radial"), gw.array({0xffff00, 0x008000}), gw.array({1, 0.5}), gw.array({0, 255}),
                        gw.matrix(kBoxScale, 0, 0, kBoxScale, 20, 20), w.str("reflect"), w.str("linearRGB"), w.num(-2)});
                outline(w, g);
            },
            [](ClipWorld& w) {
                std::vector<LegacyCall> calls {{2, {w.text("radial"), array(w, {0xffff00, 0x008000}), array(w, {100, 50}),
                                                       array(w, {0, 255}), box(w, 0, 0, 40, 40), w.text("reflect"),
                                                       w.text("linearRGB"), w.number(-2)}}};
                for (LegacyCall& c : outline(w))
                    calls.push_back(c);
                return calls;
            }},
        {"a bitmap fill",
            [](DisplayWorld& w, GraphicsWorld&, Atom g) {
                // Width 4, height 3, not transparent, filled with 0x3366cc; the legacy side
                // creates its bitmap with the same values.
                w.call(g, "beginBitmapFill", {w.make("BitmapData", {w.num(4), w.num(3), qorex::kFalseAtom, w.num(0x3366cc)})});
                outline(w, g);
            },
            [](ClipWorld& w) {
                BitmapOwner owner {w.f.tree.player, w.f.tree.player->gc(), kVersion};
                BitmapDataImpl* bitmap = BitmapDataImpl::createSized(owner, 4, 3, false, 0x3366cc, true);
                legacy::ScriptObject* data = w.heap().makeObject();
                data->setNative(TV2Natives::kBitmapDataKind, bitmap);
                // The script object's payload holds no reference, so the world keeps this one and
                // releases it in its destructor, after the list has been painted.
                w.bitmaps.push_back(bitmap);
                std::vector<LegacyCall> calls {{11, {ScriptAtom::object(data)}}};
                for (LegacyCall& c : outline(w))
                    calls.push_back(c);
                return calls;
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawn graphics = drawnByGraphics(c.graphics);
        const Drawn legacy = drawnByClip(c.legacy);
        // The dumps are compared first because a difference in text shows which command went
        // wrong.
        EXPECT_EQ(legacy.commands, graphics.commands);
        // Two blank pictures would also be equal, so the drawing has to cover more than 100
        // pixels.
        EXPECT_GT(coveredPixels(graphics.pixels), 100);
        EXPECT_TRUE(legacy.pixels == graphics.pixels);
    }
}

// What one call records (or that it records nothing) by content version:
// the rules before version 8 and the argument lists the methods refuse.
// The list keeps widths in twips and alphas as percent times 255.
TEST(ClipDrawing, ArgumentRulesByVersion)
{
    // The version sets both the player and the movie. An empty command string means that the call
    // must leave the drawing list empty.
    struct Row {
        const char* name;
        int32_t version;
        std::function<LegacyCall(ClipWorld&)> call;
        const char* commands;
    };
    // Worked values: alpha 50.7 gives 50.7 * 255 = 12928.5, kept as 12928, while version 7 first
    // cuts "49.9" to 49, giving 49 * 255 = 12495. A coordinate of 1.03 pixels is 20.6 twips and
    // becomes 20; -1.03 becomes -20, so the cut is towards zero.
    const Row rows[] = {
        {"no fill without a colour", 10, [](ClipWorld&) { return LegacyCall {1, {}}; }, "fill ffffff 25500 1\n"},
        {"alpha 50.7 from version 8", 10,
            [](ClipWorld& w) { return LegacyCall {1, {w.number(0x102030), w.number(50.7)}}; }, "fill 102030 12928 0\n"},
        {"an integer alpha before", 7,
            [](ClipWorld& w) { return LegacyCall {1, {w.number(0x102030), w.text("49.9")}}; }, "fill 102030 12495 0\n"},
        {"moveTo needs both", 10, [](ClipWorld& w) { return LegacyCall {3, {w.number(1)}}; }, ""},
        {"coordinates truncate to twips", 10,
            [](ClipWorld& w) { return LegacyCall {4, {w.number(1.03), w.number(-1.03)}}; }, "line 20 -20\n"},
        {"no line for undefined", 10, [](ClipWorld&) { return LegacyCall {6, {ScriptAtom()}}; },
            "style 20 flags=0 miter=0 noline=1 alpha=25500 color=0\n"},
        {"caps, joints and the miter limit from version 8", 10,
            [](ClipWorld& w) {
                // The width loses its fraction before the conversion to twips: 3.9 becomes 3, then
                // 3 * 20 = 60, not 78. The miter limit is kept in 256ths: 2.5 * 256 = 640.
                return LegacyCall {6, {w.number(3.9), w.number(0xff), w.number(100), ScriptAtom::boolean(true),
                                          w.text("none"), w.text("square"), w.text("miter"), w.number(2.5)}};
            },
            "style 60 flags=2a7 miter=640 noline=0 alpha=25500 color=ff\n"},
        {"a miter without a limit", 10,
            [](ClipWorld& w) {
                // With the limit left out, 768 is recorded, which is 3 * 256.
                return LegacyCall {6, {w.number(2), w.number(0), w.number(100), ScriptAtom::boolean(false), w.text("normal"),
                                          w.text("round"), w.text("miter")}};
            },
            "style 40 flags=20 miter=768 noline=0 alpha=25500 color=0\n"},
        {"no style words before version 8", 7,
            [](ClipWorld& w) {
                // The fourth and fifth arguments are ignored here rather than refused: the style
                // is still recorded, with flags 0.
                return LegacyCall {6, {w.number(2), w.number(0), w.number(100), ScriptAtom::boolean(true), w.text("none")}};
            },
            "style 40 flags=0 miter=0 noline=0 alpha=25500 color=0\n"},
        {"eight gradient arguments before version 8", 7,
            [](ClipWorld& w) {
                // Unlike the extra line style arguments above, these make the whole call fail.
                // Version 10 accepts eight arguments, as the focal point case shows.
                return LegacyCall {2, {w.text("radial"), array(w, {0, 0xffffff}), array(w, {100, 100}), array(w, {0, 255}),
                                          box(w, 0, 0, 40, 40), w.text("pad"), w.text("rgb"), w.number(0.5)}};
            },
            ""},
        {"an unknown gradient type", 10,
            [](ClipWorld& w) {
                // An unknown type does not fall back to linear or radial; nothing is recorded.
                return LegacyCall {2, {w.text("conic"), array(w, {0, 0xffffff}), array(w, {100, 100}), array(w, {0, 255}),
                                          box(w, 0, 0, 40, 40)}};
            },
            ""},
        {"arrays of other lengths", 10,
            [](ClipWorld& w) {
                // Two colours and two ratios but one alpha: the missing alpha is not filled in.
                return LegacyCall {2, {w.text("linear"), array(w, {0, 0xffffff}), array(w, {100}), array(w, {0, 255}),
                                          box(w, 0, 0, 40, 40)}};
            },
            ""},
        {"a box without its turn", 10,
            [](ClipWorld& w) {
                // Only "r" is absent here; it is not taken as 0.
                return LegacyCall {2, {w.text("linear"), array(w, {0, 0xffffff}), array(w, {100, 100}), array(w, {0, 255}),
                                          ScriptAtom::object(w.object({{"matrixType", w.text("box")}, {"x", w.number(0)},
                                              {"y", w.number(0)}, {"w", w.number(1)}, {"h", w.number(1)}}))}};
            },
            ""},
        {"the nine-term matrix", 10,
            [](ClipWorld& w) {
                // The scale terms are divided by 1638.4, so 1638.4 gives 1 and 3276.8 gives 2. The
                // offsets 5 and 6 are pixels and become 100 and 120 twips. The terms "c", "f" and
                // "i" may be left out.
                return LegacyCall {2, {w.text("linear"), array(w, {0, 0xffffff}), array(w, {100, 100}), array(w, {0, 255}),
                                          ScriptAtom::object(w.object({{"a", w.number(1638.4)}, {"b", w.number(0)},
                                              {"d", w.number(0)}, {"e", w.number(3276.8)}, {"g", w.number(5)},
                                              {"h", w.number(6)}}))}};
            },
            "gradient 1 line=0 options=0 m=1,0,0,2,100,120 stops 0:ff000000 255:ffffffff\n"},
        {"the gradient of the line", 10,
            [](ClipWorld& w) {
                // Method 9 takes the arguments of method 2 and records line=1. The box gives the
                // scale 40 / 1638.4 = 0.0244141 and the centre 20 pixels = 400 twips.
                return LegacyCall {9, {w.text("linear"), array(w, {0, 0xffffff}), array(w, {100, 100}), array(w, {0, 255}),
                                          box(w, 0, 0, 40, 40)}};
            },
            "gradient 1 line=1 options=0 m=0.0244141,0,0,0.0244141,400,400 stops 0:ff000000 255:ffffffff\n"},
        {"a bitmap fill needs a bitmap", 10, [](ClipWorld& w) { return LegacyCall {11, {w.number(3)}}; }, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new world for each row, so the dump shows this row's call alone.
        ClipWorld w(row.version);
        w.load(uint8_t(row.version));
        // The row's function runs twice, once for the index and once for the arguments, so it must
        // return the same call each time.
        w.call(w.a, row.call(w).index, row.call(w).args, &w.drawing);
        EXPECT_EQ(GraphicsWorld::dumpList(w.a->drawingList()), row.commands);
    }
}

// The scale-nine grid: set from a rectangle in pixels, read back as one;
// anything but one rectangle removes it.
TEST(ClipDrawing, TheScaleNineGrid)
{
    ClipWorld w(kVersion);
    w.load(kVersion);
    w.defineGeometryClass("Rectangle", {"x", "y", "width", "height"});
    // A plain object with the four members is enough for the setter. The width has a fraction to
    // show where it is kept and where it is lost.
    const ScriptAtom grid = ScriptAtom::object(
        w.object({{"x", w.number(10)}, {"y", w.number(20)}, {"width", w.number(30.5)}, {"height", w.number(40)}}));
    EXPECT_TRUE(w.call(w.a, 13, {grid}, &w.drawing).booleanValue());
    // Both x edges come first, then both y edges, in twips: 10 * 20 = 200, (10 + 30.5) * 20 = 810,
    // 20 * 20 = 400 and (20 + 40) * 20 = 1200.
    EXPECT_EQ(w.a->aux().scale9Grid, (render::SRECT {200, 810, 400, 1200}));
    legacy::ScriptObject* read = w.call(w.a, 12, {}, &w.drawing).objectValue();
    ASSERT_TRUE(read);
    // Reading gives whole pixels: the stored width of 810 - 200 = 610 twips is 30.5 pixels and
    // comes back as 30.
    EXPECT_EQ(w.num(read, "width"), 30);
    // The first argument alone would be valid; the second one makes the call return false and
    // clear the grid set above.
    EXPECT_FALSE(w.call(w.a, 13, {grid, grid}, &w.drawing).booleanValue());
    EXPECT_TRUE(w.a->aux().scale9Grid.isEmpty());
    EXPECT_TRUE(w.call(w.a, 12, {}, &w.drawing).isUndefined());
}

} // namespace
} // namespace coreplayer::test
