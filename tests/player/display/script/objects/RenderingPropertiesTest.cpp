// DisplayObject's rendering properties and the Transform class through the
// bindings, run as code of one movie: what each property stores in the
// node's cached-surface record and reads back, the errors of bad values,
// and Transform as a live view of its display object's node.

#include "tests/player/display/script/objects/DisplayWorld.h"

#include "player/display/character/SCharacter.h"
#include "player/display/surface/RenderSurface.h"
#include "render/bitmaps/filters/BlurEffect.h"
#include "render/bitmaps/filters/FilterEffect.h"
#include "player/geom/script/Matrix3DNatives.h"
#include "render/raster/projection3d/Projection3D.h"
#include "vm/core/coreservices/CoreErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// Sets rendering properties through the script bindings, then checks each from two sides: what the
// getter answers and what the node's aux() record holds. The small helpers build the script values
// the setters take. Each test runs in its own world, but inside a test the same sprite usually
// carries its state from one block to the next, so the order of the blocks matters. Expected
// errors are caught as text by raised, where an empty string means that nothing was raised.
Atom array(DisplayWorld& w, std::initializer_list<Atom> items)
{
    Atom a = w.make("Array");
    for (Atom item : items)
        w.call(a, "push", {item});
    return a;
}

// The defaults serve tests that need some valid filter and don't look at its values.
Atom blur(DisplayWorld& w, double x = 4, double y = 4, int quality = 1)
{
    return w.make("zolvo.filters.BlurFilter", {w.num(x), w.num(y), w.num(quality)});
}

Atom rectangle(DisplayWorld& w, double x, double y, double width, double height)
{
    return w.make("zolvo.geom.Rectangle", {w.num(x), w.num(y), w.num(width), w.num(height)});
}


// Reads object.first.second, going through the first getter again on each call, so the number
// comes from the node's present state and not from a copy read earlier.
double field(DisplayWorld& w, Atom object, const char* first, const char* second)
{
    return w.number(w.get(object, first), second);
}

TEST(DisplayRendering, FiltersCacheAsBitmapAndOpaqueBackground)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom s = w.make("Sprite");
        EXPECT_EQ(w.text(w.get(s, "cacheAsBitmap")), "false");
        // Asking for cacheAsBitmap must not allocate a surface record for a sprite that has none.
        EXPECT_EQ(w.node(s)->aux().cacheSurface, nullptr) << "reads make no record";

        // Filters report bitmap caching without it being set, and the
        // node keeps an equal clone of the effect.
        w.set(s, "filters", array(w, {blur(w, 4, 4, 1)}));
        EXPECT_EQ(w.text(w.get(s, "cacheAsBitmap")), "true");
        // This pointer is used again after the filters are gone, so the test relies on the record
        // outliving its filter list.
        RenderSurface* own = w.node(s)->aux().cacheSurface;
        ASSERT_NE(own, nullptr);
        ASSERT_EQ(own->filters().count(), 1);
        render::BlurEffect expected;
        expected.params().blurX = expected.params().blurY = 4;
        expected.params().quality = 1;
        EXPECT_TRUE(own->filters().head()->equals(expected));
        // cacheAsBitmap was never set by itself so far, so emptying the list takes away the only
        // reason for it to read true.
        w.set(s, "filters", array(w, {}));
        EXPECT_EQ(w.text(w.get(s, "cacheAsBitmap")), "false");
        w.set(s, "cacheAsBitmap", qorex::kTrueAtom);
        EXPECT_EQ(w.text(w.get(s, "cacheAsBitmap")), "true");
        w.set(s, "cacheAsBitmap", qorex::kFalseAtom);
        EXPECT_EQ(w.text(w.get(s, "cacheAsBitmap")), "false");
        // The filters option over an empty list (as a placement record
        // without filters leaves it) implies no caching.
        own->setOptions(own->options() | RenderSurface::kFiltersOption);
        EXPECT_EQ(w.text(w.get(s, "cacheAsBitmap")), "false");
        // A 3D transform does, while it lasts.
        w.set(s, "rotationY", w.num(30));
        EXPECT_EQ(w.text(w.get(s, "cacheAsBitmap")), "true");
        // Assigning a 2D matrix ends the 3D state that rotationY began, and the implied caching
        // goes with it.
        w.set(w.get(s, "transform"), "matrix", w.make("zolvo.geom.Matrix"));
        EXPECT_EQ(w.text(w.get(s, "cacheAsBitmap")), "false");

        // Black is a colour; null turns the background off.
        EXPECT_EQ(w.get(s, "opaqueBackground"), qorex::kNullObjectAtom);
        w.set(s, "opaqueBackground", w.num(0));
        EXPECT_EQ(w.text(w.get(s, "opaqueBackground")), "0");
        // The option bit is what tells a black background from no background, since the colour 0
        // alone could not.
        EXPECT_TRUE(own->options() & RenderSurface::kOpaqueBackgroundOption);
        w.set(s, "opaqueBackground", w.num(0x12345678));
        // Only the low 24 bits are kept: 0x12345678 loses its top byte 0x12 and reads 0x345678.
        EXPECT_EQ(w.number(s, "opaqueBackground"), 0x345678);
        w.set(s, "opaqueBackground", qorex::kNullObjectAtom);
        EXPECT_EQ(w.get(s, "opaqueBackground"), qorex::kNullObjectAtom);
    });
}

