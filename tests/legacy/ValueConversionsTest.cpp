// The legacy engine's conversions by content version: Booleans, numbers
// with their modes and radix prefixes, ToInt32 (against node's x | 0), text,
// names, primitives of objects with native valueOf and toString, wrappers,
// and loose equality.

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "gc/util/string16/String16Context.h"
#include "gc/util/string16/StringRep16.h"
#include "tests/gc/collector/CollectorTestSupport.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace legacy {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Shorthand for the rules of one content version, so that each table row needs to carry just the
// number.
constexpr ConversionRules v(int32_t version) { return ConversionRules::forVersion(version); }

// Messages the conversions report.
std::vector<std::string> reported;
// The callback receives the message and no context, so the messages go to a variable shared by the
// tests. A test that counts them has to clear the list first.
void recordReport(std::string_view message) { reported.emplace_back(message); }
ConversionRules reporting(int32_t version)
{
    ConversionRules rules = v(version);
    rules.report = recordReport;
    return rules;
}

// Plain == is not enough in either direction: NaN differs from itself, and 0 equals -0. Two NaNs
// count as the same here, and zeros must agree in sign.
bool sameNumber(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

// Native methods: 1 valueOf answering the member "v", 2 toString answering
// the member "s", 3 a wrapper constructor storing its argument as a
// Number object's payload.
class Methods final : public NativeHandler {
public:
    // The id is the number given to makeNativeFunction, so one handler serves all three functions.
    // Ids 1 and 2 read a member of the object they are called on, which lets each test choose the
    // answer by setting "v" or "s". Id 3 gives no result but writes to the new object: it boxes
    // its argument on the calling heap and attaches the box as the payload.
    void call(NativeCall& call) override
    {
        if (call.id == 1)
            call.result = call.thisObject->getMember("v");
        else if (call.id == 2)
            call.result = call.thisObject->getMember("s");
        else if (call.id == 3)
            call.thisObject->setNative(ScriptObject::kNumberKind, const_cast<double*>(call.heap.boxDouble(call.arg(0).numberValue())));
    }
};

TEST(ValueConversions, TextToNumberByVersion)
{
    ScriptHeap heap;
    struct Case {
        const char* text;
        int32_t version;
        int mode;
        double number;
    };
    // From version 6 on "0x" means hexadecimal and a leading 0 octal: "017" is 8 + 7 = 15, while
    // version 5 reads 17. A minus sign is accepted before octal digits but not before "0x". Blanks
    // may lead but not trail: " 12" is 12 and "12 " is NaN. In version 4 "12xyz" keeps its leading
    // 12, unless mode 1 asks for the strict reading.
    const Case cases[] = {
        { "0x1F", 6, 0, 31 },
        { "0X1f", 7, 0, 31 },
        { "0x1F", 5, 0, kNaN },   // the decimal reader stops at the 'x'
        { "-0x1F", 6, 0, kNaN },  // the radix read starts at the third character
        { "0x", 6, 0, kNaN },
        { "017", 6, 0, 15 },
        { "-017", 6, 0, -15 },
        { "017", 5, 0, 17 },
        { "018", 6, 0, 18 },      // not octal: decimal
        { "0", 6, 0, 0 },
        { "1.5e3", 6, 0, 1500 },
        { " 12", 7, 0, 12 },
        { "12 ", 7, 0, kNaN },
        { "", 7, 0, kNaN },
        { "xyz", 4, 0, 0 },       // version-4 code: failures are 0
        { "12xyz", 4, 0, 12 },    // and decimal text lenient
        { "xyz", 4, 1, kNaN },    // except in mode 1
        { "12xyz", 4, 1, kNaN },
        { "Infinity", 7, 0, kNaN },
        // No running context: the radix prefixes apply, failures are NaN.
        { "0x1F", 0, 0, 31 },
        { "xyz", 0, 0, kNaN },
    };
    for (const Case& c : cases) {
        const double number = convertToNumber(heap.string(c.text), v(c.version), c.mode);
        EXPECT_TRUE(sameNumber(number, c.number)) << '"' << c.text << "\" v" << c.version << " mode " << c.mode << ": " << number;
    }
    // Names read as strings do.
    ScriptAtom name;
    name.setName(heap, "0x10");
    // 0x10 is 16, so the radix prefix is recognized in a name as well as in a string.
    EXPECT_EQ(convertToNumber(name, v(6)), 16);
}

TEST(ValueConversions, ConstantsToNumbersAndBooleans)
{
    ScriptHeap heap;
    // Undefined and null: 0 before the version-7 rules in mode 0.
    EXPECT_EQ(convertToNumber(ScriptAtom(), v(6), 0), 0);
    EXPECT_TRUE(std::isnan(convertToNumber(ScriptAtom(), v(7), 0)));
    // Mode 1 gives NaN for null even under version 6, where mode 0 gives 0 on the next line. The
    // mode matters here, not just the version.
    EXPECT_TRUE(std::isnan(convertToNumber(ScriptAtom::null(), v(6), 1)));
    EXPECT_EQ(convertToNumber(ScriptAtom::null(), v(6), 0), 0);
    EXPECT_EQ(convertToNumber(ScriptAtom::boolean(true), v(7)), 1);
    EXPECT_EQ(convertToNumber(ScriptAtom::boolean(false), v(7)), 0);

    // The two flags are the expected answers under version 7 and version 6. From 7 on a string is
    // true when it has characters, so "0" and "abc" are true. Before that its numeric value
    // decides: "0" and "0x0" are 0 and "abc" is NaN, all false, while "2" is true. The answers for
    // numbers, undefined, null and objects do not depend on the version.
    struct Case {
        ScriptAtom value;
        bool from7;
        bool before7;
    };
    for (const Case& c : { Case { heap.string("0"), true, false }, Case { heap.string(""), false, false },
             Case { heap.string("abc"), true, false }, Case { heap.string("2"), true, true },
             Case { heap.string("0x0"), true, false }, Case { heap.number(0), false, false },
             Case { heap.number(kNaN), false, false }, Case { heap.number(-kInf), true, true },
             Case { heap.number(0.25), true, true }, Case { ScriptAtom(), false, false },
             Case { ScriptAtom::null(), false, false }, Case { ScriptAtom::object(heap.makeObject()), true, true } }) {
        EXPECT_EQ(atomToBoolean(c.value, v(7)), c.from7) << atomToCString(c.value);
        EXPECT_EQ(atomToBoolean(c.value, v(6)), c.before7) << atomToCString(c.value);
    }
}

TEST(ValueConversions, ToInt32EqualsNodeAndDiffersFromTheSaturatingStore)
{
    // The values lie on both sides of the 32-bit limits and of 2^32, with fractions, huge numbers
    // and non-finite ones. Wrapping works modulo 2^32 after the fraction is cut off: 4294967297
    // gives 1, 4294967295 gives -1, and 4294967296.5 gives 0.
    const double values[] = { 2147483648.0, -2147483649.0, 4294967296.5, -4294967296.5, 4294967297.0, -1.5, 1e20, -1e20,
        kNaN, kInf, -kInf, 9007199254740992.0, -2147483648.0, 3.9, -0.9, 1e300, 2147483647.5, 4294967295.0, 268435456.0 };
    std::ostringstream script;
    // 17 significant digits carry a double through text unchanged. With the stream's default of 6,
    // 2147483647.5 would be written as 2.14748e+09 and node would answer for a different number.
    script.precision(17);
    script << "for (const x of [";
    for (double value : values) {
        // Streams write these values as "nan" and "inf", which are not JavaScript names, so the
        // script needs them spelled out.
        if (std::isnan(value))
            script << "NaN,";
        else if (std::isinf(value))
            script << (value > 0 ? "Infinity," : "-Infinity,");
        else
            script << value << ',';
    }
    script << "]) console.log(x | 0)";
    // Needs a node executable that the test can start. A failed run ends the test here, because
    // its output would be an error text and not a list of integers.
    qx::test::ToolRun node = qx::test::runTool({ "node", "-e", script.str() });
    ASSERT_TRUE(node.succeeded()) << node.output;
    std::istringstream lines(node.output);
    ScriptHeap heap;
    // The script prints one result per value in array order, so reading the output in the same
    // order pairs each line with its input. If a line is missing, the ASSERT stops the loop before
    // a wrong pair is compared.
    for (double value : values) {
        int32_t expected = 0;
        ASSERT_TRUE(lines >> expected);
        EXPECT_EQ(toInt32Modular(value), expected) << value;
        // The second check takes the number through a heap atom first, so storing and reading it
        // back must not change the result.
        EXPECT_EQ(atomToInt(heap.number(value)), expected) << value;
    }
    // The word's store saturates instead: 2^31 is a number block of 2^31,
    // while ToInt32 wraps it to -2^31.
    EXPECT_EQ(heap.number(2147483648.0).numberValue(), 2147483648.0);
    EXPECT_EQ(atomToInt(heap.number(2147483648.0)), INT32_MIN);
    // The string goes through the version's text rules before the integer conversion, so the
    // version-6 radix prefix makes it 16.
    EXPECT_EQ(atomToInt(heap.string("0x10"), v(6)), 16);
    EXPECT_EQ(atomToInt(ScriptAtom()), 0);
}

TEST(ValueConversions, TextOfValues)
{
    ScriptHeap heap;
    Methods methods;
    ScriptObject* function = heap.makeNativeFunction(&methods, 1);
    // Its toString is method 2, which answers the member "s", so the expected text can come from
    // nowhere but a call to that method.
    ScriptObject* described = heap.makeObject();
    described->setMemberByName("toString", ScriptAtom::object(heap.makeNativeFunction(&methods, 2)));
    described->setMemberByName("s", heap.string("described"));
    // Here toString answers the number 5. A result that is not a string is not converted any
    // further: the text falls back to "[type Object]", as the table below expects.
    ScriptObject* numberResult = heap.makeObject();
    numberResult->setMemberByName("toString", ScriptAtom::object(heap.makeNativeFunction(&methods, 2)));
    numberResult->setMemberByName("s", heap.number(5));
    // A String object is recognized by its native kind, and its text comes from the payload. It
    // has no toString member of its own.
    ScriptObject* stringObject = heap.makeObject();
    stringObject->setNative(ScriptObject::kStringKind, const_cast<ScriptString*>(heap.newString("wrapped")));
    struct Case {
        ScriptAtom value;
        int32_t version;
        const char* text;
    };
    // Version 7 writes undefined as a word, while version 6 gives no text for it. Null is "null"
    // even in version 6. Version 4 writes Booleans as 1 and 0.
    for (const Case& c : { Case { ScriptAtom(), 7, "undefined" }, Case { ScriptAtom(), 6, "" },
             Case { ScriptAtom::null(), 6, "null" }, Case { ScriptAtom::boolean(true), 7, "true" },
             Case { ScriptAtom::boolean(true), 4, "1" }, Case { ScriptAtom::boolean(false), 4, "0" },
             Case { heap.number(-3), 7, "-3" }, Case { heap.number(0.1), 7, "0.1" }, Case { heap.number(1e21), 7, "1e+21" },
             Case { heap.number(kNaN), 7, "NaN" }, Case { heap.string("abc"), 7, "abc" },
             Case { ScriptAtom::object(heap.makeObject()), 7, "[type Object]" },
             Case { ScriptAtom::object(function), 7, "[type Function]" },
             Case { ScriptAtom::object(described), 7, "described" },
             Case { ScriptAtom::object(numberResult), 7, "[type Object]" },
             Case { ScriptAtom::object(stringObject), 7, "wrapped" } })
        EXPECT_EQ(atomToCString(c.value, v(c.version)), c.text) << c.text;

    // Names: Booleans as words even for version-4 code, names as they are.
    ScriptAtom name;
    name.setName(heap, "true");
    EXPECT_EQ(atomToStringAtom(heap, ScriptAtom::boolean(true), v(4)), name);
    EXPECT_EQ(atomToStringAtom(heap, name), name);
    ScriptAtom five;
    five.setName(heap, "5");
    EXPECT_EQ(atomToStringAtom(heap, heap.number(5)), five);
    // The number does not merely give equal text: the result is an atom of the name type, like the
    // one made by setName.
    EXPECT_EQ(atomToStringAtom(heap, heap.number(5)).typeCode(), ScriptAtom::kNameType);

    // The strict forms refuse objects other than String objects.
    reported.clear();
    // This object has a toString that worked in the table above, yet the strict form does not use
    // it and gives empty text.
    EXPECT_EQ(atomToCStringStrict(ScriptAtom::object(described), reporting(7)), "");
    EXPECT_EQ(atomToCStringStrict(ScriptAtom::object(stringObject), reporting(7)), "wrapped");
    EXPECT_EQ(atomToStringAtomStrict(heap, ScriptAtom::object(described), reporting(7)).stringValue(), "");
    // Three strict calls leave two reports: the String object converts without one. The size is
    // asserted first because the next line indexes the list.
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0], "Parameters of type Object are no longer coerced into the required type - String.\n");
}

