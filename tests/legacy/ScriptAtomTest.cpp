// The legacy value word: its tags and constants, which numbers stay in the
// word, strings by content version, the shared empty string, the 8-bit
// copies, and the bound-value box every reader looks through.

#include "legacy/objects/ScriptAtom.h"
#include "legacy/formats/ByteBuffer.h"
#include "legacy/objects/AtomBytes.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace legacy {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ScriptAtom, ConstantsAndTypeCodes)
{
    ScriptHeap heap;
    EXPECT_EQ(ScriptAtom().word(), 2u);
    EXPECT_EQ(ScriptAtom::null().word(), 10u);
    EXPECT_EQ(ScriptAtom::boolean(false).word(), 18u);
    EXPECT_EQ(ScriptAtom::boolean(true).word(), 50u);
    // A Boolean word is true from 32 on; both Booleans have type code 18.
    EXPECT_TRUE(ScriptAtom::boolean(true).booleanValue());
    EXPECT_FALSE(ScriptAtom::boolean(false).booleanValue());
    EXPECT_EQ(ScriptAtom::boolean(true).typeCode(), ScriptAtom::kBooleanType);
    EXPECT_EQ(ScriptAtom::boolean(false).typeCode(), ScriptAtom::kBooleanType);

    ScriptAtom name;
    name.setName(heap, "onActivity");
    ScriptObject* object = heap.makeObject();
    struct Case {
        ScriptAtom atom;
        ScriptAtom::Type type;
    };
    for (const Case& c : { Case { heap.number(5), ScriptAtom::kIntegerType }, Case { heap.number(0.5), ScriptAtom::kNumberType },
             Case { ScriptAtom(), ScriptAtom::kUndefinedType }, Case { ScriptAtom::null(), ScriptAtom::kNullType },
             Case { heap.string("x"), ScriptAtom::kStringType }, Case { name, ScriptAtom::kNameType },
             Case { ScriptAtom::object(object), ScriptAtom::kObjectType } })
        EXPECT_EQ(c.atom.typeCode(), c.type) << std::hex << c.atom.word();
    EXPECT_EQ(ScriptAtom::object(object).objectValue(), object);
    // A null object is undefined.
    EXPECT_EQ(ScriptAtom::object(nullptr), ScriptAtom());
    // An integer is the value shifted by three.
    EXPECT_EQ(heap.number(5).word(), 40u);
    EXPECT_EQ(heap.number(-1).word(), uintptr_t(-8));
}

TEST(ScriptAtom, WhichNumbersStayInTheWord)
{
    ScriptHeap heap;
    struct Case {
        double value;
        bool inWord;
    };
    const Case cases[] = {
        { 268435455.0, true },
        { -268435456.0, true },
        { 268435456.0, false },
        { -268435457.0, false },
        { 0.5, false },
        { kNaN, false },
        { kInf, false },
        { -kInf, false },
        // Saturated to the 32-bit limit, whose 29-bit narrowing is -1.
        { 4294967295.0, false },
        { 1e300, false },
        { -0.0, true },
        { 7.0, true },
    };
    for (const Case& c : cases) {
        const ScriptAtom atom = heap.number(c.value);
        EXPECT_EQ(atom.tag() == ScriptAtom::kIntegerTag, c.inWord) << c.value;
        EXPECT_EQ(atom.tag() == ScriptAtom::kDoubleTag, !c.inWord) << c.value;
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(atom.numberValue()));
        else
            EXPECT_EQ(atom.numberValue(), c.value) << c.value;
    }
    // -0 becomes the integer 0 (no sign left).
    EXPECT_EQ(heap.number(-0.0).word(), 0u);
    EXPECT_FALSE(std::signbit(heap.number(-0.0).numberValue()));
    // setInt boxes what does not fit: 2^28 is a number block of 2^28.
    for (int32_t value : { 268435456, -268435457, INT32_MIN, INT32_MAX }) {
        ScriptAtom atom;
        atom.setInt(heap, value);
        EXPECT_EQ(atom.tag(), ScriptAtom::kDoubleTag) << value;
        EXPECT_EQ(atom.numberValue(), double(value));
    }
    ScriptAtom fits;
    fits.setInt(heap, ScriptAtom::kMinInteger);
    EXPECT_EQ(fits.tag(), ScriptAtom::kIntegerTag);
}

TEST(ScriptAtom, StringsByContentVersionAndTheSharedEmptyString)
{
    ScriptHeap heap;
    // A null text leaves the word alone for version 5 and below ...
    for (int32_t version : { 4, 5 }) {
        ScriptAtom atom = heap.number(7);
        atom.setString(heap, nullptr, version);
        EXPECT_EQ(atom, heap.number(7)) << version;
    }
    // ... and gives the shared empty string from 6 on, as an empty text does.
    for (int32_t version : { 6, 10 }) {
        ScriptAtom atom = heap.number(7);
        atom.setString(heap, nullptr, version);
        EXPECT_EQ(atom.stringRep(), heap.emptyString()) << version;
    }
    ScriptAtom empty;
    empty.setString(heap, "", 5);
    EXPECT_EQ(empty.stringRep(), heap.emptyString());
    EXPECT_EQ(heap.string("").stringRep(), heap.emptyString());
    // Version 5 text is code-page text; its UTF-8 form is decoded.
    ScriptAtom old;
    old.setString(heap, "caf\xe9", 5);
    EXPECT_TRUE(old.stringRep()->codePage);
    EXPECT_EQ(old.toCStringCopy(), "caf\xe9");
    EXPECT_EQ(old.toUTF8Dup(), "caf\xc3\xa9");
    ScriptAtom modern;
    modern.setString(heap, "caf\xc3\xa9", 6);
    EXPECT_FALSE(modern.stringRep()->codePage);
    EXPECT_EQ(modern.toUTF8Dup(), "caf\xc3\xa9");
    EXPECT_NE(heap.string("same").rawPointer(), heap.string("same").rawPointer());
    ScriptAtom first, second;
    first.setName(heap, "same");
    second.setName(heap, "same");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.stringValue(), "same");
}

