// Graphics's compiled methods through the bound script layer: drawing-data
// vectors replayed into the drawing list and read back as equal objects,
// circles and ellipses as their rounded-rectangle segments, and the
// special cases of the data items.

#include "tests/player/display/script/graphics/GraphicsWorld.h"
#include "vm/core/telemetry/Telemetry.h"

#include <cmath>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;
constexpr Atom kNull = qorex::kNullObjectAtom;

// An empty Vector.<IGraphicsData> with 'items' pushed.
Atom dataVector(DisplayWorld& w, GraphicsWorld& gw, std::initializer_list<Atom> items)
{
    // Reading a new shape's empty drawing gives an empty vector that already has the right element
    // type, so it need not be built by hand.
    Atom v = w.call(gw.graphics(gw.shape()), "readGraphicsData");
    for (Atom item : items)
        w.call(v, "push", {item});
    return v;
}

// Reads an element by its index from the vector's object and passes it through keep, as madeBy
// does with the atoms it makes.
Atom at(DisplayWorld& w, Atom vector, uint32_t i)
{
    return w.keep(qorex::atomPointer<qorex::OxmObject>(vector)->getUintProperty(i));
}

uint32_t lengthOf(DisplayWorld& w, Atom vector) { return uint32_t(w.number(vector, "length")); }

// The public fields of each data class, as compared after a round trip.
std::vector<const char*> fieldsOf(const std::string& type)
{
    // A stroke's fill is missing from its list on purpose: as text it would only show its class,
    // so expectSameItem compares it as an item of its own.
    if (type == "[object GraphicsSolidFill]")
        return {"color", "alpha"};
    if (type == "[object GraphicsGradientFill]")
        return {"type", "colors", "alphas", "ratios", "matrix", "spreadMethod", "interpolationMethod", "focalPointRatio"};
    if (type == "[object GraphicsStroke]")
        return {"thickness", "pixelHinting", "scaleMode", "caps", "joints", "miterLimit"};
    if (type == "[object GraphicsPath]")
        return {"commands", "data", "winding"};
    if (type == "[object GraphicsTrianglePath]")
        return {"vertices", "indices", "uvtData", "culling"};
    // Types without a list, such as GraphicsEndFill, are compared by class alone. A missing fill,
    // whose text is "null", ends here as well.
    return {};
}

// Compares two items by their class and then field by field as text, so vectors are compared by
// content and not by identity.
void expectSameItem(DisplayWorld& w, Atom drawn, Atom read)
{
    const std::string type = w.text(drawn);
    // A failed check leaves only this call: the fields of two different classes are not compared,
    // and the caller goes on with its next item.
    ASSERT_EQ(w.text(read), type);
    for (const char* field : fieldsOf(type))
        EXPECT_EQ(w.text(w.get(read, field)), w.text(w.get(drawn, field))) << type << "." << field;
    if (type == "[object GraphicsStroke]")
        expectSameItem(w, w.get(drawn, "fill"), w.get(read, "fill"));
}

