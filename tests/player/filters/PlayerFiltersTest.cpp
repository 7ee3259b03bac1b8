// DisplacementMapFilter and ShaderFilter through the bindings, run as code
// of one movie: the setters' rules and errors, what a constructor leaves
// when a setter throws, the map as a new BitmapData over the same pixels,
// clone, the round trip through a display object's filters, and the shader
// filter's extensions and its refusal without a shader.

#include "tests/player/display/script/objects/DisplayWorld.h"

#include "player/display/surface/RenderSurface.h"
#include "player/filters/PlayerFilterObjects.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "tests/render/bitmaps/PixelStoreTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;

constexpr const char* kDisplacement = "zolvo.filters.DisplacementMapFilter";
constexpr const char* kShader = "zolvo.filters.ShaderFilter";

// Items go in through the script's own push, one call each, so the array keeps the order of the
// list.
Atom array(DisplayWorld& w, std::initializer_list<Atom> items)
{
    Atom a = w.make("Array");
    for (Atom item : items)
        w.call(a, "push", {item});
    return a;
}

Atom point(DisplayWorld& w, double x, double y) { return w.make("zolvo.geom.Point", {w.num(x), w.num(y)}); }

Atom bitmap(DisplayWorld& w, int width, int height, double fill)
{
    // The third argument makes the bitmap transparent, so the top byte of fill counts as alpha.
    // The fill travels as a double because a colour such as 0xff808080 is past the range of a
    // signed 32-bit int.
    return w.make("BitmapData", {w.num(width), w.num(height), qorex::kTrueAtom, w.num(fill)});
}

DisplacementMapFilterObject* displacement(Atom value)
{
    // An object of another class gives null here, so a test that is not sure what it got back
    // checks the pointer before it calls effect().
    return dynamic_cast<DisplacementMapFilterObject*>(qorex::atomPointer<qorex::OxmObject>(value));
}

// Runs the class's constructor again on 'self'.
void reconstruct(DisplayWorld& w, const char* className, Atom self, std::vector<Atom> args)
{
    // The receiver takes slot 0 and is left out of the count: nine script arguments make a vector
    // of ten and a count of nine.
    args.insert(args.begin(), self);
    // Runs the instance initialiser on an object that already exists instead of making a new one.
    // Values set beforehand stay visible wherever the constructor stops before assigning them.
    w.playerClass(className)->ivtable()->init()->invoke(int32_t(args.size() - 1), args.data());
}

TEST(DisplacementMapFilterClass, DefaultsSettersAndTheirErrors)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom f = w.make(kDisplacement);
        // mapPoint starts as a point at the origin, while mapBitmap starts as null even though its
        // setter refuses null further down.
        const std::pair<const char*, const char*> defaults[] = {
            {"mapBitmap", "null"}, {"mapPoint", "(x=0, y=0)"}, {"componentX", "0"}, {"componentY", "0"},
            {"scaleX", "0"},       {"scaleY", "0"},            {"mode", "wrap"},    {"color", "0"},
            {"alpha", "0"},
        };
        for (const auto& [property, value] : defaults)
            EXPECT_EQ(w.text(w.get(f, property)), value) << property;

        struct Case {
            const char* property;
            Atom value;
            const char* reads;
        };
        // The cases run in order on one filter. Scales are limited to 65535 either way and held in
        // single precision, hence the long form of 0.1. Point coordinates drop their fraction
        // toward zero, so -2.7 gives -2. Alpha becomes a byte: 0.5 * 255 = 127.5 is cut to 127,
        // and 127 / 255 reads 0.498. The colour loses its top byte: 0x12345678 leaves 0x345678,
        // which is 3430008.
        const Case cases[] = {
            {"scaleX", w.num(70000), "65535"},
            {"scaleY", w.num(-70000), "-65535"},
            {"scaleX", w.num(0.1), "0.10000000149011612"},
            {"mapPoint", point(w, 1.7, -2.7), "(x=1, y=-2)"},
            {"mode", w.str("color"), "color"},
            {"mode", w.str("ignore"), "ignore"},
            {"alpha", w.num(0.5), "0.4980392156862745"},
            {"alpha", w.num(7), "1"},
            {"color", w.num(0x12345678), "3430008"},
            {"componentX", w.num(4), "4"},
        };
        for (const Case& c : cases) {
            w.set(f, c.property, c.value);
            EXPECT_EQ(w.text(w.get(f, c.property)), c.reads) << c.property;
        }
        // The write of 7 left alpha at 1, and the colour written after it had 0x12 in its top
        // byte. Had that byte reached the alpha, this would read 18 / 255.
        EXPECT_EQ(w.text(w.get(f, "alpha")), "1") << "color keeps the alpha byte";

        // Rejected values leave the property as it was.
        const std::pair<const char*, Atom> refused[] = {
            {"mode", w.str("INVERT")}, {"mode", w.str("Clamp")}, {"mode", qorex::kNullObjectAtom},
            {"mapPoint", qorex::kNullObjectAtom}, {"mapBitmap", qorex::kNullObjectAtom},
        };
        // Entry i belongs to refused[i], so the two arrays must grow together. A string that is no
        // mode gives 2008, and the match is case sensitive, as "Clamp" shows; null gives 2007 for
        // each of the three properties.
        const char* errors[] = {"ArgumentError #2008", "ArgumentError #2008", "ArgumentError #2007",
                                "ArgumentError #2007", "ArgumentError #2007"};
        for (size_t i = 0; i < std::size(refused); ++i)
            EXPECT_EQ(w.raised([&] { w.set(f, refused[i].first, refused[i].second); }), errors[i]) << i;
        // "ignore" and (1, -2) are the last values accepted in the cases above, so they show that
        // a refused write does not fall back to the default.
        EXPECT_EQ(w.text(w.get(f, "mode")), "ignore");
        EXPECT_EQ(w.text(w.get(f, "mapPoint")), "(x=1, y=-2)");

        // After dispose the BitmapData object still exists but has no pixels, which is a different
        // error from passing null.
        Atom disposed = bitmap(w, 2, 2, 0);
        w.call(disposed, "dispose");
        EXPECT_EQ(w.raised([&] { w.set(f, "mapBitmap", disposed); }), "ArgumentError #2015");
        EXPECT_EQ(w.get(f, "mapBitmap"), qorex::kNullObjectAtom);
    });
}