TEST(ValueConversions, ObjectsToNumbersAndPrimitives)
{
    ScriptHeap heap;
    Methods methods;
    // Builds an object whose valueOf answers the given atom: method 1 reads back the member "v"
    // set here. The lambda uses the test's heap and handler by reference.
    auto withValueOf = [&](const ScriptAtom& result) {
        ScriptObject* object = heap.makeObject();
        object->setMemberByName("valueOf", ScriptAtom::object(heap.makeNativeFunction(&methods, 1)));
        object->setMemberByName("v", result);
        return object;
    };
    // The primitive from valueOf is converted in its turn, so the text "7" ends up as the number
    // 7.
    ScriptObject* seven = withValueOf(heap.string("7"));
    // valueOf answers another object here, so there is no primitive to convert. The result is then
    // the failure value of the rules: NaN by default, 0 for version 4.
    ScriptObject* nested = withValueOf(ScriptAtom::object(heap.makeObject()));
    EXPECT_EQ(atomToNumberCoerced(ScriptAtom::object(seven)), 7);
    EXPECT_TRUE(std::isnan(atomToNumberCoerced(ScriptAtom::object(nested))));
    EXPECT_EQ(atomToNumberCoerced(ScriptAtom::object(nested), v(4)), 0);
    EXPECT_TRUE(std::isnan(atomToNumberCoerced(ScriptAtom::object(heap.makeObject()))));

    // atomToNumber refuses objects other than Number objects.
    ScriptObject* numberObject = heap.makeObject();
    numberObject->setNative(ScriptObject::kNumberKind, const_cast<double*>(heap.boxDouble(2.5)));
    reported.clear();
    EXPECT_EQ(atomToNumber(ScriptAtom::object(numberObject), reporting(7)), 2.5);
    // The same object gave 7 through atomToNumberCoerced. This form does not call valueOf for it:
    // it answers 0 and reports once, whereas the Number object before it is read from its payload
    // without a report.
    EXPECT_EQ(atomToNumber(ScriptAtom::object(seven), reporting(7)), 0);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "Parameters of type Object are no longer coerced into the required primitive type - number.\n");

    // The Default hint is String for a Date: toString, not valueOf.
    ScriptObject* date = withValueOf(heap.number(1));
    date->setKind(ScriptObject::kDateKind);
    date->setMemberByName("toString", ScriptAtom::object(heap.makeNativeFunction(&methods, 2)));
    date->setMemberByName("s", heap.string("Thu Jan 1"));
    ScriptAtom primitive;
    EXPECT_TRUE(toPrimitive(ScriptAtom::object(date), primitive, PrimitiveHint::Default));
    EXPECT_EQ(primitive.stringValue(), "Thu Jan 1");
    EXPECT_TRUE(toPrimitive(ScriptAtom::object(date), primitive, PrimitiveHint::Number));
    EXPECT_EQ(primitive, heap.number(1));
    // The return value says whether a primitive was obtained. It is false here because valueOf
    // gives an object.
    EXPECT_FALSE(toPrimitive(ScriptAtom::object(nested), primitive, PrimitiveHint::Number));
    // A value that is already primitive passes through as it is, even when the hint asks for a
    // string: 3 stays the number 3 and does not become "3".
    EXPECT_TRUE(toPrimitive(heap.number(3), primitive, PrimitiveHint::String));
    EXPECT_EQ(primitive, heap.number(3));
}