TEST(GraphicsData, ReadBackAfterDrawingGivesEqualItemsForBothWindings)
{
    DisplayWorld::run([](DisplayWorld& w) {
        GraphicsWorld gw {w};
        for (const char* winding : {"evenOdd", "nonZero"}) {
            SCOPED_TRACE(winding);
            Atom strokeFill = w.make("GraphicsSolidFill", {w.num(0xff0000), w.num(1)});
            Atom gradient = w.make("GraphicsGradientFill",
                {w.str("radial"), gw.array({0xff0000, 0x0000ff}), gw.array({1, 0.2}), gw.array({0, 255}),
                    gw.matrix(0.5, 0, 0, 0.25, 10, 20), w.str("reflect"), w.str("linearRGB"), w.num(0.2)});
            // The commands 1, 2, 3, 6 and 2 use 2, 2, 4, 6 and 2 numbers, which is exactly the 16
            // given. Together they cover a move, lines, a quadratic and a cubic curve.
            Atom path = w.make("GraphicsPath",
                {gw.ints({1, 2, 3, 6, 2}), gw.numbers({0, 0, 100, 0, 150, 50, 100, 100, 80, 120, 20, 120, 0, 100, 0, 0}),
                    w.str(winding)});
            // Four corners shared by two triangles, 0 1 2 and 1 3 2. The texture coordinates are
            // null and must read back as null.
            Atom mesh = w.make("GraphicsTrianglePath",
                {gw.numbers({0, 0, 10, 0, 0, 10, 10, 10}), gw.ints({0, 1, 2, 1, 3, 2}), kNull, w.str("negative")});
            // Seven items in two groups, each closed by an end of fill. The stroke has a fill of
            // its own, and the second group replaces the solid fill by a gradient and the path by
            // a mesh.
            Atom drawn = dataVector(w, gw,
                {w.make("GraphicsSolidFill", {w.num(0x336699), w.num(0.5)}),
                    w.make("GraphicsStroke", {w.num(2), qorex::kTrueAtom, w.str("vertical"), w.str("square"),
                        w.str("miter"), w.num(4), strokeFill}),
                    path, w.make("GraphicsEndFill"), gradient, mesh, w.make("GraphicsEndFill")});

            // The drawing goes to a new shape, not to the one dataVector read from, so nothing but
            // these items is read back.
            Atom g = gw.graphics(gw.shape());
            w.call(g, "drawGraphicsData", {drawn});
            // False leaves out the children; without the argument they are included, as the next
            // test relies on.
            Atom read = w.call(g, "readGraphicsData", {qorex::kFalseAtom});
            // The loop below reads both vectors by the same index, so their lengths have to agree
            // first.
            ASSERT_EQ(lengthOf(w, read), lengthOf(w, drawn));
            for (uint32_t i = 0; i < lengthOf(w, drawn); ++i) {
                SCOPED_TRACE(i);
                expectSameItem(w, at(w, drawn, i), at(w, read, i));
            }
        }
    });
}

TEST(GraphicsData, ReadBackGathersOutlinesAndWalksChildrenWhenAsked)
{
    DisplayWorld::run([](DisplayWorld& w) {
        GraphicsWorld gw {w};
        Atom sprite = w.make("Sprite");
        Atom g = gw.graphics(sprite);
        // One style and four outline calls follow, and they read back as only two items: the
        // stroke, and a single path that holds all four.
        w.call(g, "lineStyle", {w.num(1)});
        w.call(g, "moveTo", {w.num(1), w.num(2)});
        w.call(g, "lineTo", {w.num(3), w.num(4)});
        w.call(g, "curveTo", {w.num(5), w.num(6), w.num(7), w.num(8)});
        w.call(g, "cubicCurveTo", {w.num(1), w.num(1), w.num(2), w.num(2), w.num(3), w.num(3)});
        Atom child = gw.shape();
        w.call(gw.graphics(child), "moveTo", {w.num(1), w.num(1)});
        // The child is moved and scaled after its outline was drawn, so its recorded point stays
        // 1,1 and only the read back through the parent sees the matrix.
        w.set(child, "x", w.num(10));
        w.set(child, "scaleY", w.num(2));
        w.call(sprite, "addChild", {child});

        Atom own = w.call(g, "readGraphicsData", {qorex::kFalseAtom});
        ASSERT_EQ(lengthOf(w, own), 2u);
        EXPECT_EQ(w.text(at(w, own, 0)), "[object GraphicsStroke]");
        // A style set with lineStyle has round caps, while a GraphicsStroke made without arguments
        // has "none": the two defaults differ.
        EXPECT_EQ(w.text(w.get(at(w, own, 0), "caps")), "round");
        Atom outline = at(w, own, 1);
        EXPECT_EQ(w.text(w.get(outline, "commands")), "1,2,3,6");
        // The path holds 2 + 2 + 4 + 6 = 14 numbers in the order of the calls.
        EXPECT_EQ(w.text(w.get(outline, "data")), "1,2,3,4,5,6,7,8,1,1,2,2,3,3");

        // The child's move comes after, mapped through its matrix.
        Atom all = w.call(g, "readGraphicsData");
        ASSERT_EQ(lengthOf(w, all), 3u);
        // The child's point 1,1 gives x = 1 + 10 = 11 and y = 1 * 2 = 2 in the parent's space.
        EXPECT_EQ(w.text(w.get(at(w, all, 2), "data")), "11,2");
        // A Graphics without an owner node reads nothing.
        EXPECT_EQ(lengthOf(w, w.call(w.make("Graphics"), "readGraphicsData")), 0u);
    });
}

// Keeps the labels of spans in the order in which they begin and end, and drops plain text, so a
// test can check that a span was closed as well as opened.
class SpanRecorder final : public qorex::Telemetry {
public:
    bool isActive() const override { return true; }
    void writeText(const char*, const char*, int32_t) override { }
    void beginSpan(const char* label) override { spans.push_back(std::string("begin ") + label); }
    void endSpan(const char* label) override { spans.push_back(std::string("end ") + label); }
    std::vector<std::string> spans;
};