TEST(DisplacementMapFilterClass, AThrowingSetterStopsTheConstructorAfterTheEarlierAssignments)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom f = w.make(kDisplacement);
        // Alpha is 0 both by default and in the constructor call below. Setting it to 1 first is
        // what makes an assignment that did not happen visible at the end.
        w.set(f, "alpha", w.num(1));
        // Everything up to scaleY is assigned, then mode throws: color and
        // alpha, assigned after it, keep their values.
        EXPECT_EQ(w.raised([&] {
            // The arguments are assigned in the order given, and "INVERT" is the seventh. The
            // scaleY of 40 before it must arrive, and the colour 0xff after it must not.
            reconstruct(w, kDisplacement, f,
                        {bitmap(w, 3, 2, 0), point(w, 4, 5), w.num(1), w.num(2), w.num(30), w.num(40), w.str("INVERT"),
                         w.num(0xff), w.num(0)});
        }), "ArgumentError #2008");
        EXPECT_EQ(w.number(w.get(f, "mapBitmap"), "width"), 3);
        EXPECT_EQ(w.text(w.get(f, "mapPoint")), "(x=4, y=5)");
        EXPECT_EQ(w.number(f, "componentY"), 2);
        EXPECT_EQ(w.number(f, "scaleY"), 40);
        EXPECT_EQ(w.text(w.get(f, "mode")), "wrap");
        EXPECT_EQ(w.number(f, "color"), 0);
        EXPECT_EQ(w.number(f, "alpha"), 1);
    });
}

TEST(DisplacementMapFilterClass, MapReadsAreNewBitmapsOverTheSamePixelsAndCloneIsEqual)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom map = bitmap(w, 4, 3, 0xff808080);
        Atom f = w.make(kDisplacement, {map, point(w, 2, 1), w.num(1), w.num(2), w.num(8), w.num(-8), w.str("clamp"),
                                        w.num(0x00ff00), w.num(0.5)});
        Atom first = w.get(f, "mapBitmap");
        Atom second = w.get(f, "mapBitmap");
        // Atoms are compared here, so this is about object identity: each read of mapBitmap wraps
        // the pixels in another script object.
        EXPECT_NE(first, map);
        EXPECT_NE(first, second);
        // A pixel written through one read shows through the others.
        w.call(first, "setPixel32", {w.num(1), w.num(1), w.num(0xff123456)});
        // 4279383126 is 0xff123456 read as an unsigned number. The pixel was written through the
        // first read, and it arrives both in the bitmap the script passed in and in the second
        // read.
        EXPECT_EQ(w.text(w.call(map, "getPixel32", {w.num(1), w.num(1)})), "4279383126");
        EXPECT_EQ(w.text(w.call(second, "getPixel32", {w.num(1), w.num(1)})), "4279383126");

        Atom copy = w.call(f, "clone");
        ASSERT_NE(copy, f);
        EXPECT_EQ(w.text(w.call(copy, "toString")), "[object DisplacementMapFilter]");
        EXPECT_TRUE(displacement(copy)->effect()->equals(*displacement(f)->effect()));
        // The clone has parameters of its own: a scaleX of 9 makes the two effects unequal, while
        // the source filter still reads 8.
        w.set(copy, "scaleX", w.num(9));
        EXPECT_FALSE(displacement(copy)->effect()->equals(*displacement(f)->effect()));
        EXPECT_EQ(w.number(f, "scaleX"), 8);
        // Another map of equal pixels is another map.
        w.set(copy, "scaleX", w.num(8));
        // scaleX is back at 8 by now, so the map is the one parameter left that can make the
        // effects differ.
        w.set(copy, "mapBitmap", bitmap(w, 4, 3, 0xff808080));
        EXPECT_FALSE(displacement(copy)->effect()->equals(*displacement(f)->effect()));
    });
}