TEST(DisplayRendering, FilterListsAreCopiesBothWays)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom s = w.make("Sprite");
        Atom glow = w.make("zolvo.filters.GlowFilter", {w.num(0x00ff00), w.num(0.5)});
        Atom given = blur(w, 8, 2, 3);
        w.set(s, "filters", array(w, {given, glow}));
        // Changing the given filter afterwards leaves the node alone.
        w.set(given, "blurX", w.num(100));
        Atom read = w.get(s, "filters");
        // The elements are read by index next, so a wrong length ends the test here.
        ASSERT_EQ(w.number(read, "length"), 2);
        Atom first = w.get(read, "0");
        EXPECT_NE(first, given) << "a new object";
        EXPECT_EQ(w.number(first, "blurX"), 8);
        EXPECT_EQ(w.number(first, "blurY"), 2);
        EXPECT_EQ(w.number(first, "quality"), 3);
        Atom second = w.get(read, "1");
        EXPECT_EQ(w.number(second, "color"), 0x00ff00);
        // Alpha is held as a byte: 0.5 of 255 is 127.5, stored as 127, so it reads back as about
        // 0.498 and not 0.5.
        EXPECT_EQ(w.number(second, "alpha"), 127 / 255.0);
        // Nor does changing what was read.
        w.set(first, "blurX", w.num(1));
        EXPECT_EQ(w.number(w.get(w.get(s, "filters"), "0"), "blurX"), 8);

        // A bad element raises 2005; the filters before it stay.
        EXPECT_EQ(w.raised([&] { w.set(s, "filters", array(w, {w.num(1)})); }), "ArgumentError #2005");

        EXPECT_EQ(w.raised([&] { w.set(s, "filters", array(w, {blur(w), w.str("blur")})); }), "ArgumentError #2005");
        // A refused assignment is not rolled back. The blur at index 0 is already in place when
        // the string at index 1 raises the error, which leaves a list of one.
        EXPECT_EQ(w.number(w.get(s, "filters"), "length"), 1);
        // Null is accepted here and acts as an empty list, unlike blendMode and transform, which
        // refuse it.
        w.set(s, "filters", qorex::kNullObjectAtom);
        EXPECT_EQ(w.number(w.get(s, "filters"), "length"), 0);
        EXPECT_EQ(w.text(w.get(s, "cacheAsBitmap")), "false");
    });
}

