// The legacy value word: its tags and constants, numbers kept in the word
// or boxed, strings and interned names, and the conversions the natives
// use (NaN and infinities as 0, integers rounded half away from zero).

#include "legacy/objects/AtomConversions.h"
#include "legacy/objects/ScriptAtom.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace legacy {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ScriptAtom, ConstantsAndTags)
{
    ScriptHeap heap;
    EXPECT_EQ(ScriptAtom().word(), 2u);
    EXPECT_EQ(ScriptAtom::null().word(), 10u);
    EXPECT_EQ(ScriptAtom::boolean(false).word(), 18u);
    EXPECT_EQ(ScriptAtom::boolean(true).word(), 50u);
    EXPECT_EQ(ScriptAtom::null().tag(), ScriptAtom::kConstantTag);

    struct Case {
        ScriptAtom atom;
        ScriptAtom::Tag tag;
    };
    ScriptAtom name;
    name.setName(heap, "onActivity");
    ScriptAtom text = heap.string("x");
    ScriptObject* object = heap.makeObject();
    for (const Case& c : { Case { heap.number(5), ScriptAtom::kIntegerTag }, Case { heap.number(-7), ScriptAtom::kIntegerTag },
                           Case { heap.number(0.5), ScriptAtom::kDoubleTag }, Case { heap.number(-0.0), ScriptAtom::kDoubleTag },
                           Case { heap.number(1 << 28), ScriptAtom::kDoubleTag }, Case { heap.number(kNaN), ScriptAtom::kDoubleTag },
                           Case { text, ScriptAtom::kStringTag }, Case { name, ScriptAtom::kNameTag },
                           Case { ScriptAtom::object(object), ScriptAtom::kObjectTag } })
        EXPECT_EQ(c.atom.tag(), c.tag) << std::hex << c.atom.word();
    EXPECT_EQ(ScriptAtom::object(object).objectValue(), object);
    EXPECT_EQ(ScriptAtom::object(nullptr), ScriptAtom::null());
    // An integer is the value shifted by three.
    EXPECT_EQ(heap.number(5).word(), 40u);
}

TEST(ScriptAtom, NumbersStringsAndNamesReadBack)
{
    ScriptHeap heap;
    for (double value : { 0.0, 1.0, -1.0, 268435455.0, -268435456.0, 268435456.0, 2147483648.0, 0.1, -2.5, 1e300, kInf, -kInf })
        EXPECT_EQ(heap.number(value).numberValue(), value);
    EXPECT_TRUE(std::signbit(heap.number(-0.0).numberValue()));
    EXPECT_TRUE(std::isnan(heap.number(kNaN).numberValue()));
    ScriptAtom integer;
    integer.setInt(heap, INT32_MIN);
    EXPECT_EQ(integer.numberValue(), double(INT32_MIN));

    EXPECT_EQ(heap.string("caf\xc3\xa9").stringValue(), "caf\xc3\xa9");
    EXPECT_EQ(heap.string("a").toCStringCopy(), "a");
    EXPECT_NE(heap.string("same").rawPointer(), heap.string("same").rawPointer());
    ScriptAtom first, second;
    first.setName(heap, "same");
    second.setName(heap, "same");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.stringValue(), "same");
    // Readers of another kind answer nothing.
    EXPECT_EQ(heap.string("1").numberValue(), 0);
    EXPECT_EQ(heap.number(1).stringValue(), "");
    EXPECT_EQ(heap.number(1).objectValue(), nullptr);
    EXPECT_EQ(ScriptAtom().rawPointer(), nullptr);
}

TEST(AtomConversions, NativeArgumentRules)
{
    ScriptHeap heap;
    struct Case {
        ScriptAtom value;
        int32_t rounded;
        double finite;
    };
    for (const Case& c : {
             Case { heap.number(2.5), 3, 2.5 }, Case { heap.number(-2.5), -3, -2.5 }, Case { heap.number(2.4999), 2, 2.4999 },
             Case { heap.number(-0.5), -1, -0.5 }, Case { heap.number(0.49), 0, 0.49 }, Case { heap.number(kNaN), 0, 0 },
             Case { heap.number(kInf), 0, 0 }, Case { heap.number(-kInf), 0, 0 }, Case { heap.number(1e12), INT32_MAX, 1e12 },
             Case { heap.number(-1e12), INT32_MIN, -1e12 }, Case { heap.string(" 7.5 "), 8, 7.5 }, Case { heap.string("7x"), 0, 0 },
             Case { heap.string(""), 0, 0 }, Case { ScriptAtom::boolean(true), 1, 1 }, Case { ScriptAtom(), 0, 0 },
             Case { ScriptAtom::null(), 0, 0 }, Case { ScriptAtom::object(heap.makeObject()), 0, 0 } }) {
        EXPECT_EQ(toRoundedInt(c.value), c.rounded) << toString(c.value);
        EXPECT_EQ(toFiniteNumber(c.value), c.finite) << toString(c.value);
    }
    EXPECT_TRUE(std::isnan(toNumber(ScriptAtom())));
    EXPECT_EQ(toNumber(ScriptAtom(), 6), 0);
}

TEST(AtomConversions, BooleansAndStrings)
{
    ScriptHeap heap;
    struct Case {
        ScriptAtom value;
        bool boolean;
        bool booleanBefore7;
        const char* text;
    };
    for (const Case& c : { Case { ScriptAtom(), false, false, "undefined" }, Case { ScriptAtom::null(), false, false, "null" },
                           Case { ScriptAtom::boolean(true), true, true, "true" }, Case { heap.number(0), false, false, "0" },
                           Case { heap.number(kNaN), false, false, "NaN" }, Case { heap.number(-kInf), true, true, "-Infinity" },
                           Case { heap.number(0.25), true, true, "0.25" }, Case { heap.number(-3), true, true, "-3" },
                           Case { heap.string("abc"), true, false, "abc" }, Case { heap.string("0"), true, false, "0" },
                           Case { heap.string("2"), true, true, "2" }, Case { heap.string(""), false, false, "" },
                           Case { ScriptAtom::object(heap.makeObject()), true, true, "[object Object]" } }) {
        EXPECT_EQ(toBoolean(c.value), c.boolean) << c.text;
        EXPECT_EQ(toBoolean(c.value, 6), c.booleanBefore7) << c.text;
        EXPECT_EQ(toString(c.value), c.text);
    }
}

} // namespace
} // namespace legacy