TEST(ValueConversions, WrappersComeFromTheGlobalFunctions)
{
    ScriptHeap heap;
    Methods methods;
    EXPECT_EQ(atomToObject(heap, heap.number(4)), nullptr);   // no global Number yet
    // Undefined and null have no wrapper, so callers must expect a null pointer for them. An
    // object is its own result, with no copy made, as the pointer comparison below shows.
    EXPECT_EQ(atomToObject(heap, ScriptAtom()), nullptr);
    EXPECT_EQ(atomToObject(heap, ScriptAtom::null()), nullptr);
    ScriptObject* plain = heap.makeObject();
    EXPECT_EQ(atomToObject(heap, ScriptAtom::object(plain)), plain);

    // Once "Number" exists as a global function, the conversion calls it as a constructor. Method
    // 3 stores the argument as the payload, and atomToNumber reads 4.5 back from there.
    heap.global()->setMemberByName("Number", ScriptAtom::object(heap.makeNativeFunction(&methods, 3)));
    ScriptObject* wrapped = atomToObject(heap, heap.number(4.5));
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(atomToNumber(ScriptAtom::object(wrapped)), 4.5);
    // A value bound to a variable path gives a wrapper bound to the same path.
    ScriptAtom path;
    path.setName(heap, "_root.x");
    ScriptAtom bound = heap.number(2);
    bound.setBinding(heap, path);
    ScriptAtom out;
    ASSERT_TRUE(toObjectForPrimitive(heap, bound, out));
    // Both parts must survive the wrapping: the path is carried over to the new atom, and the
    // number 2 is still readable through the wrapper's payload.
    EXPECT_EQ(out.bindingName(), path);
    EXPECT_EQ(atomToNumber(out), 2);
}

