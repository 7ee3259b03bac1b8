#include "tests/vm/builtins/json/JSONTestSupport.h"

#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/numbers/NumberParsing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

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
        // An escape above 0xFF after Latin-1 text and escapes of an 8-bit source.
        {"\"\xC3\xA9\\n\\u20ac\xC3\xA9\"", "\xC3\xA9\n\xE2\x82\xAC\xC3\xA9"}, {"\"\\u0041\"", "A"}, {"\"\\n\"", "\n"},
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
    // An escaped ASCII string is marked 7-bit, as one made from its units is.
    Atom escaped = parse("\"a\\tb\"");
    ASSERT_TRUE(isStringAtom(escaped));
    EXPECT_TRUE(atomPointer<String>(escaped)->isSevenBit());
    EXPECT_FALSE(atomPointer<String>(parse("\"\xC3\xA9\\t\""))->isSevenBit());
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
    Atom w = m_json->parse(core()->strings().newStringUTF16(units, int32_t(std::size(units) - 1)), nullptr);
    EXPECT_EQ(text(get(w, "\xC3\xA9")), "\xE4\xB8\xAD");
}

// Strings after characters of every UTF-8 length, in 16-bit sources, and
// after characters above 0x7F in 8-bit ones: each value keeps exactly its
// own code units, names included.
TEST_P(JSONParseTest, StringsAfterWideCharactersKeepTheirUnits)
{
    struct Case {
        std::u16string source;
        std::vector<std::u16string> values;   // the array's strings, or the values of the names below
    } cases[] = {
        {u"[\"\u00e9\", \"ab\", \"c\"]", {u"\u00e9", u"ab", u"c"}},
        {u"[\"\u4e2d\u6587\", \"ab\", \"\u00e9x\", \"y\"]", {u"\u4e2d\u6587", u"ab", u"\u00e9x", u"y"}},
        {u"[\"\U0001F600\", \"ab\", \"x\U0001F600y\", \"z\"]", {u"\U0001F600", u"ab", u"x\U0001F600y", u"z"}},
        {u"[\"a\\n\u00e9\", \"\U0001F600\\t\", \"tail\"]", {u"a\n\u00e9", u"\U0001F600\t", u"tail"}},
        {u"[\"\u00e9\u4e2d\U0001F600\", \"\", \"end\"]", {u"\u00e9\u4e2d\U0001F600", u"", u"end"}},
        // No unit above 0xFF: read from an 8-bit source as well.
        {u"[\"\u00e9\", \"ab\", \"c\\u00e9\u00fc\\n\u00ff\", \"\u00ffz\"]", {u"\u00e9", u"ab", u"c\u00e9\u00fc\n\u00ff", u"\u00ffz"}},
        {u"[\"\u0080\u00a0\", \"x\"]", {u"\u0080\u00a0", u"x"}},
        // Longer than the scanner's 16-byte steps, with what stops it at several places.
        {u"[\"0123456789abcdef\\u0041ghijklmnopq\u00e9rstuvwxyz0123456789ABCDEF\\\"\", \"end\"]",
         {u"0123456789abcdefAghijklmnopq\u00e9rstuvwxyz0123456789ABCDEF\"", u"end"}},
    };
    for (const Case& c : cases) {
        // On the stack, where the collector sees them.
        String* sources[2] = {core()->strings().newStringUTF16(c.source.data(), int32_t(c.source.size())), nullptr};
        if (std::all_of(c.source.begin(), c.source.end(), [](char16_t u) { return u <= 0xFF; })) {
            std::string bytes(c.source.begin(), c.source.end());
            sources[1] = core()->strings().newStringLatin1(bytes.data(), int32_t(bytes.size()));
            ASSERT_TRUE(sources[1]->is8Bit());
        }
        for (String* source : sources) {
            if (!source)
                continue;
            Atom v = m_json->parse(source, nullptr);
            auto* a = atomPointer<OxmObject>(v);
            ASSERT_EQ(a->getLengthProperty(), c.values.size());
            for (uint32_t i = 0; i < c.values.size(); ++i) {
                String* s = atomPointer<String>(a->getUintProperty(i));
                ASSERT_EQ(size_t(s->length()), c.values[i].size()) << i;
                for (int32_t j = 0; j < s->length(); ++j)
                    EXPECT_EQ(char16_t(s->codeUnitAt(j)), c.values[i][size_t(j)]) << i << " " << j;
            }
        }
    }
    const char16_t units[] = u"{\"\U0001F600\":1, \"k\":\"\u4e2d\", \"\u00e9k\":2, \"kk\":3}";
    Atom o = m_json->parse(core()->strings().newStringUTF16(units, int32_t(std::size(units) - 1)), nullptr);
    EXPECT_EQ(get(o, "\xF0\x9F\x98\x80"), makeIntegerAtom(1));
    EXPECT_EQ(text(get(o, "k")), "\xE4\xB8\xAD");
    EXPECT_EQ(get(o, "\xC3\xA9k"), makeIntegerAtom(2));
    EXPECT_EQ(get(o, "kk"), makeIntegerAtom(3));
    const char latin1[] = "{\"\xE9\":1, \"k\\u00e9\":2, \"\xE9\xFF\":3}";
    Atom p = m_json->parse(core()->strings().newStringLatin1(latin1, int32_t(std::size(latin1) - 1)), nullptr);
    EXPECT_EQ(get(p, "\xC3\xA9"), makeIntegerAtom(1));
    EXPECT_EQ(get(p, "k\xC3\xA9"), makeIntegerAtom(2));
    EXPECT_EQ(get(p, "\xC3\xA9\xC3\xBF"), makeIntegerAtom(3));
}