TEST(GraphicsData, ReadBackPassesOverChildrenOfAnotherRealmInsideItsSpan)
{
    DisplayWorld::run([](DisplayWorld& w) {
        GraphicsWorld gw {w};
        SecurityRealm ownRealm(w.player->gc()), otherRealm(w.player->gc());
        ScriptMovie own(w.player->gc(), &ownRealm, "http://own.example/m.qvx", 32, false);
        ScriptMovie other(w.player->gc(), &otherRealm, "http://other.example/m.qvx", 32, false);
        // Objects made while code of 'movie' runs belong to it.
        auto madeBy = [&](ScriptMovie& movie, const char* cls) {
            qorex::MethodFrame code;
            code.enter(&w.core, w.core.toplevelFor(movie)->domainEnvironment()->asCodeContext());
            Atom made = w.keep(w.make(cls));
            code.exit(&w.core);
            return made;
        };
        Atom sprite = madeBy(own, "Sprite");
        Atom mine = madeBy(own, "Shape");
        Atom theirs = madeBy(other, "Sprite");
        Atom theirChild = madeBy(own, "Shape");
        // The x of each move identifies the shape: 1 is mine, 2 is theirs, 3 is the shape of ours
        // inside theirs. The top sprite draws nothing, so it adds no item of its own.
        for (auto [owner, x] : {std::pair {mine, 1}, {theirs, 2}, {theirChild, 3}})
            w.call(gw.graphics(owner), "moveTo", {w.num(x), w.num(0)});
        // Theirs is added before mine, so the walk has to go on after the child it passes over in
        // order to reach mine.
        w.call(theirs, "addChild", {theirChild});
        w.call(sprite, "addChild", {theirs});
        w.call(sprite, "addChild", {mine});

        SpanRecorder telemetry;
        w.core.setTelemetry(&telemetry);
        Atom all = w.call(gw.graphics(sprite), "readGraphicsData");
        // The recorder is local to this function and is taken off the core before it goes. This
        // also keeps the second read below out of the recorded spans.
        w.core.setTelemetry(nullptr);
        // The other realm's sprite is passed over with what it holds.
        ASSERT_EQ(lengthOf(w, all), 1u);
        EXPECT_EQ(w.text(w.get(at(w, all, 0), "data")), "1,0");
        // Exactly one begin and one end: the walk over the children stays within one span, and
        // passing a child over does not leave the span open.
        EXPECT_EQ(telemetry.spans, (std::vector<std::string> {"begin .as.readGraphicsData", "end .as.readGraphicsData"}));
        // The other side reads its own drawing but not the shape of ours it holds.
        Atom theirRead = w.call(gw.graphics(theirs), "readGraphicsData");
        ASSERT_EQ(lengthOf(w, theirRead), 1u);
        EXPECT_EQ(w.text(w.get(at(w, theirRead, 0), "data")), "2,0");
        ownRealm.clear();
        otherRealm.clear();
    });
}

TEST(GraphicsData, ReadBackOfABitmapFillSharesTheBitmap)
{
    DisplayWorld::run([](DisplayWorld& w) {
        GraphicsWorld gw {w};
        Atom bitmap = w.make("BitmapData", {w.num(3), w.num(2), qorex::kTrueAtom, w.num(0xff00ff00)});
        Atom g = gw.graphics(gw.shape());
        // The two flags are repeat and smooth, given here as false and true. Both are the opposite
        // of a new GraphicsBitmapFill's defaults, so values that were not carried over would show.
        w.call(g, "beginBitmapFill", {bitmap, gw.matrix(2, 0, 0, 2, 5, 6), qorex::kFalseAtom, qorex::kTrueAtom});
        Atom read = w.call(g, "readGraphicsData");
        ASSERT_EQ(lengthOf(w, read), 1u);
        Atom fill = at(w, read, 0);
        EXPECT_EQ(w.text(fill), "[object GraphicsBitmapFill]");
        EXPECT_EQ(w.text(w.get(fill, "matrix")), "(a=2, b=0, c=0, d=2, tx=5, ty=6)");
        EXPECT_EQ(w.text(w.get(fill, "repeat")), "false");
        EXPECT_EQ(w.text(w.get(fill, "smooth")), "true");
        Atom copy = w.get(fill, "bitmapData");
        // The object read back is a new BitmapData, so its identity differs even though the pixels
        // are shared.
        EXPECT_NE(copy, bitmap);
        EXPECT_EQ(w.number(copy, "width"), 3);
        // The same pixels: a change through one shows through the other.
        w.call(bitmap, "setPixel32", {w.num(1), w.num(1), w.num(0xff123456)});
        EXPECT_EQ(w.core.atomToNumber(w.call(copy, "getPixel32", {w.num(1), w.num(1)})), double(0xff123456u));
    });
}