TEST(ValueConversions, LooseEquality)
{
    ScriptHeap heap;
    Methods methods;
    ScriptObject* five = heap.makeObject();
    five->setMemberByName("valueOf", ScriptAtom::object(heap.makeNativeFunction(&methods, 1)));
    five->setMemberByName("v", heap.number(5));
    // Its valueOf answers an object, so no primitive can be obtained from it. The rows below
    // expect it to differ from 0 and even from undefined, not to fall back to some default value.
    ScriptObject* nested = heap.makeObject();
    nested->setMemberByName("valueOf", ScriptAtom::object(heap.makeNativeFunction(&methods, 1)));
    nested->setMemberByName("v", ScriptAtom::object(heap.makeObject()));
    ScriptAtom name;
    name.setName(heap, "abc");
    // Keeps one NaN atom so that both sides of a row can hold the same word, which compares equal.
    // Two separate heap.number(kNaN) calls compare unequal, as NaN does by value.
    const ScriptAtom nan = heap.number(kNaN);
    struct Case {
        ScriptAtom a;
        ScriptAtom b;
        bool equal;
    };
    // Null and undefined equal each other, but undefined does not equal 0. A Boolean compares by
    // its number, so false equals "0" and true equals "1". An object compares with a primitive
    // through valueOf and with another object by identity. "abc" must not equal 0, so text that is
    // no number may not count as 0 here.
    for (const Case& c : {
             Case { heap.number(1), heap.string("1"), true }, Case { heap.string("1.0"), heap.number(1), true },
             Case { ScriptAtom::null(), ScriptAtom(), true }, Case { ScriptAtom(), heap.number(0), false },
             Case { ScriptAtom::boolean(true), heap.number(1), true }, Case { heap.string("1"), ScriptAtom::boolean(true), true },
             Case { ScriptAtom::boolean(false), heap.string("0"), true }, Case { ScriptAtom::boolean(true), ScriptAtom::boolean(true), true },
             Case { heap.number(0.5), heap.number(0.5), true }, Case { heap.number(268435456), heap.number(268435456), true },
             Case { heap.number(kNaN), heap.number(kNaN), false }, Case { nan, nan, true },   // the same word
             Case { heap.string("abc"), name, true }, Case { heap.string("abc"), heap.string("abd"), false },
             Case { ScriptAtom::object(five), heap.number(5), true }, Case { heap.string("5"), ScriptAtom::object(five), true },
             Case { ScriptAtom::object(five), ScriptAtom::object(five), true },
             Case { ScriptAtom::object(five), ScriptAtom::object(heap.makeObject()), false },
             // An object whose valueOf gives an object equals no primitive.
             Case { ScriptAtom::object(nested), heap.number(0), false },
             Case { ScriptAtom::object(nested), ScriptAtom(), false }, Case { heap.string("abc"), heap.number(0), false } }) {
        EXPECT_EQ(looseEquals(c.a, c.b), c.equal) << atomToCString(c.a) << " == " << atomToCString(c.b);
        // Each row is also checked with its sides exchanged, so the table needs one order per pair
        // and the comparison must be symmetric.
        EXPECT_EQ(looseEquals(c.b, c.a), c.equal) << atomToCString(c.b) << " == " << atomToCString(c.a);
    }
}

