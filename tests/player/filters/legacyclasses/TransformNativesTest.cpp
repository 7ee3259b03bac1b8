// Class 1106 over the clips of a writer movie: the constructor's argument
// rules, the live reads and writes of a clip's matrix and colour transform,
// the after-change flags by version, and a transform whose clip went.

#include "player/filters/legacyclasses/LegacyFilterClasses.h"
#include "player/filters/legacyclasses/TransformNatives.h"

#include "player/display/list/SObject.h"
#include "tests/player/display/clipnatives/ClipNativesFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace coreplayer::test {
namespace {

// Calls the transform natives directly, with no script running: a test loads a movie of some
// version, builds an object over one of its clips, calls numbered natives on that object and
// compares the answers with the clip's own node. The getters 101, 103, 105 and 109 answer objects
// whose properties are read by name, while the setters 102 and 106 are judged by the node's
// matrix, flags and colour terms. The load comes first in each test, because the version it is
// given decides whether a matrix write also raises the script-moved flag.
class TransformNativesTest : public ClipNativesFixture {
protected:
    void SetUp() override
    {
        defineGeometryClass("Matrix", { "a", "b", "c", "d", "tx", "ty" });
        defineGeometryClass("ColorTransform", { "redMultiplier", "greenMultiplier", "blueMultiplier",
            "alphaMultiplier", "redOffset", "greenOffset", "blueOffset", "alphaOffset" });
        defineGeometryClass("Rectangle", { "x", "y", "width", "height" });
    }
    // `new` of class 1106 with 'args': the object, or null when refused.
    legacy::ScriptObject* construct(std::vector<legacy::ScriptAtom> args)
    {
        legacy::ScriptAtom result;
        legacy::NativeCall c { heap(), heap().makeObject(), 0, args, result };
        c.isConstruct = true;
        transforms.call(c);
        // Refusal shows in thisObject, which the native sets to null, so the object passed in must
        // not be returned in its place.
        return c.thisObject;
    }
    legacy::ScriptAtom on(legacy::ScriptObject* self, legacy::NativeHandler& handler, int32_t index,
        std::vector<legacy::ScriptAtom> args = {})
    {
        legacy::ScriptAtom result;
        legacy::NativeCall c { heap(), self, index, args, result };
        handler.call(c);
        return result;
    }
    // A ColorTransform (class 1105) of the eight constructor numbers.
    legacy::ScriptObject* colorTransform(std::vector<double> values)
    {
        std::vector<legacy::ScriptAtom> args;
        // The order is the four multipliers, then the four offsets, each as red, green, blue,
        // alpha; the checks on rAdd, bAdd and aAdd rely on it.
        for (double v : values)
            args.push_back(number(v));
        legacy::ScriptAtom result;
        legacy::NativeCall c { heap(), heap().makeObject(), 0, args, result };
        c.isConstruct = true;
        colorTransforms.call(c);
        return c.thisObject;
    }

    TransformNatives transforms { clips };
    ColorTransformNatives colorTransforms;
};

TEST_F(TransformNativesTest, TheConstructorTakesExactlyOneClip)
{
    load(10);
    EXPECT_EQ(construct({ clip(a), clip(b) }), nullptr);
    // A single argument is not enough: an object that stands for no clip is refused like a wrong
    // count.
    EXPECT_EQ(construct({ legacy::ScriptAtom::object(heap().makeObject()) }), nullptr);
    EXPECT_EQ(construct({}), nullptr);
    legacy::ScriptObject* t = construct({ clip(a) });
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind(), TV2Natives::kTransformKind);
}