// drawRoundRect's segments: a corner quarter is two quadratic pieces with
// controls on the tangents at 22.5 degrees, meeting at 45 degrees.
constexpr const char* kCircle = "move 2000 0\n"
                                "curve 2000 828 1414 1414\ncurve 828 2000 0 2000\nline 0 2000\n"
                                "curve -828 2000 -1414 1414\ncurve -2000 828 -2000 0\nline -2000 0\n"
                                "curve -2000 -828 -1414 -1414\ncurve -828 -2000 0 -2000\nline 0 -2000\n"
                                "curve 828 -2000 1414 -1414\ncurve 2000 -828 2000 0\nline 2000 0\n";
// Coordinates are twentieths of a pixel, so the 200 by 100 box is 4000 by 2000 with its centre at
// 2000,1000. The 45-degree point is 2000 + 2000 * 0.7071 = 3414 by 1000 + 1000 * 0.7071 = 1707,
// and the first control is 1000 + 1000 * 0.4142 = 1414. The lines have no length, because corners
// of the full size leave no straight edge between them.
constexpr const char* kEllipse = "move 4000 1000\n"
                                 "curve 4000 1414 3414 1707\ncurve 2828 2000 2000 2000\nline 2000 2000\n"
                                 "curve 1172 2000 586 1707\ncurve 0 1414 0 1000\nline 0 1000\n"
                                 "curve 0 586 586 293\ncurve 1172 0 2000 0\nline 2000 0\n"
                                 "curve 2828 0 3414 293\ncurve 4000 586 4000 1000\nline 4000 1000\n";

TEST(GraphicsData, CirclesAndEllipsesAreRoundedRectangleSegments)
{
    DisplayWorld::run([](DisplayWorld& w) {
        GraphicsWorld gw {w};
        struct Case {
            const char* method;
            std::vector<double> args;
            std::string dump;
        };
        // A circle takes its centre and radius, an ellipse the corner and size of its box. The
        // circle's coordinates therefore lie around 0 and the ellipse's start at 0.
        const Case cases[] = {
            {"drawCircle", {0, 0, 100}, kCircle},
            {"drawEllipse", {0, 0, 200, 100}, kEllipse},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.method);
            Atom shape = gw.shape();
            std::vector<Atom> args;
            for (double v : c.args)
                args.push_back(w.num(v));
            Atom g = gw.graphics(shape);
            // The arguments are passed as a braced list, whose length is fixed when the code is
            // compiled, so three and four arguments need a call each.
            if (args.size() == 3)
                w.call(g, c.method, {args[0], args[1], args[2]});
            else
                w.call(g, c.method, {args[0], args[1], args[2], args[3]});
            EXPECT_EQ(gw.dump(shape), c.dump);
        }
        // An ellipse is the rounded rectangle whose corners are the whole size.
        Atom ellipse = gw.shape();
        w.call(gw.graphics(ellipse), "drawEllipse", {w.num(0), w.num(0), w.num(10), w.num(20)});
        Atom rounded = gw.shape();
        // The last two arguments are the corner's width and height, equal here to the box's 10 by
        // 20.
        w.call(gw.graphics(rounded), "drawRoundRect", {w.num(0), w.num(0), w.num(10), w.num(20), w.num(10), w.num(20)});
        EXPECT_EQ(gw.dump(ellipse), gw.dump(rounded));
        // A NaN radius fails in drawRoundRect; a NaN centre is drawn at 0.
        EXPECT_EQ(w.raised([&] { w.call(gw.graphics(gw.shape()), "drawCircle", {w.num(0), w.num(0), w.num(NAN)}); }),
            "ArgumentError #2004");
        Atom nanCentre = gw.shape();
        // The box's corner, centre less radius, is NaN as well and counts as 0, while the size
        // stays 200. The disc therefore fills the box from 0,0 to 200,200 with its middle at
        // 100,100, as the rounded rectangle below does.
        w.call(gw.graphics(nanCentre), "drawCircle", {w.num(NAN), w.num(NAN), w.num(100)});
        Atom corner = gw.shape();
        w.call(gw.graphics(corner), "drawRoundRect", {w.num(0), w.num(0), w.num(200), w.num(200), w.num(200), w.num(200)});
        EXPECT_EQ(gw.dump(nanCentre), gw.dump(corner));
    });
}

