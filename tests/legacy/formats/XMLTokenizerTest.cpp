// The byte tokenizer (under the HTML import and the policy files): token
// kinds and names, the attribute list, the result codes and white-space
// options, which its UTF-16 form must give alike, and entities by version.

#include "legacy/formats/XMLTokenizer.h"
#include "legacy/formats/XMLTokenizer16.h"
#include "tests/legacy/formats/XMLTestText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using legacy::XMLToken;
using legacy::XMLToken16;
using legacy::XMLTokenizer;
using legacy::XMLTokenizer16;

// Every token as "kind:text" (attributes as " name=value", an empty
// element as "/"), then the final result.
std::string tokens(const std::string& input, int32_t version = 10, bool skipWhite = false, bool condense = false)
{
    XMLTokenizer t;
    t.setInput(input, version, false, skipWhite);
    t.setCondenseWhite(condense);
    XMLToken token;
    std::string out;
    XMLTokenizer::Result result = XMLTokenizer::Result::Token;
    for (int guard = 0; guard < 100 && (result = t.next(token)) == XMLTokenizer::Result::Token; ++guard) {
        out += std::to_string(token.kind) + ":" + token.text;
        for (const auto& a : token.attributes)
            out += " " + a.name + "=" + a.value;
        out += token.emptyElement ? "/|" : "|";
    }
    return out + std::to_string(int32_t(result));
}

// The same for the UTF-16 form (texts as they stand in the input).
std::string tokens16(const std::string& input, int32_t version, bool skipWhite)
{
    const std::u16string units = utf16(input);
    XMLTokenizer16 t;
    t.setInput(units.data(), units.size(), version, false, skipWhite);
    XMLToken16 token;
    std::string out;
    XMLTokenizer16::Result result = XMLTokenizer16::Result::Token;
    for (int guard = 0; guard < 100 && (result = t.next(token)) == XMLTokenizer16::Result::Token; ++guard) {
        out += std::to_string(token.kind) + ":" + utf8(t.textOf(token));
        for (const auto& a : token.attributes)
            out += " " + utf8(a.name) + "=" + utf8(a.value);
        out += token.emptyElement ? "/|" : "|";
    }
    return out + std::to_string(int32_t(result));
}

TEST(XMLTokenizer, TokensAndResultsInBothForms)
{
    struct Case {
        const char* input;
        int32_t version;
        bool skipWhite;
        const char* expected;
    } cases[] = {
        { "<a x='1' y=\"2\"/>", 10, false, "1:a x=1 y=2/|-1" },
        { "</a>", 10, false, "1:/a|-1" },
        { "<a x=1>", 10, false, "-6" },
        { "<a x='1>", 10, false, "-8" },
        { "<a x='1<'>", 10, false, "-8" },
        { "<a x>", 10, false, "-6" },
        { "<>", 10, false, "-6" },
        { "<a", 10, false, "-6" },
        { "<a x='1\n'>", 6, false, "-8" },
        { "<a x='1\n'>", 7, false, "1:a x=1\n|-1" },
        { "<a x = '1' >", 10, false, "1:a x=1|-1" },
        { "<a b \x0b='1'>", 10, false, "-6" },
        { "ab<!-- c --><b>", 10, false, "3:ab|1:b|-1" },
        { "ab<!-- c", 10, false, "3:ab|-5" },
        { "<![CDATA[br]]>x", 10, false, "6:br|3:x|-1" },
        { "<![cdata[<&amp;>", 10, false, "-2" },
        { "<?xml version=\"1.0\" encoding=\"Shift-JIS\"?>t", 10, false,
            "4:<?xml version=\"1.0\" encoding=\"Shift-JIS\"?>|3:t|-1" },
        { "<?xml x", 10, false, "-3" },
        { "<!DOCTYPE d [<!ENTITY e \"x\">]>t", 10, false, "5:<!DOCTYPE d [<!ENTITY e \"x\">]>|3:t|-1" },
        { "<!DOCTYPE d [<x>", 10, false, "-4" },
        // White space alone before a tag is dropped; with text it stays.
        { " \n <b>", 10, true, "1:b|-1" },
        { " x<b>", 10, true, "3: x|1:b|-1" },
        { "<b> ", 5, true, "1:b|3:|-1" },
        { "<b> ", 6, true, "1:b|-1" },
        { "<b> ", 6, false, "1:b|3: |-1" },
        // The most recent of a repeated attribute is the one looked up.
        { "<a x='1' X='2'>", 10, false, "1:a x=1 X=2|-1" },
        { "<a x='1\r'>", 6, false, "-8" },
        { "<!-- c --><b>", 10, false, "1:b|-1" },
        { "<!- c --><b>", 10, false, "-6" },
        { "<?XML x", 10, false, "-3" },
        { "<!doctype d [<x>", 10, false, "-4" },
        // Tags are not matched: that is the caller's.
        { "<a></b></c>", 10, false, "1:a|1:/b|1:/c|-1" },
        { "<\xC3\xA9 \xE2\x9C\x93='\xF0\x9F\x98\x80'>\xC3\xBC", 10, false,
            "1:\xC3\xA9 \xE2\x9C\x93=\xF0\x9F\x98\x80|3:\xC3\xBC|-1" },
        // A zero character ends the input.
        { "<a>x\0<b>", 10, false, "1:a|3:x|-1" },
        { "", 10, false, "-1" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tokens(c.input, c.version, c.skipWhite), c.expected) << c.input;
        EXPECT_EQ(tokens16(c.input, c.version, c.skipWhite), c.expected) << c.input << " (UTF-16)";
    }
}