// With the debugger object the messages name what was refused.
TEST(DisplayRendering, RefusedValuesAreNamedInTheMessages)
{
    DisplayWorld::run(
        [](DisplayWorld& w) {
            Atom s = w.make("Sprite");
            const struct {
                const char* property;
                // A function, not a value, so that each script object is made only when its row is
                // tried.
                std::function<Atom()> value;
                const char* message;
            } cases[] = {
                {"filters", [&] { return array(w, {w.num(1)}); },
                 "Error #2005: Parameter 0 is of the incorrect type. Should be type Filter."},
                {"blendMode", [&] { return w.str("Normal"); },
                 "Error #2008: Parameter blendMode must be one of the accepted values."},
                {"blendMode", [&] { return qorex::kNullObjectAtom; },
                 "Error #2007: Parameter blendMode must be non-null."},
                {"transform", [&] { return qorex::kNullObjectAtom; },
                 "Error #2007: Parameter transform must be non-null."},
            };
            // The value is built inside the guarded call, so an error in building it would show up
            // as a wrong message too.
            for (const auto& c : cases)
                EXPECT_EQ(w.raisedMessage([&] { w.set(s, c.property, c.value()); }), c.message) << c.property;
        },
        32, true);
}

TEST(DisplayRendering, RectanglesAndBlendModes)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom s = w.make("Sprite");
        EXPECT_EQ(w.get(s, "scrollRect"), qorex::kNullObjectAtom);
        // A negative width is stored as 0, while the height of 5 is kept.
        w.set(s, "scrollRect", rectangle(w, 0, 0, -10, 5));
        Atom r = w.get(s, "scrollRect");
        EXPECT_EQ(w.number(r, "width"), 0);
        EXPECT_EQ(w.number(r, "height"), 5);
        w.set(s, "scrollRect", rectangle(w, 2.6, 3, 10, 20));
        // 2.6 rounds to the nearest pixel, unlike the grid below, whose fraction is cut off on
        // reading.
        EXPECT_EQ(w.number(w.get(s, "scrollRect"), "x"), 3) << "whole pixels";
        // Each read makes a new Rectangle, so two reads never compare equal as objects.
        EXPECT_NE(w.get(s, "scrollRect"), w.get(s, "scrollRect"));
        w.set(s, "scrollRect", qorex::kNullObjectAtom);
        EXPECT_EQ(w.get(s, "scrollRect"), qorex::kNullObjectAtom);

        // 10.5 pixels are 210 twips, read back with integer division.
        w.set(s, "scale9Grid", rectangle(w, 10.5, 0, 10, 10));
        EXPECT_EQ(w.number(w.get(s, "scale9Grid"), "x"), 10);
        // The half pixel is lost only in the getter; the node still holds all 210 twips.
        EXPECT_EQ(w.node(s)->aux().scale9Grid.xmin, 210);
        EXPECT_EQ(w.raised([&] { w.set(s, "scale9Grid", rectangle(w, 0, 0, 0, 10)); }), "ArgumentError #2004");
        // Edges beyond the twip range saturate: the grid is flat, stored, refused.
        EXPECT_EQ(w.raised([&] { w.set(s, "scale9Grid", rectangle(w, 1e12, 0, 10, 10)); }), "ArgumentError #2004");
        // 1e12 pixels at 20 twips each is far past the int32 range, so both the left and the right
        // edge end at INT32_MAX. The width is then 0, which raises the same error as the flat grid
        // above, but only after the edges were stored.
        EXPECT_EQ(w.node(s)->aux().scale9Grid.xmin, INT32_MAX);
        EXPECT_EQ(w.node(s)->aux().scale9Grid.xmax, INT32_MAX);
        // Null clears the flat grid that the refused assignment left on the node.
        w.set(s, "scale9Grid", qorex::kNullObjectAtom);
        EXPECT_EQ(w.get(s, "scale9Grid"), qorex::kNullObjectAtom);

        EXPECT_EQ(w.text(w.get(s, "blendMode")), "normal");
        // The node keeps the movie format's blend codes.
        const struct {
            const char* given;
            const char* reads;   // null: the getter answers null
            int code;            // the node's code; -1 when refused
        } cases[] = {
            {"multiply", "multiply", 3},
            {"difference", "difference", 7},
            {"add", "add", 8},
            {"hardlight", "hardlight", 14},
            {"opaque", nullptr, 0},
            {"Normal", nullptr, -1},
            {"INVERT", nullptr, -1},
        };
        // All rows run on one sprite, so each accepted mode replaces the one before it.
        for (const auto& c : cases) {
            const std::string error = w.raised([&] { w.set(s, "blendMode", w.str(c.given)); });
            // For a refused name only the error is checked. "Normal" and "INVERT" show that the
            // names are case-sensitive.
            if (c.code < 0) {
                EXPECT_EQ(error, "ArgumentError #2008") << c.given;
                continue;
            }
            EXPECT_EQ(error, "") << c.given;
            EXPECT_EQ(w.node(s)->aux().blendMode, c.code) << c.given;
            Atom value = w.get(s, "blendMode");
            // "opaque" is accepted without an error and stored as 0, yet the getter has no name
            // for it and answers null.
            if (c.reads)
                EXPECT_EQ(w.text(value), c.reads);
            else
                EXPECT_TRUE(qorex::isNullAtom(value)) << c.given;
        }
        EXPECT_EQ(w.raised([&] { w.set(s, "blendMode", qorex::kNullObjectAtom); }), "ArgumentError #2007");
        // Every constant of BlendMode is accepted and reads back as itself.
        Atom modes = w.playerClass("zolvo.display.BlendMode")->atom();
        // The strings are taken from the script class itself, so the check covers the constants as
        // movie code gets them and not a second list of literals.
        for (const char* constant : {"NORMAL", "LAYER", "MULTIPLY", "SCREEN", "LIGHTEN", "DARKEN", "ADD", "SUBTRACT",
                                     "DIFFERENCE", "INVERT", "OVERLAY", "HARDLIGHT", "ALPHA", "ERASE", "SHADER"}) {
            Atom value = w.get(modes, constant);
            w.set(s, "blendMode", value);
            EXPECT_EQ(w.text(w.get(s, "blendMode")), w.text(value)) << constant;
        }
    });
}