// The painted disc's edge along each degree: where the bilinear alpha of
// the pixel centres falls through one half.
double edgeRadius(const std::vector<uint32_t>& pixels, int32_t size, double cx, double cy, double degrees)
{
    // Pixels outside the image count as transparent, so sampling near the border needs no special
    // case.
    auto alpha = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= size || y >= size)
            return 0.0;
        return (pixels[size_t(y * size + x)] >> 24) / 255.0;
    };
    auto sample = [&](double x, double y) {
        // A pixel's value belongs to its centre, half a pixel in from its corner. The shift makes
        // whole numbers fall on centres, and floor, unlike a plain cast, also rounds down for
        // negative values.
        const double fx = x - 0.5, fy = y - 0.5;
        const int32_t x0 = int32_t(std::floor(fx)), y0 = int32_t(std::floor(fy));
        const double tx = fx - x0, ty = fy - y0;
        return (alpha(x0, y0) * (1 - tx) + alpha(x0 + 1, y0) * tx) * (1 - ty)
            + (alpha(x0, y0 + 1) * (1 - tx) + alpha(x0 + 1, y0 + 1) * tx) * ty;
    };
    const double a = degrees * M_PI / 180;
    // The search starts 10 pixels inside the expected edge of 100 and walks outwards. It relies on
    // this first sample being at least half covered.
    double previous = 90, previousAlpha = sample(cx + 90 * std::cos(a), cy + 90 * std::sin(a));
    for (double r = 90.01; r < 110; r += 0.01) {
        const double v = sample(cx + r * std::cos(a), cy + r * std::sin(a));
        // The first sample below one half ends the walk, and the edge is placed between the last
        // two samples in proportion. Alphas of 0.6 and 0.4, for example, put it in the middle of
        // the step.
        if (v < 0.5)
            return previous + (r - previous) * (previousAlpha - 0.5) / (previousAlpha - v);
        previous = r;
        previousAlpha = v;
    }
    // If no edge is found before 110 the result is 0, which fails the caller's comparison with
    // 100.
    return 0;
}

TEST(GraphicsData, APaintedCircleStaysWithinHalfAPixelOfTheTrueCircle)
{
    DisplayWorld::run([](DisplayWorld& w) {
        GraphicsWorld gw {w};
        Atom shape = gw.shape();
        Atom g = gw.graphics(shape);
        w.call(g, "beginFill", {w.num(0x000000), w.num(1)});
        w.call(g, "drawCircle", {w.num(110), w.num(110), w.num(100)});
        // With the centre at 110 and a radius of 100, the image leaves 10 pixels around the disc,
        // which is as far as edgeRadius searches.
        constexpr int32_t kSize = 220;
        const std::vector<uint32_t> pixels = gw.paint(shape, kSize, kSize, 16);
        double worst = 0;
        for (int degree = 0; degree < 360; ++degree) {
            const double r = edgeRadius(pixels, kSize, 110, 110, degree);
            worst = std::max(worst, std::fabs(r - 100));
            // Halfway along a 45-degree piece the quadratic lies at 100 * (cos 22.5 + 1 / cos
            // 22.5) / 2, about 100.31. The shape is thus up to a third of a pixel too large,
            // inside the limit of 0.5 and well above the 0.05 asked for below.
            EXPECT_NEAR(r, 100, 0.5) << degree << " degrees";
        }
        // The curves bulge: the outline is not a polygon through the anchors.
        EXPECT_GT(worst, 0.05);
    });
}