TEST(XMLTokenizer, AttributeLookupIgnoresCaseAndTakesTheLast)
{
    XMLTokenizer t;
    t.setInput("<font SIZE=' +12pt' size='-3' color='x' n='1e400'>", 10, false, false);
    XMLToken token;
    ASSERT_EQ(t.next(token), XMLTokenizer::Result::Token);
    int32_t n = 0;
    ASSERT_TRUE(token.intAttribute("Size", n));
    EXPECT_EQ(n, -3);
    EXPECT_FALSE(token.intAttribute("color", n));
    EXPECT_FALSE(token.intAttribute("face", n));
    EXPECT_EQ(token.attribute("face"), nullptr);
    double d = 0;
    EXPECT_FALSE(token.numberAttribute("color", d));
    t.setInput("<f size=' 99999999999' x='  +2.5'>", 10, false, false);
    ASSERT_EQ(t.next(token), XMLTokenizer::Result::Token);
    ASSERT_TRUE(token.intAttribute("size", n));
    EXPECT_EQ(n, INT32_MAX);
    ASSERT_TRUE(token.numberAttribute("x", d));
    EXPECT_EQ(d, 2.5);
}

TEST(XMLTokenizer, EntitiesByVersionAndCodePoint)
{
    struct Case {
        const char* text;
        int32_t version;
        std::string expected;
    } cases[] = {
        { "&lt;&#65;&#x42;", 10, "<AB" },
        { "&AMP;&Quot;&apos;&gt;", 10, "&\"'>" },
        { "&#X41;", 10, "&#X41;" },
        { "&foo;&amp", 10, "&foo;&amp" },
        { "&#;&#x;", 10, "&#;&#x;" },
        { "&nbsp;", 10, "\xc2\xa0" },
        { "&nbsp;", 5, "\xa0" },
        { "&#233;", 10, "\xc3\xa9" },
        { "&#233;", 5, "\xe9" },
        { "&#x4E2D;", 5, "\x4e\x2d" },
        { "&#x1F600;", 10, "\xf0\x9f\x98\x80" },
        // Past the last code point, or too many digits: left as text.
        { "&#x110000;", 10, "&#x110000;" },
        { "&#1114112;", 10, "&#1114112;" },
        { "&#99999999999999999999999;", 10, "&#99999999999999999999999;" },
        { "&#xFFFFFFFFFFFFFFFF41;", 10, "&#xFFFFFFFFFFFFFFFF41;" },
        { "&#-65;", 10, "&#-65;" },
        // Trailing characters after the digits are skipped to the ';'.
        { "&#65x;b", 10, "Ab" },
    };
    for (const Case& c : cases) {
        std::string s = c.text;
        XMLTokenizer::decodeEntities(s, c.version, false);
        EXPECT_EQ(s, c.expected) << c.text << " v" << c.version;
    }
    // Condensing comes before decoding, so an encoded space survives it.
    EXPECT_EQ(tokens("a \t\r\n b&#32;&#32;c", 10, false, true), "3:a b  c|-1");
}

} // namespace
} // namespace coreplayer::test