TEST(DisplayRendering, AssigningATransformCopiesTheMatrixAndColourOnly)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom from = w.make("Sprite");
        Atom to = w.make("Sprite");
        w.set(from, "x", w.num(12));
        w.set(from, "rotation", w.num(90));
        w.set(from, "alpha", w.num(0.5));
        w.set(from, "scrollRect", rectangle(w, 0, 0, 10, 10));
        w.set(from, "filters", array(w, {blur(w)}));
        // The source was given a scrollRect and filters beforehand so that the checks below can
        // show they don't travel with the transform.
        w.set(to, "transform", w.get(from, "transform"));
        EXPECT_EQ(w.number(to, "x"), 12);
        // Rotation is worked out again from the copied matrix, so it may differ from 90 in the
        // last digits.
        EXPECT_NEAR(w.number(to, "rotation"), 90, 1e-9);
        // Alpha crosses as a fixed-point multiplier, so it may be off by one step of 1/256.
        EXPECT_NEAR(w.number(to, "alpha"), 0.5, 1 / 256.0);
        EXPECT_EQ(w.get(to, "scrollRect"), qorex::kNullObjectAtom);
        EXPECT_EQ(w.number(w.get(to, "filters"), "length"), 0);
        EXPECT_EQ(w.raised([&] { w.set(to, "transform", qorex::kNullObjectAtom); }), "ArgumentError #2007");
    });
}

