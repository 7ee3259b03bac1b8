/*
 * Drives XMLPullParser one token at a time. startParse takes a source and the ignoreWhite flag and
 * may be called again to begin anew; getNext then fills the caller's XMLTag and answers 0, or -1
 * at the end, or a scanner code for malformed text. A tag is reused between pulls, so its fields
 * are checked before the next successful one. The last test covers escapeXML, which needs no
 * parser.
 */
#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/builtins/e4x/E4XScanner.h"
#include "vm/builtins/legacyxml/XMLPullParser.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include <string>
#include <utility>
#include <vector>

namespace qorex::test {
namespace {

class XMLPullParserTest : public CoreTest {
protected:
    String* str(const char* text) { return core()->strings().newStringUTF8(text); }
    static std::vector<std::pair<std::string, std::string>> attributesOf(const XMLTag& tag)
    {
        std::vector<std::pair<std::string, std::string>> pairs;
        // Names sit at even indexes and their values right after them, so x, 1, y, 2 gives two
        // pairs. Testing i + 1 also copes with an empty list, where length - 1 would wrap around.
        for (uint32_t i = 0; i + 1 < tag.attributes.length(); i += 2)
            pairs.emplace_back(utf8Of(tag.attributes.get(i)), utf8Of(tag.attributes.get(i + 1)));
        return pairs;
    }
};

TEST_P(XMLPullParserTest, IgnoreWhiteSkipsBlanksAroundAnEmptyElement)
{
    XMLPullParser parser(core());
    parser.startParse(str("  <a x='1' y=\"2\"/> "), true);
    XMLTag tag(gc());
    ASSERT_EQ(parser.getNext(&tag), 0);
    EXPECT_EQ(tag.type, 1u);
    EXPECT_EQ(utf8Of(tag.value), "a");
    EXPECT_TRUE(tag.empty);
    EXPECT_TRUE(tag.hasAttributes);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(attributesOf(tag), (Pairs{ { "x", "1" }, { "y", "2" } }));
    EXPECT_EQ(parser.getNext(&tag), -1);
    // The end is lasting: a further call answers -1 again.
    EXPECT_EQ(parser.getNext(&tag), -1);
}

TEST_P(XMLPullParserTest, TextKeepsItsBlanksAndDecodesEntities)
{
    XMLPullParser parser(core());
    parser.startParse(str("<a>b &amp; c</a>"), false);
    XMLTag tag(gc());
    struct Token { uint32_t type; const char* value; };
    // Type 1 is an element and 3 is text. An end tag is type 1 as well, told apart by the slash
    // that begins its value.
    const Token expected[] = { { 1, "a" }, { 3, "b & c" }, { 1, "/a" } };
    for (const Token& t : expected) {
        ASSERT_EQ(parser.getNext(&tag), 0);
        EXPECT_EQ(tag.type, t.type);
        EXPECT_EQ(utf8Of(tag.value), t.value);
        EXPECT_FALSE(tag.hasAttributes);
    }
    EXPECT_EQ(parser.getNext(&tag), -1);

    // Whitespace before a token is skipped with ignoreWhite, trailing whitespace stays.
    parser.startParse(str("<a>  x  </a>"), true);
    ASSERT_EQ(parser.getNext(&tag), 0);
    ASSERT_EQ(parser.getNext(&tag), 0);
    EXPECT_EQ(utf8Of(tag.value), "x  ");
}

TEST_P(XMLPullParserTest, MalformedInputIsAnsweredByCodesAndLeavesTheTag)
{
    struct Case { const char* text; int32_t code; };
    const Case cases[] = {
        { "<![CDATA[x", E4XScanner::kUnterminatedCDATA },
        { "<?xml v", E4XScanner::kUnterminatedXMLDeclaration },
        { "<!DOCTYPE x", E4XScanner::kUnterminatedDoctype },
        { "<!-- x", E4XScanner::kUnterminatedComment },
        { "<a b='1'", E4XScanner::kMalformedElement },
        { "<a b='<'>", E4XScanner::kUnterminatedAttribute },
        { "<?p", E4XScanner::kUnterminatedProcessingInstruction },
    };
    XMLPullParser parser(core());
    XMLTag tag(gc());
    for (const Case& c : cases) {
        // A well-formed tag comes first, so the XMLTag has known contents (z with one attribute)
        // that the failing calls must leave alone.
        std::string text = std::string("<z k='v'>") + c.text;
        parser.startParse(str(text.c_str()), false);
        ASSERT_EQ(parser.getNext(&tag), 0);
        EXPECT_EQ(parser.getNext(&tag), c.code) << c.text;
        // The same code comes back on a second call; the parser neither moves past the bad text
        // nor turns to -1.
        EXPECT_EQ(parser.getNext(&tag), c.code) << c.text;
        EXPECT_EQ(utf8Of(tag.value), "z");
        EXPECT_EQ(attributesOf(tag).size(), 1u);
    }
}

TEST_P(XMLPullParserTest, RepeatedAttributeNamesKeepTheLastValue)
{
    XMLPullParser parser(core());
    parser.startParse(str("<a x='1' y='2' x='3'>"), false);
    XMLTag tag(gc());
    ASSERT_EQ(parser.getNext(&tag), 0);
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // The later value replaces the earlier one in place: x stays first, now with 3, and the list
    // holds two pairs instead of three.
    EXPECT_EQ(attributesOf(tag), (Pairs{ { "x", "3" }, { "y", "2" } }));
}

TEST_P(XMLPullParserTest, NullArgumentsAndAParserNeverStarted)
{
    XMLPullParser parser(core());
    XMLTag tag(gc());
    // A parser that was never started raises an error, unlike a finished one, which answers -1.
    expectScriptError(core(), [&] { parser.getNext(&tag); }, BuiltinClassId::TypeError, 2007, {"parser"});
    expectScriptError(core(), [&] { parser.startParse(nullptr, true); }, BuiltinClassId::TypeError, 2007, {"source"});
    // Started first, so that the missing tag is the only thing left to complain about.
    parser.startParse(str("<a/>"), true);
    expectScriptError(core(), [&] { parser.getNext(nullptr); }, BuiltinClassId::TypeError, 2007, {"tag"});
}

TEST_P(XMLPullParserTest, TheSourceStaysAliveWithTheParser)
{
    XMLPullParser parser(core());
    // The test keeps no reference to either string, and the second start replaces the first
    // source.
    parser.startParse(core()->strings().newStringUTF8("<first/><second/>"), true);
    parser.startParse(core()->strings().newStringUTF8("<only/>"), true);
    for (int i = 0; i < 3; ++i) {
        core()->strings().newStringUTF8("garbage that may reuse memory");
        // Without the stack scan, a pointer left on the native stack cannot keep the source alive,
        // so the parser's own reference has to.
        gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    }
    XMLTag tag(gc());
    ASSERT_EQ(parser.getNext(&tag), 0);
    EXPECT_EQ(utf8Of(tag.value), "only");
    EXPECT_EQ(parser.getNext(&tag), -1);
}

TEST_P(XMLPullParserTest, EscapeXML)
{
    String* plain = str("plain text");
    EXPECT_TRUE(String::equals(escapeXML(core(), plain), plain));
    EXPECT_EQ(utf8Of(escapeXML(core(), nullptr)), "");
    String* mixed = str("a<b&c\"d\"e");
    String* escaped = escapeXML(core(), mixed);
    // The growth is 3 for the less-than sign, 4 for the ampersand and 5 for each of the two
    // quotes: 3 + 4 + 10 = 17.
    EXPECT_EQ(escaped->length(), mixed->length() + 17);
    EXPECT_EQ(utf8Of(escaped), "a&lt;b&amp;c&quot;d&quot;e");
    EXPECT_EQ(utf8Of(escapeXML(core(), str("'>"))), "&apos;&gt;");
}

QX_CORE_TEST_MODES(XMLPullParserTest);

} // namespace
} // namespace qorex::test