TEST(GraphicsData, SpecialItemsOfADataVector)
{
    DisplayWorld::run([](DisplayWorld& w) {
        GraphicsWorld gw {w};
        // Draws the items into a new shape and returns the dump of its drawing list. The optional
        // function gets the Graphics first and can set a state for the items to meet.
        auto drawn = [&](std::initializer_list<Atom> items, const std::function<void(Atom)>& before = {}) {
            Atom shape = gw.shape();
            Atom g = gw.graphics(shape);
            if (before)
                before(g);
            w.call(g, "drawGraphicsData", {dataVector(w, gw, items)});
            return gw.dump(shape);
        };
        Atom nullDrawn = gw.shape();
        w.call(gw.graphics(nullDrawn), "drawGraphicsData", {kNull});
        EXPECT_EQ(gw.dump(nullDrawn), "");
        // The null item is skipped and the ones after it are still drawn. Full alpha is written as
        // 25500, so 0.5 gives 12750.
        EXPECT_EQ(drawn({kNull, w.make("GraphicsEndFill"), w.make("GraphicsSolidFill", {w.num(0xabcdef), w.num(0.5)})}),
            "end\nfill abcdef 12750 0\n");
        // A stroke without a fill clears the line style.
        EXPECT_EQ(drawn({w.make("GraphicsStroke", {w.num(2)})}),
            "style 0 flags=0 miter=0 noline=1 alpha=25500 color=0\n");
        // A stroke whose fill ends fills leaves the line style as it was.
        EXPECT_EQ(drawn({w.make("GraphicsStroke", {w.num(2), qorex::kFalseAtom, w.str("normal"), w.str("none"),
                            w.str("round"), w.num(3), w.make("GraphicsEndFill")})},
                      [&](Atom g) { w.call(g, "lineStyle", {w.num(4)}); }),
            "style 80 flags=0 miter=0 noline=0 alpha=25500 color=0\n");
        // A gradient stroke: a black line style, then the gradient as its fill.
        Atom gradient = w.make("GraphicsGradientFill", {w.str("linear"), gw.array({0xff, 0xff00}), gw.array({1, 1}),
                                                           gw.array({0, 255}), gw.matrix(1, 0, 0, 1, 0, 0)});
        // The width of 3 becomes 60. The gradient follows as a record of its own with line=1, and
        // its two stops show the given colours with full alpha in front.
        EXPECT_EQ(drawn({w.make("GraphicsStroke", {w.num(3), qorex::kFalseAtom, w.str("none"), w.str("round"),
            w.str("bevel"), w.num(3), gradient})}),
            "style 60 flags=16 miter=0 noline=0 alpha=25500 color=0\n"
            "gradient 1 line=1 options=0 m=1,0,0,1,0,0 stops 0:ff0000ff 255:ff00ff00\n");
        // Items of no drawing kind are skipped.
        EXPECT_EQ(drawn({w.make("GraphicsPath"), w.make("GraphicsTrianglePath")}), "");
    });
}

TEST(GraphicsData, SettersKeepTheOldValueOfARejectedOption)
{
    DisplayWorld::run([](DisplayWorld& w) {
        struct Case {
            const char* cls;
            const char* property;
            const char* accepted;
            const char* rejected;
        };
        // None of the accepted values is the default of its property. If a refused value put the
        // default back instead of keeping the old one, the last check in the loop would see it.
        const Case cases[] = {
            {"GraphicsPath", "winding", "nonZero", "NONZERO"},
            {"GraphicsTrianglePath", "culling", "positive", "Positive"},
            {"GraphicsStroke", "caps", "square", "butt"},
            {"GraphicsStroke", "joints", "bevel", ""},
            {"GraphicsStroke", "scaleMode", "horizontal", "Horizontal"},
            {"GraphicsGradientFill", "type", "radial", "conic"},
            {"GraphicsGradientFill", "spreadMethod", "none", ""},
            {"GraphicsGradientFill", "interpolationMethod", "linearRGB", "linearrgb"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.cls) + "." + c.property);
            Atom item = w.make(c.cls);
            w.set(item, c.property, w.str(c.accepted));
            // A refused string and null are tried one after the other, and the value is read only
            // after both, so neither may disturb it.
            EXPECT_EQ(w.raised([&] { w.set(item, c.property, w.str(c.rejected)); }), "ArgumentError #2008");
            EXPECT_EQ(w.raised([&] { w.set(item, c.property, kNull); }), "ArgumentError #2008");
            EXPECT_EQ(w.text(w.get(item, c.property)), c.accepted);
        }
    });
}

TEST(GraphicsData, EveryReadOfRectIsANewRectangle)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom bitmap = w.make("BitmapData", {w.num(7), w.num(5)});
        Atom first = w.get(bitmap, "rect");
        Atom second = w.get(bitmap, "rect");
        // The atoms stand for objects and differ although the contents are equal, so each read
        // must have made an object of its own.
        EXPECT_NE(first, second);
        EXPECT_EQ(w.text(first), "(x=0, y=0, w=7, h=5)");
        EXPECT_EQ(w.text(second), w.text(first));
    });
}

} // namespace
} // namespace coreplayer::test