TEST(TransformClass, MatricesAreNewValueObjects)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom s = w.make("Sprite");
        w.set(s, "x", w.num(5));
        Atom t = w.get(s, "transform");
        // Each read makes a new Transform, but every one is a view of the same node, so t stays
        // usable for the whole test.
        EXPECT_NE(t, w.get(s, "transform"));
        Atom m = w.get(t, "matrix");
        EXPECT_NE(m, w.get(t, "matrix"));
        EXPECT_EQ(w.number(m, "tx"), 5);
        w.set(m, "tx", w.num(50));
        EXPECT_EQ(w.number(s, "x"), 5) << "the read matrix is a copy";
        w.set(t, "matrix", m);
        EXPECT_EQ(w.number(s, "x"), 50) << "the setter copies it in";
        EXPECT_EQ(w.raised([&] { w.make("zolvo.geom.Transform", {qorex::kNullObjectAtom}); }), "ArgumentError #2007");

        // Multipliers cross as 8.8 fixed point.
        Atom ct = w.make("zolvo.geom.ColorTransform");
        w.set(ct, "redMultiplier", w.num(0.5));
        w.set(ct, "blueOffset", w.num(-20));
        w.set(t, "colorTransform", ct);
        // 0.5 times 256 is 128. The offset is a whole number and is stored unscaled.
        EXPECT_EQ(w.node(s)->aux().colorTransform.terms.rMul, 128);
        EXPECT_EQ(w.node(s)->aux().colorTransform.terms.bAdd, -20);
        // 128 / 256 is exactly 0.5, so no tolerance is needed.
        EXPECT_EQ(field(w, t, "colorTransform", "redMultiplier"), 0.5);
        EXPECT_EQ(w.raised([&] { w.set(t, "colorTransform", qorex::kNullObjectAtom); }), "ArgumentError #2007");

        // Concatenated up the parent chain.
        Atom child = w.make("Sprite");
        w.call(s, "addChild", {child});
        w.set(child, "x", w.num(7));
        Atom childTransform = w.get(child, "transform");
        Atom parentMatrix = w.get(w.get(s, "transform"), "concatenatedMatrix");
        // The child is only moved by 7, so its combined tx is the parent's tx plus 7 times the
        // parent's horizontal scale; a tx of 50 and a scale of 1 would give 57. Reading both from
        // the parent keeps the check valid whatever else is in the chain.
        EXPECT_NEAR(w.number(w.get(childTransform, "concatenatedMatrix"), "tx"),
                    w.number(parentMatrix, "tx") + 7 * w.number(parentMatrix, "a"), 1e-9);
        // The child has no colour transform of its own, so the 0.5 comes from the parent.
        EXPECT_EQ(field(w, childTransform, "concatenatedColorTransform", "redMultiplier"), 0.5);
    });
}

TEST(TransformClass, TheMatrixSwitchesBetween2DAnd3D)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom s = w.make("Sprite");
        // Setting z is enough to make the node 3D.
        w.set(s, "z", w.num(10));
        Atom t = w.get(s, "transform");
        // At any time one of matrix and matrix3D is null, which is how script code can tell the
        // two states apart.
        EXPECT_EQ(w.get(t, "matrix"), qorex::kNullObjectAtom) << "3D";
        EXPECT_NE(w.get(t, "matrix3D"), qorex::kNullObjectAtom);
        w.set(t, "matrix", w.make("zolvo.geom.Matrix", {w.num(1), w.num(0), w.num(0), w.num(1), w.num(3), w.num(0)}));
        EXPECT_FALSE(w.node(s)->is3D());
        // Going back to 2D drops the depth of 10 set above, while x takes the new matrix's tx of
        // 3.
        EXPECT_EQ(w.number(s, "z"), 0);
        EXPECT_EQ(w.number(s, "x"), 3);
        EXPECT_EQ(w.get(t, "matrix3D"), qorex::kNullObjectAtom);

        // From version 10 a null matrix makes the object 3D.
        w.set(t, "matrix", qorex::kNullObjectAtom);
        EXPECT_TRUE(w.node(s)->is3D());
        EXPECT_EQ(w.get(t, "matrix"), qorex::kNullObjectAtom);
    });
    // The second run passes 9 as the version, where the same null is refused and doesn't switch
    // the object to 3D.
    DisplayWorld::run(
        [](DisplayWorld& w) {
            Atom t = w.get(w.make("Sprite"), "transform");
            EXPECT_EQ(w.raised([&] { w.set(t, "matrix", qorex::kNullObjectAtom); }), "ArgumentError #2007");
        },
        9);
}

