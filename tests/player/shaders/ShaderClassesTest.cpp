// Shader, ShaderData, ShaderInput, ShaderParameter and ShaderPrecision
// through the bound script layer.

#include "tests/player/shaders/ShaderTestSupport.h"

#include "vm/core/coreservices/CoreStrings.h"

namespace coreplayer::test {
namespace {

using qorex::Atom;

// The two refused assignments follow a valid "full", so the last read of the hint shows that a
// refused value leaves the earlier one in place.
TEST(ShaderClasses, PrecisionHintTakesFullAndFastOnly)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom shader = w.make("Shader");
        EXPECT_EQ(w.text(w.get(shader, "precisionHint")), "full");
        w.set(shader, "precisionHint", w.str("fast"));   // a string made at run time, not the constant
        EXPECT_EQ(w.text(w.get(shader, "precisionHint")), "fast");
        w.set(shader, "precisionHint", w.str("full"));
        // The match is case-sensitive: FAST is the name of the constant, while its value is
        // "fast".
        EXPECT_EQ(w.raised([&] { w.set(shader, "precisionHint", w.str("FAST")); }), "ArgumentError #2004");
        EXPECT_EQ(w.raised([&] { w.set(shader, "precisionHint", qorex::kNullObjectAtom); }), "ArgumentError #2004");
        EXPECT_EQ(w.text(w.get(shader, "precisionHint")), "full");
        Atom precision = w.playerClass("zolvo.display.ShaderPrecision")->atom();
        EXPECT_EQ(w.text(w.get(precision, "FAST")), "fast");
        EXPECT_EQ(w.text(w.get(precision, "FULL")), "full");
    });
}

TEST(ShaderClasses, ByteCodeMakesShaderDataAndKeepsNothing)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom bare = w.make("Shader");
        // A Shader made without arguments has null data until byte code or data is given to it.
        EXPECT_TRUE(qorex::isNullAtom(w.get(bare, "data")));
        Atom shader = shaderWithData(w);
        Atom data = w.get(shader, "data");
        ASSERT_TRUE(qorex::isObjectAtom(data));
        // Being an object is not enough: a plain Object would pass the check above, so the class
        // name is read from the object's traits.
        EXPECT_EQ(w.top->toTraits(data)->name(), w.core.strings().internStringLatin1("ShaderData"));
        // No parameters or inputs appear on data made from (empty) byte code.
        EXPECT_FALSE(qorex::atomPointer<qorex::OxmObject>(data)->nextNameIndex(0));
        // Setting byteCode on an existing Shader is the second way to get data, beside the one
        // shaderWithData takes.
        w.set(bare, "byteCode", byteArray(w));
        EXPECT_TRUE(qorex::isObjectAtom(w.get(bare, "data")));
        // The two properties treat null differently: data accepts it and reads back as null, while
        // byteCode refuses it with TypeError 2007, as the ShaderData constructor does.
        w.set(bare, "data", qorex::kNullObjectAtom);
        EXPECT_TRUE(qorex::isNullAtom(w.get(bare, "data")));
        EXPECT_EQ(w.raised([&] { w.make("ShaderData", { qorex::kNullObjectAtom }); }), "TypeError #2007");
        EXPECT_EQ(w.raised([&] { w.set(bare, "byteCode", qorex::kNullObjectAtom); }), "TypeError #2007");
    });
}

TEST(ShaderClasses, InputTakesBitmapDataByteArrayAndNumberVectors)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom input = w.make("ShaderInput");
        // The order matters: the number vector is assigned last, so it is the value that must
        // still be there after the refusals below.
        const Atom accepted[] = { w.make("BitmapData", { w.num(2), w.num(2) }), byteArray(w), numberVector(w) };
        for (Atom value : accepted) {
            w.set(input, "input", value);
            // Atoms are compared, so the getter has to return the very object that was set and not
            // an equal copy.
            EXPECT_EQ(w.get(input, "input"), value);
        }
        // A plain Array is refused although a Vector of numbers is taken, and null cannot be used
        // to empty the input once it is set.
        const Atom refused[] = { w.make("Array"), w.num(3), w.str("x"), qorex::kNullObjectAtom };
        for (Atom value : refused)
            EXPECT_EQ(w.raised([&] { w.set(input, "input", value); }), "ArgumentError #2004");
        EXPECT_EQ(w.get(input, "input"), accepted[2]);
        // Width and height can be written and read back as given, while channels and index, which
        // nothing here sets, read 0.
        w.set(input, "width", w.num(7));
        w.set(input, "height", w.num(9));
        EXPECT_EQ(w.number(input, "width"), 7);
        EXPECT_EQ(w.number(input, "height"), 9);
        EXPECT_EQ(w.number(input, "channels"), 0);
        EXPECT_EQ(w.number(input, "index"), 0);

        // A parameter made directly by script has no type and index 0; its value starts as null
        // and then returns the same Array it was given.
        Atom parameter = w.make("ShaderParameter");
        EXPECT_TRUE(qorex::isNullAtom(w.get(parameter, "value")));
        Atom values = w.make("Array");
        w.set(parameter, "value", values);
        EXPECT_EQ(w.get(parameter, "value"), values);
        EXPECT_TRUE(qorex::isNullAtom(w.get(parameter, "type")));
        EXPECT_EQ(w.number(parameter, "index"), 0);
    });
}

} // namespace
} // namespace coreplayer::test
