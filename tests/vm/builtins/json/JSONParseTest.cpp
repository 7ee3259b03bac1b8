#include "tests/vm/builtins/json/JSONTestSupport.h"

#include <cmath>
#include <string>

namespace qorex::test {
namespace {

class JSONParseTest : public JSONTest { };

TEST_P(JSONParseTest, MalformedTextIsSyntaxError1132)
{
    const char* cases[] = {
        "[1,2,]", "{\"a\":1,}", "[01x]", ".5", "+1", "1.", "1e", "1e+", "-", "--1", "", "   ", "\t\r\n",
        "\xEF\xBB\xBF" "1",       // U+FEFF before the value
        "\xC2\xA0" "1",           // U+00A0 is no blank here
        "\f1", "\"a\" \"b\"", "\"a\tb\"", "\"a\nb\"", "\"abc", "\"\\", "\"\\x\"", "\"\\u12\"", "\"\\u12G4\"",
        "[", "{", "]", "}", "[1 2]", "[,1]", "[1,,2]", "{,}", "{\"a\" 1}", "{\"a\":}", "{1:2}", "{a:1}",
        "tru", "nul", "fals", "True", "undefined", "NaN", "Infinity", "'a'", "1 2", "[1]]", "{}}", "0x10",
    };
    for (const char* text : cases) {
        EXPECT_TRUE(raisesScriptError(core(), [&] { parse(text); }, BuiltinClassId::SyntaxError, 1132)) << "'" << text << "'";
    }
    expectScriptError(core(), [&] { m_json->parse(nullptr, nullptr); }, BuiltinClassId::SyntaxError, 1132);
    expectScriptError(core(), [&] { m_json->parseCore(nullptr); }, BuiltinClassId::SyntaxError, 1132);
    // JSON itself cannot be constructed.
    Atom argv[1] = {m_json->atom()};
    expectScriptError(core(), [&] { m_json->construct(0, argv); }, BuiltinClassId::ArgumentError, 2012);
}

TEST_P(JSONParseTest, ScalarsReadAsNumbersStringsAndLiterals)
{
    struct Case {
        const char* text;
        const char* value;   // ToString of the result
    } cases[] = {
        {"007", "7"}, {"-12", "-12"}, {"1.5", "1.5"}, {"1e3", "1000"}, {"2E-2", "0.02"}, {"1.25e+2", "125"},
        {"123456789012", "123456789012"}, {"268435456", "268435456"}, {"true", "true"}, {"false", "false"},
        {"null", "null"}, {"\"\\u0041\"", "A"}, {" \t\r\n\"x\" \n", "x"}, {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\/\b\f\n\r\t"},
        {"\"h\\u00e9llo\"", "h\xC3\xA9llo"}, {"\"\xC3\xBC" "ber\"", "\xC3\xBC" "ber"}, {"\"a\\u00e9\xC3\xBC\"", "a\xC3\xA9\xC3\xBC"},
        {"\"\"", ""},
    };
    for (const Case& c : cases) {
        Atom v = parse(c.text);
        EXPECT_EQ(v == kNullObjectAtom ? std::string("null") : text(v), c.value) << c.text;
    }
    EXPECT_EQ(parse("7"), makeIntegerAtom(7));
    EXPECT_EQ(parse("true"), kTrueAtom);
    EXPECT_EQ(parse("null"), kNullObjectAtom);
    Atom negativeZero = parse("-0");
    ASSERT_TRUE(isDoubleAtom(negativeZero));
    EXPECT_TRUE(std::signbit(boxedDoubleValue(negativeZero)));
    // Escapes are single code units: a surrogate pair stays two units.
    Atom pair = parse("\"\\ud83d\\ude00\"");
    ASSERT_TRUE(isStringAtom(pair));
    String* s = atomPointer<String>(pair);
    ASSERT_EQ(s->length(), 2);
    EXPECT_EQ(s->codeUnitAt(0), 0xD83D);
    EXPECT_EQ(s->codeUnitAt(1), 0xDE00);
}

TEST_P(JSONParseTest, ArraysAndObjectsKeepTheirMembers)
{
    Atom v = parse(" { \"a\" : [1, \"two\", {\"b\": null}], \"7\": true, \"07\": 1, \"a2\": [], \"c\": {} } ");
    ASSERT_TRUE(isObjectAtom(v));
    auto* o = atomPointer<OxmObject>(v);
    Atom a = get(v, "a");
    ASSERT_TRUE(isObjectAtom(a));
    ArrayObject* array = static_cast<ArrayObject*>(atomPointer<OxmObject>(a)->asArrayObject());
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->getLength(), 3u);
    EXPECT_EQ(array->getUintProperty(0), makeIntegerAtom(1));
    EXPECT_EQ(text(array->getUintProperty(1)), "two");
    EXPECT_EQ(get(array->getUintProperty(2), "b"), kNullObjectAtom);
    // A canonical index key is the index; "07" is a name.
    EXPECT_EQ(o->getUintProperty(7), kTrueAtom);
    EXPECT_EQ(get(v, "07"), makeIntegerAtom(1));
    EXPECT_EQ(atomPointer<OxmObject>(get(v, "a2"))->getLengthProperty(), 0u);
    EXPECT_EQ(roundTrip("{\"k\":1,\"k\":2}"), "{\"k\":2}");
    EXPECT_EQ(roundTrip("[[[]],[{}]]"), "[[[]],[{}]]");
}

TEST_P(JSONParseTest, SourceWithNonAsciiTextReadsTheSameAsEscapes)
{
    // The first string is read while the text is all ASCII, the later ones after a non-ASCII byte.
    Atom v = parse("[\"plain\", \"\xE2\x82\xAC\", \"after\", \"mixed \\u20ac \xE2\x82\xAC\"]");
    auto* a = atomPointer<OxmObject>(v);
    EXPECT_EQ(text(a->getUintProperty(0)), "plain");
    EXPECT_EQ(text(a->getUintProperty(1)), "\xE2\x82\xAC");
    EXPECT_EQ(text(a->getUintProperty(2)), "after");
    EXPECT_EQ(text(a->getUintProperty(3)), "mixed \xE2\x82\xAC \xE2\x82\xAC");
    // A 16-bit source string.
    const char16_t units[] = u"{\"\u00e9\":\"\u4e2d\"}";
    Atom w = m_json->parse(core()->newStringUTF16(units, int32_t(std::size(units) - 1)), nullptr);
    EXPECT_EQ(text(get(w, "\xC3\xA9")), "\xE4\xB8\xAD");
}

// The reviver answers undefined for the key "drop", doubles integers and
// keeps everything else.
Atom reviveDroppingAndDoubling(MethodEnv* env, int32_t, Atom* argv)
{
    OxmCore* core = env->core();
    if (utf8Of(core->atomToString(argv[1])) == "drop")
        return kUndefinedAtom;
    if (isIntegerAtom(argv[2]))
        return makeIntegerAtom(integerAtomValue(argv[2]) * 2);
    return argv[2];
}
Atom reviveToUndefined(MethodEnv*, int32_t, Atom*) { return kUndefinedAtom; }
Atom reviveReceiverKind(MethodEnv* env, int32_t, Atom* argv)
{
    // Records what the root call gets: the holder's "" property is the value.
    OxmCore* core = env->core();
    if (core->atomToString(argv[1])->isEmpty() && isObjectAtom(argv[0]))
        return atomPointer<OxmObject>(argv[0])->getAtomProperty(argv[1]) == argv[2] ? kTrueAtom : kFalseAtom;
    return argv[2];
}

TEST_P(JSONParseTest, ReviverReplacesAndRemovesMembers)
{
    String* source = core()->newStringUTF8("{\"a\":1,\"drop\":2,\"list\":[3,{\"drop\":4,\"b\":5}]}");
    Atom v = m_json->parse(source, newFunction(&reviveDroppingAndDoubling));
    // Names are visited in hash order: check the members one by one.
    EXPECT_EQ(get(v, "a"), makeIntegerAtom(2));
    EXPECT_FALSE(atomPointer<OxmObject>(v)->hasAtomProperty(core()->internStringLatin1("drop")->toAtom()));
    EXPECT_EQ(stringify(get(v, "list")), "[6,{\"b\":10}]");
    // An undefined answer for the root makes the result null.
    EXPECT_EQ(m_json->parse(source, newFunction(&reviveToUndefined)), kNullObjectAtom);
    EXPECT_EQ(m_json->parse(source, newFunction(&reviveReceiverKind)), kTrueAtom);
}

// Deep input runs without collection work on every allocation (it would scan the deep stack each time).
class JSONDeepParseTest : public JSONTest { };

TEST_P(JSONDeepParseTest, DeepNestingRaisesTheStackOverflowError)
{
    limitStack();
    for (const char* open : {"[", "{\"k\":"}) {
        std::string deep;
        for (int i = 0; i < 1000000; ++i)
            deep += open;
        expectScriptError(core(), [&] { parse(deep.c_str()); }, BuiltinClassId::Error, 1023);
    }
    // Moderate nesting still parses.
    std::string fine(500, '[');
    fine += std::string(500, ']');
    EXPECT_EQ(roundTrip(fine.c_str()), fine);
}

QX_CORE_TEST_MODES(JSONParseTest);
INSTANTIATE_TEST_SUITE_P(Incremental, JSONDeepParseTest, ::testing::Values(KKgc::GCConfig::kModeIncremental));

} // namespace
} // namespace qorex::test
