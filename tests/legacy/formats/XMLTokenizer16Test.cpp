// The UTF-16 tokenizer beside the 8-bit one (whose tests hold the table
// of tokens and results both forms give): the two entity rules, places in
// the input instead of copies, and what only the UTF-16 token tells.

#include "legacy/formats/XMLTokenizer.h"
#include "legacy/formats/XMLTokenizer16.h"

#include "tests/legacy/formats/XMLTestText.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer::test {
namespace {

using legacy::XMLToken16;
using legacy::XMLTokenizer;
using legacy::XMLTokenizer16;

TEST(XMLTokenizer16, EntityRulesOfTheTwoForms)
{
    struct Case {
        const char* text;
        int32_t version;
        std::string expected8;
        std::string expected16;
    } cases[] = {
        // Names: any case in the 8-bit form, exactly in UTF-16.
        { "&amp;&lt;&gt;&quot;&apos;&nbsp;", 10, "&<>\"'\xC2\xA0", "&<>\"'\xC2\xA0" },
        { "&AMP;", 10, "&", "&AMP;" },
        { "&Quot;x", 10, "\"x", "&Quot;x" },
        { "&ampx;&am;&amp", 10, "&ampx;&am;&amp", "&ampx;&am;&amp" },
        { "&nbsp;", 5, "\xA0", "\xC2\xA0" },
        // Numbers: decimal with white space and a sign, or a lower-case x.
        { "&#x41;&#65;&# +66;&#67z;", 10, "AABC", "AABC" },
        { "&#X41;", 10, "&#X41;", "&#X41;" },
        { "&#;&#x;&#-65;", 10, "&#;&#x;&#-65;", "&#;&#x;&#-65;" },
        { "&#233;", 10, "\xC3\xA9", "\xC3\xA9" },
        { "&#233;", 5, "\xE9", "\xC3\xA9" },
        { "&#x1F600;", 10, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80" },
        { "&#x1F600;", 5, "&#x1F600;", "&#x1F600;" },
        { "&#xD800;", 10, "\xEF\xBF\xBD", "\xEF\xBF\xBD" },
        // Digits that overflow, or past the last code point: left as text.
        { "&#99999999999999999999999;", 10, "&#99999999999999999999999;", "&#99999999999999999999999;" },
        { "&#xFFFFFFFFFFFFFFFF41;", 10, "&#xFFFFFFFFFFFFFFFF41;", "&#xFFFFFFFFFFFFFFFF41;" },
        { "&#x110000;&#1114112;", 10, "&#x110000;&#1114112;", "&#x110000;&#1114112;" },
        { "&#1114111;", 10, "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF" },
    };
    for (const Case& c : cases) {
        std::string bytes = c.text;
        XMLTokenizer::decodeEntities(bytes, c.version, false);
        EXPECT_EQ(bytes, c.expected8) << c.text << " v" << c.version;
        std::u16string units = utf16(c.text);
        XMLTokenizer16::decodeEntities(units, c.version, false);
        EXPECT_EQ(utf8(units), c.expected16) << c.text << " v" << c.version;
    }
}

TEST(XMLTokenizer16, CodePageReferencesAgreeWithTheEightBitForm)
{
    for (const char* text : { "&#65;", "&#233;", "&#x82A0;", "&#x8140;", "&#255;" }) {
        std::string bytes = text;
        XMLTokenizer::decodeEntities(bytes, 6, true);
        std::u16string units = utf16(text);
        XMLTokenizer16::decodeEntities(units, 6, true);
        EXPECT_EQ(utf8(units), bytes) << text;
        EXPECT_NE(bytes, text);
    }
}

TEST(XMLTokenizer16, TokensArePlacesInTheInput)
{
    const std::u16string input = u"<p a='x&amp;y' b=\"&Z\" c='plain'>t &lt; u</p><![CDATA[&lt;]]><q/>";
    XMLTokenizer16 t;
    t.setInput(input.data(), input.size(), 10, false, false);
    XMLToken16 token;

    ASSERT_EQ(t.next(token), XMLTokenizer16::Result::Token);
    EXPECT_EQ(token.kind, XMLToken16::kElement);
    EXPECT_EQ(token.start, 1u);
    EXPECT_EQ(token.length, 1u);
    EXPECT_FALSE(token.endTag);
    EXPECT_FALSE(token.hasReferences);
    ASSERT_EQ(token.attributes.size(), 3u);
    EXPECT_EQ(token.attributes[0].value, u"x&y");
    EXPECT_EQ(token.attributes[1].value, u"&Z");
    EXPECT_EQ(token.attributes[2].value, u"plain");

    // A text is left as it stands, with the flag saying it holds "&".
    ASSERT_EQ(t.next(token), XMLTokenizer16::Result::Token);
    EXPECT_EQ(token.kind, XMLToken16::kText);
    EXPECT_EQ(t.textOf(token), u"t &lt; u");
    EXPECT_EQ(token.start, input.find(u"t &lt;"));
    EXPECT_TRUE(token.hasReferences);
    EXPECT_TRUE(token.attributes.empty());

    ASSERT_EQ(t.next(token), XMLTokenizer16::Result::Token);
    EXPECT_EQ(t.textOf(token), u"/p");
    EXPECT_TRUE(token.endTag);

    // A CDATA body is never decoded, so it holds no references.
    ASSERT_EQ(t.next(token), XMLTokenizer16::Result::Token);
    EXPECT_EQ(token.kind, XMLToken16::kCdata);
    EXPECT_EQ(t.textOf(token), u"&lt;");
    EXPECT_FALSE(token.hasReferences);

    ASSERT_EQ(t.next(token), XMLTokenizer16::Result::Token);
    EXPECT_TRUE(token.emptyElement);
    EXPECT_FALSE(token.endTag);
    EXPECT_EQ(t.next(token), XMLTokenizer16::Result::End);
    // The token is cleared at each call.
    EXPECT_EQ(token.kind, XMLToken16::kNone);
    EXPECT_FALSE(token.emptyElement);

    XMLTokenizer16 none;
    none.setInput(nullptr, 5, 10, false, false);
    EXPECT_EQ(none.next(token), XMLTokenizer16::Result::End);
}

} // namespace
} // namespace coreplayer::test