// Views the characters as 16-bit units and copies them up to the first zero unit. The string must
// therefore end in a zero, and text with a zero inside would be cut there.
std::u16string unitsOf(KKgc::StringRep16* string)
{
    return reinterpret_cast<const char16_t*>(string->chars());
}

TEST(ValueConversions, StringRep16ByContentVersion)
{
    // Declared before the context, which is built on it, and so destroyed after it.
    auto collector = std::make_unique<KKgc::test::TestCollector>();
    KKgc::String16Context context(collector->get());
    ScriptHeap heap;
    // Small integers: the cached name when its mark fits the version.
    KKgc::StringRep16* seven = atomToStringRep16(context, heap.number(7), v(6));
    // This compares pointers, not text: the conversion must hand out the interned string itself.
    // Version 8 shares it with version 6, but version 5 needs a string with the legacy mark and
    // gets another one with the same text "7".
    EXPECT_EQ(seven, context.internInteger(7, false));
    EXPECT_EQ(atomToStringRep16(context, heap.number(7), v(8)), seven);
    KKgc::StringRep16* oldSeven = atomToStringRep16(context, heap.number(7), v(5));
    EXPECT_NE(oldSeven, seven);
    EXPECT_TRUE(oldSeven->legacyEncoding());
    EXPECT_EQ(unitsOf(oldSeven), u"7");
    // Other values: a new string of their text in the version.
    EXPECT_EQ(unitsOf(atomToStringRep16(context, heap.number(-2.5))), u"-2.5");
    EXPECT_EQ(unitsOf(atomToStringRep16(context, heap.number(1000000))), u"1000000");
    // Undefined has no text in version 6, and the context's shared empty string is returned for
    // it. Version 7 gives the word.
    EXPECT_EQ(atomToStringRep16(context, ScriptAtom(), v(6)), context.empty());
    EXPECT_EQ(unitsOf(atomToStringRep16(context, ScriptAtom(), v(7))), u"undefined");
    ScriptAtom modern, old;
    // The same word in two encodings, chosen by the version given to setString: two UTF-8 bytes
    // per accented letter for version 6, one byte for version 5. A hex escape in C++ takes in all
    // hex digits that follow it, which works here because 't' is not one.
    modern.setString(heap, "\xc3\xa9t\xc3\xa9", 6);
    old.setString(heap, "\xe9t\xe9", 5);
    EXPECT_EQ(unitsOf(atomToStringRep16(context, modern, v(6))), u"\u00e9t\u00e9");
    EXPECT_EQ(unitsOf(atomToStringRep16(context, old, v(6))), u"\u00e9t\u00e9");   // decoded for modern content
    // Under version 5 the string keeps its legacy mark, while its units are the same as those of
    // the decoded one.
    KKgc::StringRep16* kept = atomToStringRep16(context, old, v(5));
    EXPECT_TRUE(kept->legacyEncoding());
    EXPECT_EQ(unitsOf(kept), u"\u00e9t\u00e9");
    // The strict form refuses objects.
    reported.clear();
    // Refusal means the context's empty string plus one report, whose wording differs from that of
    // the C string form. The ordinary conversion at the end of the test gives "[type Object]" for
    // the same kind of object.
    EXPECT_EQ(atomToStringRep16Strict(context, ScriptAtom::object(heap.makeObject()), reporting(7)), context.empty());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "Parameters of type Object are no longer coerced into the required primitive type - string.\n");
    EXPECT_EQ(unitsOf(atomToStringRep16(context, ScriptAtom::object(heap.makeObject()))), u"[type Object]");
}