TEST(ScriptAtom, CopiesOfZeroPayloadsAndOtherValues)
{
    ScriptHeap heap;
    // Undefined and the integer 0 have a zero payload: an empty copy.
    EXPECT_EQ(ScriptAtom().toCStringCopy(), "");
    EXPECT_EQ(heap.number(0).word(), 0u);
    EXPECT_EQ(heap.number(0).toCStringCopy(), "");
    EXPECT_EQ(heap.string("a").toCStringCopy(), "a");
    // Readers of another kind answer nothing.
    EXPECT_EQ(heap.string("1").numberValue(), 0);
    EXPECT_EQ(heap.number(1).stringValue(), "");
    EXPECT_EQ(heap.number(1).objectValue(), nullptr);
    EXPECT_EQ(ScriptAtom().rawPointer(), nullptr);
    EXPECT_EQ(heap.number(9).rawPointer(), nullptr);
    EXPECT_EQ(ScriptAtom::null().rawPointer(), nullptr);
    ScriptAtom name, emptyName;
    name.setName(heap, "a");
    emptyName.setName(heap, "");
    EXPECT_TRUE(name.isNonEmptyName());
    EXPECT_FALSE(emptyName.isNonEmptyName());
    EXPECT_FALSE(heap.string("a").isNonEmptyName());
}

TEST(ScriptAtom, BoundValuesAreLookedThrough)
{
    ScriptHeap heap;
    ScriptAtom path;
    path.setName(heap, "_root.field");
    // A non-name binding leaves a plain word unchanged.
    ScriptAtom plain = heap.number(3);
    plain.setBinding(heap, heap.string("_root.field"));
    EXPECT_EQ(plain, heap.number(3));

    ScriptObject* object = heap.makeObject();
    ScriptAtom bound = ScriptAtom::object(object);
    bound.setBinding(heap, path);
    EXPECT_EQ(bound.tag(), ScriptAtom::kBoxTag);
    EXPECT_TRUE(bound.isBox());
    EXPECT_EQ(bound.bindingName(), path);
    EXPECT_EQ(bound.typeCode(), ScriptAtom::kObjectType);
    EXPECT_EQ(bound.objectValue(), object);
    EXPECT_EQ(bound.rawPointer(), object);
    EXPECT_EQ(bound.value(), ScriptAtom::object(object));
    // Binding a box again boxes its value, never the box.
    ScriptAtom other;
    other.setName(heap, "_root.other");
    ScriptAtom rebound = bound;
    rebound.setBinding(heap, other);
    EXPECT_EQ(rebound.bindingName(), other);
    EXPECT_EQ(rebound.value(), ScriptAtom::object(object));
    // A non-name binding unwraps a box.
    bound.setBinding(heap, ScriptAtom());
    EXPECT_EQ(bound, ScriptAtom::object(object));
    EXPECT_EQ(bound.bindingName(), ScriptAtom());

    ScriptAtom flag = ScriptAtom::boolean(true);
    flag.setBinding(heap, path);
    EXPECT_TRUE(flag.isBoolean());
    EXPECT_TRUE(flag.booleanValue());
}

// Strings and names, boxed or not, go into the debugger's buffer as their
// bytes up to the first zero and a zero; other values as a zero alone.
TEST(ScriptAtom, WrittenIntoAByteBuffer)
{
    ScriptHeap heap;
    ScriptAtom name;
    name.setName(heap, "_root.x");
    ScriptAtom boxed = heap.string("inside");
    boxed.setBinding(heap, name);
    ScriptObject* object = heap.makeObject();
    struct Case {
        ScriptAtom value;
        std::string bytes;
    };
    const Case cases[] = {
        { heap.string("abc"), std::string("abc\0", 4) },
        { heap.string("h\xC3\xA9"), std::string("h\xC3\xA9\0", 4) },
        { name, std::string("_root.x\0", 8) },
        { boxed, std::string("inside\0", 7) },
        { heap.string(std::string_view("a\0b", 3)), std::string("a\0", 2) },
        { heap.string(""), std::string(1, '\0') },
        { heap.number(5), std::string(1, '\0') },
        { ScriptAtom(), std::string(1, '\0') },
        { ScriptAtom::null(), std::string(1, '\0') },
        { ScriptAtom::object(object), std::string(1, '\0') },
    };
    for (const Case& c : cases) {
        ByteBuffer out;
        out.writeU8('>');
        writeAtom(out, c.value);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), size_t(out.length())), ">" + c.bytes) << c.bytes;
    }
}

} // namespace
} // namespace legacy