TEST(DisplacementMapFilterClass, DisplayObjectFiltersKeepAndGiveBackTheFilter)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom map = bitmap(w, 4, 3, 0xff808080);
        Atom f = w.make(kDisplacement, {map, point(w, 2, 1), w.num(4), w.num(1), w.num(8), w.num(-8), w.str("color"),
                                        w.num(0x00ff00), w.num(0.5)});
        Atom s = w.make("Sprite");
        w.set(s, "filters", array(w, {f}));
        // Assigning filters to the sprite gives its node a surface, and the native effects are
        // kept in that surface's list.
        RenderSurface* own = w.node(s)->aux().cacheSurface;
        ASSERT_NE(own, nullptr);
        ASSERT_EQ(own->filters().count(), 1);
        EXPECT_TRUE(own->filters().head()->equals(*displacement(f)->effect()));

        // Reading filters builds script objects again from the effects in the list, so the element
        // is compared by its effect and not by identity. Its mode and the height of its map show
        // that string and bitmap values survive the trip.
        Atom back = w.get(w.get(s, "filters"), "0");
        ASSERT_NE(displacement(back), nullptr);
        EXPECT_NE(back, f);
        EXPECT_TRUE(displacement(back)->effect()->equals(*displacement(f)->effect()));
        EXPECT_EQ(w.text(w.get(back, "mode")), "color");
        EXPECT_EQ(w.number(w.get(back, "mapBitmap"), "height"), 3);
    });
}

// The effect of a script filter reads its map from the BitmapData's pixels:
// red 192 at scaleX 4 moves by exactly one pixel, red 128 by none.
TEST(DisplacementMapFilterClass, TheEffectReadsTheBitmapDataPixels)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom map = bitmap(w, 2, 1, 0xff800000);
        w.call(map, "setPixel32", {w.num(0), w.num(0), w.num(0xffc00000)});
        // Component 1 picks the red channel for x, and component 0 gives no shift in y. The shift
        // is (red - 128) * scale / 256: for red 192, 64 * 4 / 256 = 1 pixel, and for red 128 it is
        // 0.
        Atom f = w.make(kDisplacement, {map, point(w, 0, 0), w.num(1), w.num(0), w.num(4), w.num(0), w.str("clamp")});

        Stores stores;
        TestFilterHost host(stores.lock());
        auto source = stores.make(2, 1, render::kStoreArgb);
        auto destination = stores.make(2, 1, render::kStoreArgb);
        set32(*source, 0, 0, 0xff112233);
        set32(*source, 1, 0, 0xff445566);
        const render::SRECT bounds {0, 2, 0, 1};
        // The effect is applied straight to two pixel stores, without a display object, so the
        // result depends on the map and the parameters alone.
        ASSERT_TRUE(displacement(f)->effect()->applyToStores(host, source.get(), bounds, destination.get(), bounds,
                                                             bounds, render::FilterScale {}));
        // Pixel 0 fetches its colour from x = 0 + 1, and pixel 1 fetches its own, so both end up
        // with the source's second colour.
        EXPECT_EQ(get32(*destination, 0, 0), 0xff445566u);
        EXPECT_EQ(get32(*destination, 1, 0), 0xff445566u);
    });
}

