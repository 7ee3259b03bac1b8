// The global natives: escape, unescape, parseInt and parseFloat against
// node on the ECMA-defined cases (the rows ecma_cases.js prints) and this
// engine's own rules beside them; member attributes, conversions, the
// name-list binding, case conversion and Math.

#include "tests/legacy/natives/NativesFixture.h"

#include "base/fixedmath/FastRandom.h"
#include "legacy/natives/GlobalNatives.h"
#include "legacy/objects/ScriptVariable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace legacy::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

bool sameNumber(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

struct TextCase {
    const char* input;
    const char* expected;
};
struct IntCase {
    const char* text;
    std::optional<int32_t> radix;
    double expected;
};
struct FloatCase {
    const char* text;
    double expected;
};

// node's answers.
constexpr TextCase kEscapeAgreed[] = {
    { "abc", "abc" }, { "a b", "a%20b" }, { "100%", "100%25" }, { "x=1&y=2", "x%3D1%26y%3D2" }, { "", "" }, { "AZaz09", "AZaz09" },
};
constexpr TextCase kUnescapeAgreed[] = {
    { "%41%42", "AB" }, { "a%20b", "a b" }, { "%4", "%4" }, { "%zz", "%zz" }, { "100%", "100%" }, { "%7e", "~" },
};
const IntCase kParseIntAgreed[] = {
    { "42", std::nullopt, 42 }, { "-42", std::nullopt, -42 }, { "  42", std::nullopt, 42 }, { "\t\n\r 7", std::nullopt, 7 },
    { "42abc", std::nullopt, 42 }, { "abc", std::nullopt, kNaN }, { "", std::nullopt, kNaN }, { "ff", 16, 255 },
    { "FF", 16, 255 }, { "z", 36, 35 }, { "12", 3, 5 }, { "-0x10", 16, -16 }, { "0x1A", 16, 26 }, { "101", 2, 5 },
    { "9", 8, kNaN }, { "3.9", std::nullopt, 3 }, { "+5", std::nullopt, 5 }, { "--5", std::nullopt, kNaN },
};
const FloatCase kParseFloatAgreed[] = {
    { "3.5", 3.5 }, { "  -1.5e3x", -1500 }, { "1e", 1 }, { ".5", 0.5 }, { "-.5e-2", -0.005 }, { "abc", kNaN }, { "", kNaN },
    { "+2", 2 }, { "12.34.56", 12.34 }, { "0x10", 0 }, { "1e400", kInf },
};

// Where this engine's rules differ from node's (node's answer in the comment).
constexpr TextCase kEscapeOwn[] = {
    { "a+b", "a%2Bb" },  // node: "a+b" (@*_+-./ stay)
    { "a.b_c", "a%2Eb%5Fc" },
    { "\xC3\xA9", "%C3%A9" }, // node: "%E9" (code units, not bytes)
};
constexpr TextCase kUnescapeOwn[] = {
    { "a+b", "a b" }, // node: "a+b"
};
const IntCase kParseIntOwn[] = {
    { "0x1A", std::nullopt, 26 },   // as node
    { "-0x1A", std::nullopt, -26 }, // as node
    { "012", std::nullopt, 10 },    // node: 12 (no octal)
    { "019", std::nullopt, 19 },
    { "012ab", std::nullopt, 12 },  // digits followed by more: not octal
    { "  0x1A", std::nullopt, 0 },  // node: 26 (the prefix test skips no blanks)
    { "0x1A", 10, 1 },              // node: 0 (the prefix goes for any radix)
    { "ff", 37, kNaN },
    { "5", 1, kNaN },
};

class GlobalNativesTest : public ::testing::Test {
protected:
    GlobalNativesTest()
        : bindings4(4, f.table, f.path)
        , bindings1(1, f.table, f.path)
        , bindings3(3, f.table, f.path)
        , text(100, f.path)
        , cases(102, f.path)
        , math(random)
    {
        f.table.bind(1, bindings1);
        f.table.bind(3, bindings3);
        f.table.bind(4, bindings4);
        f.table.bind(100, text);
        f.table.bind(102, cases);
        f.table.bind(200, math);
    }
    ScriptAtom run(double classId, double index, std::vector<ScriptAtom> args, ScriptObject* self = nullptr)
    {
        return f.call(f.function(classId, index), self ? self : f.heap.global(), std::move(args));
    }

    NativesFixture f;
    base::FastRandomState random;
    BindingNatives bindings4;
    BindingNatives bindings1;
    BindingNatives bindings3;
    TextNatives text;
    TextNatives cases;
    MathNatives math;
};

TEST_F(GlobalNativesTest, EscapeAndUnescape)
{
    for (const TextCase& c : kEscapeAgreed)
        EXPECT_EQ(f.text(run(100, 0, { f.heap.string(c.input) })), c.expected) << c.input;
    for (const TextCase& c : kEscapeOwn)
        EXPECT_EQ(f.text(run(100, 0, { f.heap.string(c.input) })), c.expected) << c.input;
    for (const TextCase& c : kUnescapeAgreed)
        EXPECT_EQ(f.text(run(100, 1, { f.heap.string(c.input) })), c.expected) << c.input;
    for (const TextCase& c : kUnescapeOwn)
        EXPECT_EQ(f.text(run(100, 1, { f.heap.string(c.input) })), c.expected) << c.input;
    // Nothing to convert: undefined.
    EXPECT_TRUE(run(100, 0, {}).isUndefined());
}

TEST_F(GlobalNativesTest, ParseIntAndParseFloat)
{
    auto check = [&](const IntCase& c) {
        std::vector<ScriptAtom> args { f.heap.string(c.text) };
        if (c.radix)
            args.push_back(f.heap.number(*c.radix));
        const double got = run(100, 2, args).numberValue();
        EXPECT_TRUE(sameNumber(got, c.expected)) << '"' << c.text << "\" radix " << c.radix.value_or(0) << ": " << got;
    };
    for (const IntCase& c : kParseIntAgreed)
        check(c);
    for (const IntCase& c : kParseIntOwn)
        check(c);
    for (const FloatCase& c : kParseFloatAgreed) {
        const double got = run(100, 3, { f.heap.string(c.text) }).numberValue();
        EXPECT_TRUE(sameNumber(got, c.expected)) << '"' << c.text << "\": " << got;
    }
    // Digits accumulate in double: past 2^32 without wrapping.
    EXPECT_EQ(parseIntText("99999999999", false, 0), 99999999999.0);
}

TEST_F(GlobalNativesTest, XmlEscapeAndCaseConversion)
{
    EXPECT_EQ(f.text(run(100, 5, { f.heap.string("<a href=\"x\">&'</a>") })), "&lt;a href=&quot;x&quot;&gt;&amp;&apos;&lt;/a&gt;");
    // `this` as text: a String-like object answering its toString.
    ScriptObject* self = f.heap.makeObject();
    self->setMemberByName("toString", f.make(false, 101, 4));
    EXPECT_EQ(f.text(run(102, 0, {}, self)), "[OBJECT OBJECT]");
    EXPECT_EQ(f.text(run(102, 1, {}, self)), "[object object]");
}

TEST(CaseConversion, OnlyAsciiLettersOutsideMultiByteCharacters)
{
    using base::SystemCodePage;
    const struct {
        const char* text;
        bool upper;
        TextRules rules;
        const char* expected;
    } cases[] = {
        // From version 6: UTF-8, whose continuation bytes are never letters.
        { "ab\xC3\xA9Z", true, { 6, false, SystemCodePage::Japanese }, "AB\xC3\xA9Z" },
        { "AB\xC3\x89z", false, { 10, false, SystemCodePage::SingleByte }, "ab\xC3\x89z" },
        // Version 5 on a single-byte page: every ASCII letter.
        { "aZ\x82" "a", false, { 5, false, SystemCodePage::SingleByte }, "az\x82" "a" },
        { "aZ\x82" "a", true, { 5, false, SystemCodePage::SingleByte }, "AZ\x82" "A" },
        // Shift_JIS 0x82 0x61 is one character (a full-width letter) whose
        // second byte is 'a': it stays; the letters around it change.
        { "b\x82" "ac", true, { 5, false, SystemCodePage::Japanese }, "B\x82" "aC" },
        { "B\x82" "AC", false, { 4, false, SystemCodePage::Japanese }, "b\x82" "Ac" },
        // A lead byte at the end has no trail to skip.
        { "a\x82", true, { 5, false, SystemCodePage::Japanese }, "A\x82" },
        // Big5 0xA4 0x40 (a character): its '@' trail is no letter anyway,
        // but 0xA4 0x61 keeps its 'a'.
        { "\xA4" "ab", true, { 5, false, SystemCodePage::TraditionalChinese }, "\xA4" "aB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(changeCase(c.text, c.upper, c.rules), c.expected) << c.text << " version " << c.rules.version;
}

TEST(CodePageEscapes, TheUseCodePageSettingFromVersion6)
{
    using base::SystemCodePage;
    struct Case {
        const char* text;
        TextRules rules;
        const char* expected;
    };
    const Case escapes[] = {
        // UTF-8 bytes as they are: version 6 without the setting, any text of version 5.
        { "\xC3\xA9 a", { 6, false, SystemCodePage::SingleByte }, "%C3%A9%20a" },
        { "\xC3\xA9", { 5, true, SystemCodePage::SingleByte }, "%C3%A9" },
        // With it, the Windows Latin-1 bytes ('?' for what the page lacks).
        { "\xC3\xA9 a", { 6, true, SystemCodePage::SingleByte }, "%E9%20a" },
        { "\xE2\x82\xAC\xE3\x81\x82", { 10, true, SystemCodePage::Japanese }, "%80%3F" },
    };
    const Case unescapes[] = {
        { "%E9+a", { 6, false, SystemCodePage::SingleByte }, "\xE9 a" },
        { "%E9", { 5, true, SystemCodePage::SingleByte }, "\xE9" },
        // Bytes of the system code page decoded: Windows Latin-1 on a
        // single-byte system, the double-byte page on one of those.
        { "%E9%80", { 6, true, SystemCodePage::SingleByte }, "\xC3\xA9\xE2\x82\xAC" },
        { "%82%A0", { 7, true, SystemCodePage::Japanese }, "\xE3\x81\x82" },
        { "%A4%40", { 7, true, SystemCodePage::TraditionalChinese }, "\xE4\xB8\x80" },
        { "%B0%A1", { 7, true, SystemCodePage::Korean }, "\xEA\xB0\x80" },
        { "%B0%A1", { 7, true, SystemCodePage::SimplifiedChinese }, "\xE5\x95\x8A" },
        // Decoding ends at an escaped zero byte.
        { "a%00b", { 7, true, SystemCodePage::Japanese }, "a" },
    };
    for (const Case& c : escapes)
        EXPECT_EQ(escapeText(c.text, c.rules), c.expected) << c.text << " version " << c.rules.version;
    for (const Case& c : unescapes)
        EXPECT_EQ(unescapeText(c.text, c.rules), c.expected) << c.text << " version " << c.rules.version;
}

TEST_F(GlobalNativesTest, NameListBinding)
{
    ScriptObject* target = f.heap.makeObject();
    // Methods: 6onLoad, 10getDepth and 1x are 106's indexes 0, 1 and 2.
    run(4, 0, { ScriptAtom::object(target), f.heap.number(106), f.heap.string("6onLoad,10getDepth,1x") });
    struct Case {
        const char* name;
        uint16_t attributes;
        int32_t index;
    };
    for (const Case& c : { Case { "onLoad", ScriptVariable::kHiddenBelow6, 0 }, Case { "getDepth", ScriptVariable::kHiddenIn9, 1 },
             Case { "x", 0, 2 } }) {
        SCOPED_TRACE(c.name);
        const ScriptVariable* member = target->findVariable(c.name);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->attributes & ScriptVariable::kVersionBits, c.attributes);
        ScriptObject* function = member->value.plain().objectValue();
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(function->nativeMethod()->id, c.index);
        EXPECT_EQ(function->nativeMethod()->handler, &f.numbers);
    }
    // A first index; accessors take two indexes each; an unknown class
    // binds undefined.
    run(4, 0, { ScriptAtom::object(target), f.heap.number(106), f.heap.string("second"), f.heap.number(1) });
    EXPECT_EQ(target->getMember("second").objectValue()->nativeMethod()->id, 1);
    run(4, 1, { ScriptAtom::object(target), f.heap.number(107), f.heap.string("a,b") });
    ASSERT_NE(target->findVariable("b"), nullptr);
    EXPECT_TRUE(target->findVariable("b")->attributes & ScriptVariable::kHasPropertyRecord);
    run(4, 0, { ScriptAtom::object(target), f.heap.number(5555), f.heap.string("none") });
    ASSERT_NE(target->findVariable("none"), nullptr);
    EXPECT_TRUE(target->getMember("none").isUndefined());
    // Not enough arguments, or no names: nothing.
    run(4, 0, { ScriptAtom::object(target), f.heap.number(106) });
    run(4, 0, { ScriptAtom::object(target), f.heap.number(106), ScriptAtom::null() });
    EXPECT_EQ(target->findVariable("null"), nullptr);
}

TEST_F(GlobalNativesTest, MemberAttributes)
{
    ScriptObject* object = f.heap.makeObject();
    for (const char* name : { "a", " b", "b", "c" })
        object->setNumberMemberByName(name, 1);
    // "a, b" names a and " b"; b and c keep theirs.
    run(1, 0, { ScriptAtom::object(object), f.heap.string("a, b"), f.heap.number(ScriptVariable::kDontEnum) });
    EXPECT_TRUE(object->findVariable("a")->attributes & ScriptVariable::kDontEnum);
    EXPECT_TRUE(object->findVariable(" b")->attributes & ScriptVariable::kDontEnum);
    EXPECT_FALSE(object->findVariable("b")->attributes & ScriptVariable::kDontEnum);
    // null: every member; then clear one bit on a plain object.
    run(1, 0, { ScriptAtom::object(object), ScriptAtom::null(), f.heap.number(ScriptVariable::kReadOnly) });
    EXPECT_TRUE(object->findVariable("c")->attributes & ScriptVariable::kReadOnly);
    run(1, 0, { ScriptAtom::object(object), f.heap.string("a"), f.heap.number(0), f.heap.number(ScriptVariable::kDontEnum) });
    EXPECT_FALSE(object->findVariable("a")->attributes & ScriptVariable::kDontEnum);
    EXPECT_TRUE(object->findVariable("a")->attributes & ScriptVariable::kReadOnly);
    // Set and clear of 0 empty an Array.
    ScriptObject* array = f.heap.makeArray();
    for (double v : { 1.0, 2.0 })
        array->pushElement(f.heap.number(v));
    run(1, 0, { ScriptAtom::object(array), ScriptAtom::null(), f.heap.number(0), f.heap.number(0) });
    EXPECT_EQ(array->getLength(), 0u);
    EXPECT_TRUE(array->getElement(0).isUndefined());
}

TEST_F(GlobalNativesTest, Conversions)
{
    EXPECT_EQ(f.text(run(3, 0, { f.heap.number(2.5) })), "2.5");
    EXPECT_EQ(run(3, 1, { f.heap.string("0x10") }).numberValue(), 16);
    EXPECT_TRUE(run(3, 2, { f.heap.number(3) }).booleanValue());
    ScriptObject* wrapped = run(3, 3, { f.heap.number(3) }).objectValue();
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->kind(), ScriptObject::kNumberKind);
    EXPECT_TRUE(run(3, 0, {}).isUndefined());
    EXPECT_TRUE(run(3, 0, { f.heap.number(1), f.heap.number(2) }).isUndefined());
    // Index 4: `this` as a number in a radix.
    f.heap.global()->getMember("Number").objectValue()->getMember("prototype").objectValue()->setMemberByName("valueOf", f.make(false, 106, 0));
    ScriptObject* number = f.construct("Number", { f.heap.number(-255.5) });
    EXPECT_EQ(f.text(run(3, 4, { f.heap.number(16) }, number)), "-ff");
    EXPECT_EQ(f.text(run(3, 4, {}, number)), "-255.5");
}

TEST_F(GlobalNativesTest, Math)
{
    struct Case {
        int32_t index;
        std::vector<double> args;
        double expected;
    };
    for (const Case& c : {
             Case { 0, { -2 }, 2 },
             Case { 1, { 3 }, kNaN },
             Case { 1, {}, kInf },
             Case { 1, { 3, 2 }, 2 },
             Case { 2, {}, -kInf },
             Case { 2, { 3, kNaN }, kNaN },
             Case { 5, { 1, 0 }, std::atan2(1, 0) },
             Case { 10, { -2.5 }, -2 },
             Case { 10, { 2.5 }, 3 },
             Case { 17, { 2, 10 }, 1024 },
             Case { 25, { 1 }, kNaN },
         }) {
        std::vector<ScriptAtom> args;
        for (double v : c.args)
            args.push_back(f.heap.number(v));
        const double got = run(200, c.index, args).numberValue();
        EXPECT_TRUE(sameNumber(got, c.expected)) << c.index << ": " << got;
    }
    EXPECT_TRUE(run(200, 18, { f.heap.string("x") }).booleanValue());
    EXPECT_FALSE(run(200, 19, { f.heap.number(kInf) }).booleanValue());
    base::seedFastRandom(random, 12345);
    for (int i = 0; i < 100; ++i) {
        const double r = run(200, 11, {}).numberValue();
        ASSERT_TRUE(r >= 0 && r < 1) << r;
    }
}

} // namespace
} // namespace legacy::test