TEST_F(TransformNativesTest, ReadsAndWritesGoToTheClipsNode)
{
    load(10);
    legacy::ScriptObject* t = construct({ clip(b) });
    ASSERT_NE(t, nullptr);
    legacy::ScriptObject* m = on(t, transforms, 101).objectValue();
    ASSERT_NE(m, nullptr);
    // Script sees pixels while the node keeps twips, 20 to the pixel, so this 100 is the 2000
    // checked on the node below.
    EXPECT_EQ(num(m, "tx"), 100);
    EXPECT_EQ(num(m, "a"), 1);
    // The bounds on the stage (whose scale the fixture's view sets) as x, y,
    // width and height.
    const render::SRECT r = b->pixelBounds().r;
    legacy::ScriptObject* bounds = on(t, transforms, 109).objectValue();
    ASSERT_NE(bounds, nullptr);
    EXPECT_EQ(num(bounds, "x"), r.xmin);
    EXPECT_EQ(num(bounds, "y"), r.ymin);
    EXPECT_EQ(num(bounds, "width"), r.xmax - r.xmin);
    EXPECT_EQ(num(bounds, "height"), r.ymax - r.ymin);
    // Keeps the four comparisons above from passing on an empty box.
    EXPECT_GT(r.xmax - r.xmin, 0);
    // Read while the clip's own a is still 1, so it is the stage's scale alone. It has to be taken
    // before the write of a = 2 to serve as the baseline.
    const double stageScale = num(on(t, transforms, 103).objectValue(), "a");

    // Without "ty" the matrix stays; with all six it is the clip's.
    on(t, transforms, 102, { legacy::ScriptAtom::object(object({ { "a", number(2) }, { "b", number(0) }, { "c", number(0) },
        { "d", number(1) }, { "tx", number(7) } })) });
    // Had the five fields been taken, tx would now be 7 * 20 = 140.
    EXPECT_EQ(b->matrix().tx, 2000);
    EXPECT_FALSE(b->flags() & SObject::kScriptMoved);
    on(t, transforms, 102, { legacy::ScriptAtom::object(object({ { "a", number(2) }, { "b", number(0) }, { "c", number(0) },
        { "d", number(1) }, { "tx", number(7) }, { "ty", number(3.5) } })) });
    EXPECT_EQ(b->matrix().tx, 140);
    // 3.5 * 20 = 70, so half pixels survive the conversion to twips.
    EXPECT_EQ(b->matrix().ty, 70);
    EXPECT_TRUE(b->flags() & SObject::kScriptMoved) << "content above version 8 keeps the clip where script put it";
    EXPECT_EQ(num(on(t, transforms, 103).objectValue(), "a"), 2 * stageScale);

    // A colour transform: the multipliers times 256, the offsets' low 16 bits.
    legacy::ScriptObject* tint = colorTransform({ 0.5, 1, 1, 1, 300, 0, -20, 70000 });
    ASSERT_NE(tint, nullptr);
    on(t, transforms, 106, { legacy::ScriptAtom::object(tint) });
    const render::ColorTransform::Terms& terms = b->aux().colorTransform.terms;
    EXPECT_EQ(terms.rMul, 128);
    EXPECT_EQ(terms.rAdd, 300);
    EXPECT_EQ(terms.bAdd, -20);
    // 70000 is 0x11170; its low 16 bits, 0x1170, give 4464.
    EXPECT_EQ(terms.aAdd, int16_t(70000 & 0xffff));
    legacy::ScriptObject* read = on(t, transforms, 105).objectValue();
    ASSERT_NE(read, nullptr);
    // 128 / 256 gives back exactly 0.5; a multiplier that is no multiple of 1/256 could not return
    // unchanged.
    EXPECT_EQ(num(read, "redMultiplier"), 0.5);
    EXPECT_EQ(num(read, "redOffset"), 300);
    // A plain object is no ColorTransform; 104 and 108 do nothing.
    on(t, transforms, 106, { legacy::ScriptAtom::object(heap().makeObject()) });
    EXPECT_EQ(b->aux().colorTransform.terms.rMul, 128);
    EXPECT_TRUE(on(t, transforms, 104).isUndefined());
    EXPECT_TRUE(on(t, transforms, 108).isUndefined());
}

TEST_F(TransformNativesTest, VersionEightContentLeavesTheTimelineInCharge)
{
    load(8);
    legacy::ScriptObject* t = construct({ clip(a) });
    ASSERT_NE(t, nullptr);
    on(t, transforms, 102, { legacy::ScriptAtom::object(object({ { "a", number(1) }, { "b", number(0) }, { "c", number(0) },
        { "d", number(1) }, { "tx", number(5) }, { "ty", number(0) } })) });
    // The write itself still lands, 5 * 20 = 100; what differs from version 10 is the flag.
    EXPECT_EQ(a->matrix().tx, 100);
    EXPECT_FALSE(a->flags() & SObject::kScriptMoved);
}

TEST_F(TransformNativesTest, AGoneClipAnswersNothing)
{
    load(10);
    call(root->displayNode(), 0, { text("box"), text("c"), number(40) });
    SObject* c = childNamed(root->displayNode(), "c");
    ASSERT_TRUE(c);
    legacy::ScriptObject* t = construct({ clip(c) });
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(on(t, transforms, 101).isObject());
    // Removes the clip while the transform object t lives on, as the lookup on the next line
    // confirms.
    call(c, 19);
    ASSERT_FALSE(childNamed(root->displayNode(), "c"));
    // The same call answered an object before the removal, so undefined here comes from the lost
    // clip and not from a bad index.
    EXPECT_TRUE(on(t, transforms, 101).isUndefined());
    EXPECT_TRUE(on(t, transforms, 109).isUndefined());
}

} // namespace
} // namespace coreplayer::test