TEST(ValueConversions, NativeArgumentRules)
{
    ScriptHeap heap;
    struct Case {
        ScriptAtom value;
        int32_t rounded;
        double finite;
    };
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Values beyond the 32-bit range
    // stop at its ends, unlike ToInt32, which wraps. NaN, the infinities and text that is not
    // wholly a number become 0 in both conversions, so "7x" is 0 while "7.5" gives 8 and 7.5.
    for (const Case& c : { Case { heap.number(2.5), 3, 2.5 }, Case { heap.number(-2.5), -3, -2.5 }, Case { heap.number(0.49), 0, 0.49 },
             Case { heap.number(kNaN), 0, 0 }, Case { heap.number(kInf), 0, 0 }, Case { heap.number(1e12), INT32_MAX, 1e12 },
             Case { heap.number(-1e12), INT32_MIN, -1e12 }, Case { heap.string("7.5"), 8, 7.5 }, Case { heap.string("7x"), 0, 0 },
             Case { ScriptAtom::boolean(true), 1, 1 }, Case { ScriptAtom(), 0, 0 } }) {
        EXPECT_EQ(toRoundedInt(c.value), c.rounded) << atomToCString(c.value);
        EXPECT_EQ(toFiniteNumber(c.value), c.finite) << atomToCString(c.value);
    }
}

} // namespace
} // namespace legacy