TEST(ShaderFilterClass, WithoutAShaderItIsRefusedByDisplayObjects)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom f = w.make(kShader);
        EXPECT_EQ(w.get(f, "shader"), qorex::kNullObjectAtom);
        // The constructor takes an explicit null as if no argument had been given, whereas the
        // setter below refuses null with 2007.
        EXPECT_EQ(w.get(w.make(kShader, {qorex::kNullObjectAtom}), "shader"), qorex::kNullObjectAtom);
        // Without a shader there is nothing to copy, and clone answers null instead of a second
        // empty filter.
        EXPECT_EQ(w.call(f, "clone"), qorex::kNullObjectAtom);

        Atom s = w.make("Sprite");
        EXPECT_EQ(w.raised([&] { w.set(s, "filters", array(w, {f})); }), "ArgumentError #2171");
        EXPECT_EQ(w.number(w.get(s, "filters"), "length"), 0);

        EXPECT_EQ(w.raised([&] { w.set(f, "shader", qorex::kNullObjectAtom); }), "ArgumentError #2007");
        // An object of the wrong class fails as a type error, 1034, in the setter and in the
        // constructor alike, which keeps it apart from the argument errors for null and for a
        // missing shader.
        EXPECT_EQ(w.raised([&] { w.set(f, "shader", w.make("Object")); }), "TypeError #1034");
        EXPECT_EQ(w.raised([&] { w.make(kShader, {w.num(1)}); }), "TypeError #1034");
        EXPECT_EQ(w.get(f, "shader"), qorex::kNullObjectAtom);
    });
}

// A Shader is taken as the filter's shader once it has byte code; its
// program comes from the compile step, which makes none here, so a display
// object refuses the filter with 2004 and keeps no filters.
TEST(ShaderFilterClass, TakesAShaderWithByteCode)
{
    DisplayWorld::run([](DisplayWorld& w) {
        // One int puts four bytes in the array. That is enough to count as byte code, although no
        // program comes of it.
        Atom bytes = w.make("zolvo.utils.ByteArray");
        w.call(bytes, "writeInt", { w.num(1) });
        Atom shader = w.make("Shader", { bytes });
        Atom f = w.make(kShader, { shader });
        // The same Shader object comes back, unlike mapBitmap, which gives a new object on each
        // read.
        EXPECT_EQ(w.get(f, "shader"), shader);
        // A Shader made without bytes is turned down when the filter is built, before any display
        // object is involved.
        EXPECT_EQ(w.raised([&] { w.make(kShader, { w.make("Shader") }); }), "ArgumentError #2171");

        Atom s = w.make("Sprite");
        EXPECT_EQ(w.raised([&] { w.set(s, "filters", array(w, { f })); }), "ArgumentError #2004");
        EXPECT_EQ(w.number(w.get(s, "filters"), "length"), 0);
    });
}

TEST(ShaderFilterClass, ExtensionsAreTheSidesOfOneRectangle)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom f = w.make(kShader);
        for (const char* side : {"leftExtension", "topExtension", "rightExtension", "bottomExtension"})
            EXPECT_EQ(w.number(f, side), 0) << side;

        // The left edge moves right past the right edge: the width is
        // negative, counted as 0, so the right edge follows it.
        w.set(f, "leftExtension", w.num(10));
        // From the empty rectangle at 0, a left of 10 gives a width of 0 - 10, taken as 0, so the
        // right side lands on 10 too.
        EXPECT_EQ(w.number(f, "leftExtension"), 10);
        EXPECT_EQ(w.number(f, "rightExtension"), 10);
        w.set(f, "rightExtension", w.num(30));
        w.set(f, "bottomExtension", w.num(5));
        EXPECT_EQ(w.number(f, "leftExtension"), 10);
        EXPECT_EQ(w.number(f, "rightExtension"), 30);
        EXPECT_EQ(w.number(f, "topExtension"), 0);
        EXPECT_EQ(w.number(f, "bottomExtension"), 5);

        auto* object = dynamic_cast<ShaderFilterObject*>(qorex::atomPointer<qorex::OxmObject>(f));
        ASSERT_NE(object, nullptr);
        render::SRECT in;
        in.xmin = 0, in.xmax = 100, in.ymin = 0, in.ymax = 100;
        render::SRECT out;
        // Each side is multiplied by the 20 passed in and pushes its edge outward: left 10 gives 0
        // - 200, right 30 gives 100 + 600, bottom 5 gives 100 + 100, and top 0 leaves ymin alone.
        object->effect()->computeBounds(in, in, out, 20, render::FilterScale {});
        EXPECT_EQ(out.xmin, -200);
        EXPECT_EQ(out.xmax, 100 + 600);
        EXPECT_EQ(out.ymin, 0);
        EXPECT_EQ(out.ymax, 100 + 100);

        // A negative side is refused and nothing changes.
        EXPECT_EQ(w.raised([&] { w.set(f, "topExtension", w.num(-1)); }), "RangeError #2006");
        EXPECT_EQ(w.number(f, "topExtension"), 0);
        // Numbers are ints on the way in.
        w.set(f, "topExtension", w.num(2.9));
        EXPECT_EQ(w.number(f, "topExtension"), 2);
    });
}

} // namespace
} // namespace coreplayer::test