// Objects of every size around the point where members stop waiting to be
// stored, with names repeated and names alike in length and first bytes:
// every member is there, and a repeated name keeps its last value.
TEST_P(JSONParseTest, ObjectsOfAnySizeKeepEveryMemberAndTheLastOfARepeatedName)
{
    for (int members : {1, 31, 32, 33, 64, 65, 200}) {
        std::string source = "{";
        for (int i = 0; i < members; ++i)
            source += (i ? "," : "") + std::string("\"name_long_prefix_") + std::to_string(i) + "\":" + std::to_string(i);
        // The first name again, after all the others: the last value wins.
        source += ",\"name_long_prefix_0\":-1}";
        Atom v = parse(source.c_str());
        for (int i = 0; i < members; ++i) {
            std::string name = "name_long_prefix_" + std::to_string(i);
            EXPECT_EQ(get(v, name.c_str()), makeIntegerAtom(i ? i : -1)) << members << " " << name;
        }
        EXPECT_EQ(get(v, "name_long_prefix_x"), kUndefinedAtom);
    }
    // Names met in many objects of a list come back as the same members.
    std::string list = "[";
    for (int i = 0; i < 100; ++i)
        list += (i ? "," : "") + std::string("{\"id\":") + std::to_string(i) + ",\"i\":" + std::to_string(-i) + "}";
    list += "]";
    Atom l = parse(list.c_str());
    for (uint32_t i = 0; i < 100; i += 33) {
        Atom item = atomPointer<OxmObject>(l)->getUintProperty(i);
        EXPECT_EQ(get(item, "id"), makeIntegerAtom(int32_t(i)));
        EXPECT_EQ(get(item, "i"), makeIntegerAtom(-int32_t(i)));
    }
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

// Numbers read as the VM's string-to-number conversion reads them (short
// decimals are converted in place): the same double, or the same integer
// atom, for forms at the edges of the quick conversion and random ones.
TEST_P(JSONParseTest, NumbersReadAsTheStringToNumberConversionReads)
{
    std::vector<std::string> forms = {
        "0", "-0", "0.0", "-0.0", "007", "-007.50", "123456789", "1234567890", "-123456789", "999999999999999",
        "9999999999999999", "123456789012345.6", "0.000000000000000000001", "1e22", "1e23", "1e-22", "1e-23",
        "123456789012345e22", "1.5e-7", "12e0005", "1e00001", "3.14159e-10", "4.9e-324", "1.7976931348623157e308",
        "1e309", "-1e-400", "0.1", "0.30000000000000004", "9007199254740993", "18446744073709551617", "2E+2",
        "1.000000000000000000000001", "268435455", "268435456", "-268435456", "-268435457", "00000000000000000012",
    };
    std::mt19937 random(7);
    for (int i = 0; i < 3000; ++i) {
        std::string text = i & 1 ? "-" : "";
        int zeros = int(random() % 3);
        text += std::string(size_t(zeros), '0');
        int digits = 1 + int(random() % 18);
        for (int d = 0; d < digits; ++d)
            text += char('0' + random() % 10);
        if (random() % 2) {
            text += '.';
            for (int d = 0, n = 1 + int(random() % 8); d < n; ++d)
                text += char('0' + random() % 10);
        }
        if (random() % 2)
            text += "e" + std::to_string(int(random() % 61) - 30);
        forms.push_back(text);
    }
    for (const std::string& form : forms) {
        Atom v = parse(form.c_str());
        auto* bytes = reinterpret_cast<const uint8_t*>(form.data());
        Atom expected = core()->doubleToAtom(MathUtils::convertStringToNumber(MathUtils::Latin1Text(bytes, form.size())));
        ASSERT_EQ(isIntegerAtom(v), isIntegerAtom(expected)) << form;
        double got = isIntegerAtom(v) ? integerAtomValue(v) : boxedDoubleValue(v);
        double want = isIntegerAtom(expected) ? integerAtomValue(expected) : boxedDoubleValue(expected);
        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << form << " " << got << " " << want;
    }
}

// Member names of every form: plain ones read in place (through the cache
// of recent names, more of them than it holds), escaped and non-ASCII ones,
// the empty name, index names; a repeated name, however written, keeps
// the last value.
TEST_P(JSONParseTest, MemberNamesOfEveryFormKeepTheirValues)
{
    std::string text = "{\"\":0, \"ab\":1, \"a\\u0062\":2, \"\xC3\xA9\":3, \"\\n\":4, \"12\":5, \"012\":6, \"x\\\"y\":7";
    for (int i = 0; i < 600; ++i)
        text += ", \"name" + std::to_string(i % 300) + "\":" + std::to_string(i);
    text += "}";
    for (int pass = 0; pass < 2; ++pass) {
        Atom v = parse(text.c_str());
        EXPECT_EQ(get(v, ""), makeIntegerAtom(0));
        EXPECT_EQ(get(v, "ab"), makeIntegerAtom(2));
        EXPECT_EQ(get(v, "\xC3\xA9"), makeIntegerAtom(3));
        EXPECT_EQ(get(v, "\n"), makeIntegerAtom(4));
        EXPECT_EQ(atomPointer<OxmObject>(v)->getUintProperty(12), makeIntegerAtom(5));
        EXPECT_EQ(get(v, "012"), makeIntegerAtom(6));
        EXPECT_EQ(get(v, "x\"y"), makeIntegerAtom(7));
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ(get(v, ("name" + std::to_string(i)).c_str()), makeIntegerAtom(i + 300)) << i;
        // The same names in small objects, made at their size.
        Atom small = parse("[{\"name7\":1,\"ab\":2},{\"a\\u0062\":3,\"name7\":4,\"name7\":5}]");
        auto* a = atomPointer<OxmObject>(small);
        EXPECT_EQ(get(a->getUintProperty(0), "name7"), makeIntegerAtom(1));
        EXPECT_EQ(get(a->getUintProperty(1), "ab"), makeIntegerAtom(3));
        EXPECT_EQ(get(a->getUintProperty(1), "name7"), makeIntegerAtom(5));
        // Then from a 16-bit source, whose names are read from its UTF-8 form.
        text = "{\"w\":\"\xE4\xB8\xAD\"," + text.substr(1);
        ASSERT_FALSE(core()->strings().newStringUTF8(text.c_str())->is8Bit());
    }
}

TEST_P(JSONParseTest, SiblingObjectsKeepNamesThatDifferFromTheLastAtTheirPlace)
{
    // Objects of one member each, so that the text comes back as it was
    // (the second form where it was read through escapes).
    const std::pair<const char*, const char*> cases[] = {
        {"[{\"ab\":1},{\"abc\":2},{\"ab\":3},{\"a\":4},{\"\":5},{\"\":6},{\"b\":7},{\"x\":8},{\"x\":9}]", nullptr},
        {"[{\"abcdefghij\":1},{\"abcdefghik\":2},{\"abcdefghij\":3},{\"abcdefgh\":4},{\"abcdefg\":5},"
         "{\"abcdefgh\":6},{\"abcdefghijk\":7},{\"abcdefghij\":8}]", nullptr},
        {"[{\"ab\":1},{\"a\\u0062\":2},{\"a\\\"b\":3},{\"ab\\n\":4},{\"ab\":5}]",
         "[{\"ab\":1},{\"ab\":2},{\"a\\\"b\":3},{\"ab\\n\":4},{\"ab\":5}]"},
        {"[{\"ab\":1},{\"\xC3\xA9\":2},{\"ab\":3},{\"\xC3\xA9\":4}]", nullptr},
        {"[{\"k\":{\"k\":{\"k\":1}}},{\"k\":{\"k\":{\"j\":2}}},{\"k\":{\"j\":{\"k\":3}}},{\"j\":{\"k\":{\"k\":4}}}]", nullptr},
    };
    for (auto [text, expected] : cases) {
        EXPECT_EQ(roundTrip(text), expected ? expected : text);
        // From a 16-bit source, whose names are read from its UTF-8 form.
        std::string wide = std::string("[\"\xE4\xB8\xAD\",") + (text + 1);
        EXPECT_EQ(roundTrip(wide.c_str()), "[\"\xE4\xB8\xAD\"," + std::string((expected ? expected : text) + 1));
    }
    // An index name where a plain one was, and the plain one again.
    Atom v = parse("[{\"ab\":1,\"cd\":2},{\"ab\":3,\"12\":4},{\"ab\":5,\"12\":6},{\"ab\":7,\"cd\":8}]");
    auto* a = atomPointer<OxmObject>(v);
    EXPECT_EQ(get(a->getUintProperty(0), "cd"), makeIntegerAtom(2));
    EXPECT_EQ(atomPointer<OxmObject>(a->getUintProperty(1))->getUintProperty(12), makeIntegerAtom(4));
    EXPECT_EQ(atomPointer<OxmObject>(a->getUintProperty(2))->getUintProperty(12), makeIntegerAtom(6));
    EXPECT_EQ(get(a->getUintProperty(3), "cd"), makeIntegerAtom(8));
    EXPECT_EQ(stringify(a->getUintProperty(3)).size(), std::string("{\"ab\":7,\"cd\":8}").size());
}

TEST_P(JSONParseTest, ReviverReplacesAndRemovesMembers)
{
    String* source = core()->strings().newStringUTF8("{\"a\":1,\"drop\":2,\"list\":[3,{\"drop\":4,\"b\":5}]}");
    Atom v = m_json->parse(source, newFunction(&reviveDroppingAndDoubling));
    // Names are visited in hash order: check the members one by one.
    EXPECT_EQ(get(v, "a"), makeIntegerAtom(2));
    EXPECT_FALSE(atomPointer<OxmObject>(v)->hasAtomProperty(core()->strings().internStringLatin1("drop")->toAtom()));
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
