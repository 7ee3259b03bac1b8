// Class 110 called straight: the sizes a TextFormat measures at below
// version 7, where getTextExtent lays the text out in a detached field.

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "tests/text/classic/FieldTestSupport.h"
#include "text/classic/legacy/TextFormatNatives.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using legacy::ScriptAtom;

// Builds a TextFormat by calling the native class directly, with no script running, and checks the
// measured extents and which objects the constructor accepts. Index 0 with isConstruct set fills
// in the object passed as this, and the text-extent index then reads that same object, so
// construction has to come first. The size test repeats its measurements with the large-size
// callback answering false and then true.
struct Measure {
    // Stays at -1 when the extent call returns no object, so the check for a height above 0 fails
    // instead of two missing results comparing equal.
    double width = -1, height = -1;
};

// getTextExtent("Hello") of a new TextFormat("_sans", size).
Measure measure(TextFormatNatives& natives, legacy::ScriptHeap& heap, double size)
{
    legacy::ScriptObject* format = heap.makeObject();
    ScriptAtom made;
    ScriptAtom args[] = { heap.string("_sans"), heap.number(size) };
    legacy::NativeCall construct { heap, format, 0, args, made };
    construct.isConstruct = true;
    natives.call(construct);
    ScriptAtom result;
    const ScriptAtom text[] = { heap.string("Hello") };
    legacy::NativeCall extent { heap, format, TextFormatNatives::kTextExtent, text, result };
    natives.call(extent);
    Measure m;
    if (legacy::ScriptObject* object = result.objectValue()) {
        m.width = object->getMember("width").numberValue();
        m.height = object->getMember("height").numberValue();
    }
    return m;
}

TEST(LegacyTextFormat, SizesAbove127PixelsNeedTheCompatibilityFlag)
{
    FieldMovie movie(6, "");
    CorePlayer* player = movie.player();
    legacy::ScriptHeap heap;
    heap.setContentVersion(6);
    for (bool large : { false, true }) {
        // Fresh natives for each answer of the callback; the heap and the movie's player are
        // shared by both rounds.
        TextFormatNatives natives(player->gc(), player, [large] { return large; });
        const Measure capped = measure(natives, heap, 127);
        const Measure asked = measure(natives, heap, 200);
        ASSERT_GT(capped.height, 0) << large;
        if (large) {
            // 200 / 127 is about 1.57, so a factor of 1.5 leaves a little room for rounding in the
            // measured sizes.
            EXPECT_GT(asked.height, capped.height * 1.5);
            EXPECT_GT(asked.width, capped.width * 1.5);
        } else {
            // Without the flag 200 is measured as 127, so the results match exactly and need no
            // tolerance.
            EXPECT_EQ(asked.height, capped.height);
            EXPECT_EQ(asked.width, capped.width);
        }
        // Size 0 is one pixel, as size 1 is; twips measures are integers.
        const Measure zero = measure(natives, heap, 0), one = measure(natives, heap, 1);
        EXPECT_EQ(zero.height, one.height) << large;
        EXPECT_EQ(zero.width, one.width) << large;
        EXPECT_EQ(capped.height, double(int64_t(capped.height)));
    }
}

TEST(LegacyTextFormat, ConstructorTakesOnlyPlainObjects)
{
    FieldMovie movie(8, "");
    legacy::ScriptHeap heap;
    heap.setContentVersion(8);
    TextFormatNatives natives(movie.player()->gc(), movie.player(), [] { return false; });
    // An array is an object but not a plain one, so even a proper construct call must leave it
    // without a format record.
    legacy::ScriptObject* array = heap.makeArray();
    ScriptAtom made;
    const ScriptAtom args[] = { heap.string("x") };
    legacy::NativeCall construct { heap, array, 0, args, made };
    construct.isConstruct = true;
    natives.call(construct);
    EXPECT_EQ(TextFormatNatives::recordOf(ScriptAtom::object(array)), nullptr);
    // Index 0 without `new` makes nothing of a plain object either.
    legacy::ScriptObject* plain = heap.makeObject();
    legacy::NativeCall call { heap, plain, 0, args, made };
    natives.call(call);
    EXPECT_EQ(TextFormatNatives::recordOf(ScriptAtom::object(plain)), nullptr);
    // The refused call must also leave the object's kind unchanged.
    EXPECT_TRUE(plain->isPlainObject());
}

} // namespace
} // namespace coreplayer::test