TEST(TransformClass, AMatrix3DBelongsToOneObject)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom a = w.make("Sprite");
        Atom b = w.make("Sprite");
        Atom m = w.make("zolvo.geom.Matrix3D");
        // Wrapped in raised and asserted because the x values below are counted from this
        // translation of 4.
        ASSERT_EQ(w.raised([&] { w.call(m, "appendTranslation", {w.num(4), w.num(0), w.num(0)}); }), "");
        Atom ta = w.get(a, "transform");
        ASSERT_EQ(w.raised([&] { w.set(ta, "matrix3D", m); }), "");
        EXPECT_TRUE(w.node(a)->is3D());
        // Unlike the 2D matrix, which is copied on each read, the 3D one is handed back as the
        // same object.
        EXPECT_EQ(w.get(ta, "matrix3D"), m) << "the attached object itself";
        EXPECT_EQ(w.number(a, "x"), 4);
        // Changes of the attached matrix reach the node.
        ASSERT_EQ(w.raised([&] { w.call(m, "appendTranslation", {w.num(1), w.num(0), w.num(0)}); }), "");
        // 4 + 1: x is read from the attached matrix as it stands, without assigning it again.
        EXPECT_EQ(w.number(a, "x"), 5);
        // Setting the matrix again on the object that owns it is accepted and doesn't release it,
        // so the other sprite is still refused.
        w.set(ta, "matrix3D", m);
        EXPECT_EQ(w.raised([&] { w.set(w.get(b, "transform"), "matrix3D", m); }), "ArgumentError #2189");

        // Matrix3D's own operations refuse a flat scale: the x axis is cleared natively.
        Atom flat = w.make("zolvo.geom.Matrix3D");
        // A new Matrix3D is the identity, whose x axis has only this one non-zero element, so
        // clearing it makes the x scale 0.
        qorex::atomPointer<qorex::Matrix3DObject>(flat)->matrix()[0] = 0;
        EXPECT_EQ(w.raised([&] { w.set(w.get(b, "transform"), "matrix3D", flat); }), "ArgumentError #2188");
        // The refused matrix must not leave the node half switched to 3D.
        EXPECT_FALSE(w.node(b)->is3D());

        // Null detaches: 2D again, and the matrix may go to another object.
        ASSERT_EQ(w.raised([&] { w.set(ta, "matrix3D", qorex::kNullObjectAtom); }), "");
        EXPECT_FALSE(w.node(a)->is3D());
        ASSERT_EQ(w.raised([&] { w.set(w.get(b, "transform"), "matrix3D", m); }), "");
        EXPECT_TRUE(w.node(b)->is3D());
    });
}

TEST(TransformClass, OnlyAMovieRootHasADefaultProjection)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom child = w.make("Sprite");
        w.call(w.stage, "addChild", {child});
        // Being on the stage isn't enough: an ordinary sprite without a projection of its own
        // answers null.
        EXPECT_EQ(w.get(w.get(child, "transform"), "perspectiveProjection"), qorex::kNullObjectAtom);

        Atom root = w.make("Sprite");
        SObject* node = w.node(root);
        // Turns a plain sprite into a movie's root: the kind is changed on its character and the
        // character set on the node again, before the node joins the stage.
        node->character()->kind = kCharScriptSprite;
        node->setCharacter(node->character(), true);
        w.call(w.stage, "addChild", {root});
        Atom projection = w.get(w.get(root, "transform"), "perspectiveProjection");
        // The fields are read from this object next, so a null has to end the test here.
        ASSERT_NE(projection, qorex::kNullObjectAtom);
        EXPECT_NEAR(w.number(projection, "fieldOfView"), 55, 1e-9);

        // A projection set on the child is its own copy.
        w.set(projection, "fieldOfView", w.num(80));
        w.set(w.get(child, "transform"), "perspectiveProjection", projection);
        // The child answered null before, so a record here shows that the setter gave the node a
        // projection of its own.
        ASSERT_NE(w.node(child)->aux().projection, nullptr);
        EXPECT_NEAR(w.number(w.get(w.get(child, "transform"), "perspectiveProjection"), "fieldOfView"), 80, 1e-6);
        // Null removes the child's own projection again, and the node's pointer goes back to null.
        w.set(w.get(child, "transform"), "perspectiveProjection", qorex::kNullObjectAtom);
        EXPECT_EQ(w.node(child)->aux().projection, nullptr);
    });
}

} // namespace
} // namespace coreplayer::test
