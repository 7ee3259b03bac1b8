// URL-encoded variables decoded into members: the escape rules of each
// content version, the code-page switch, and agreement with Python's
// urllib.parse.parse_qsl on well-formed text.

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "player/core/urlvars/URLVariables.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/vm/core/numbers/ExternalTool.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <utility>

namespace coreplayer {
namespace {

using test::PlayerFixture;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Keeps repeated names and the order of arrival, which members set on an object would lose.
class PairList final : public URLVariablesSink {
public:
    void variable(const std::string& name, const std::string& value) override { pairs.emplace_back(name, value); }
    Pairs pairs;
};

// Drops the decoder's result, which tells whether the code page was switched on; CodePageSwitch
// checks that.
Pairs decodePairs(std::string_view text, const URLVariablesOptions& options = {})
{
    PairList list;
    decodeURLVariablePairs(text, options, list);
    return list.pairs;
}

// Each row is decoded into a new object and only the listed members are compared, so a name that
// must not appear has to be listed with no value.
TEST(URLVariables, DecodedIntoMembersOfTheTarget)
{
    PlayerFixture fixture;
    // Declared after the fixture and so destroyed before it.
    std::unique_ptr<TestPlayer> player(fixture.makePlayer());
    struct Case {
        const char* text;
        int version;
        bool stopAtHash;
        std::vector<std::pair<const char*, std::optional<std::string>>> members;
    };
    // In "a=%4z1" the escape takes "4z" and leaves "1". In "%zz" the first 'z' already ends it, so
    // only the second stays. In "b=%&c=1" the '&' is taken as the bad digit and no longer
    // separates pairs, so b becomes "c=1" and c is never set. The byte 0x80 stands for the euro
    // sign in the code page, hence the three UTF-8 bytes E2 82 AC.
    const Case cases[] = {
        { "a+b=c%20d", 10, false, { { "a b", "c d" } } },
        // A malformed escape is dropped with the characters it consumed.
        { "a=%4z1&b=%zz&c=50%", 10, false, { { "a", "1" }, { "b", "z" }, { "c", "50" } } },
        { "b=%&c=1", 10, false, { { "b", "c=1" }, { "c", std::nullopt } } },
        // "%00" stays as text from version 9; before it, it ends the text.
        { "v=%00x", 9, false, { { "v", "%00x" } } },
        { "v=%00x", 8, false, { { "v", "" } } },
        // Empty names are skipped; a pair without '=' has an empty value.
        { "a=1&&=2&b", 10, false, { { "a", "1" }, { "b", "" }, { "", std::nullopt } } },
        { "a=%26%3D&b=%2B+", 10, false, { { "a", "&=" }, { "b", "+ " } } },
        // UTF-8 from version 6; ill-formed bytes become U+FFFD.
        { "e=%E2%82%AC&f=%FFz", 10, false, { { "e", "\xE2\x82\xAC" }, { "f", "\xEF\xBF\xBDz" } } },
        // The text turns the code page on; before version 6 it is always on.
        { "useCodepage=true&e=%80", 10, false, { { "e", "\xE2\x82\xAC" } } },
        { "e=%80", 5, false, { { "e", "\xE2\x82\xAC" } } },
        { "a=1#b=2", 10, true, { { "a", "1" }, { "b", std::nullopt } } },
        { "a=1#b=2", 10, false, { { "a", "1#b=2" } } },
    };
    for (const Case& c : cases) {
        // A new object for each row, so a member left by an earlier row cannot satisfy a later
        // one.
        LegacyObject* target = player->legacyHeap().makeObject();
        // The call returns the target it was given.
        EXPECT_EQ(player->decodeURLVariables(target, c.text, false, c.version, false, false, nullptr, c.stopAtHash),
            target);
        for (const auto& [name, value] : c.members) {
            const legacy::ScriptAtom member = target->getMember(name);
            // No value means the member must not exist, which differs from a member holding "".
            if (!value) {
                EXPECT_TRUE(member.isUndefined()) << c.text << " " << name;
                continue;
            }
            // Stops the test before stringValue() is read from something that is not a string.
            ASSERT_TRUE(member.isString()) << c.text << " " << name;
            EXPECT_EQ(member.stringValue(), *value) << c.text << " " << name;
        }
    }
    // A null target comes back as null, even together with null text.
    EXPECT_EQ(player->decodeURLVariables(nullptr, nullptr, false, 10, false, false, nullptr, false), nullptr);
}

TEST(URLVariables, CodePageSwitch)
{
    URLVariablesOptions options;
    // Collects the pairs of every call below and is never read; only the returned flag matters
    // here.
    PairList list;
    // The value is matched without regard to case, and the next line shows that ':' works as well
    // as '=' and that the switch need not come first.
    EXPECT_TRUE(decodeURLVariablePairs("useCodepage=TRUE", options, list));
    EXPECT_TRUE(decodeURLVariablePairs("x=1&useCodepage:true", options, list));
    EXPECT_FALSE(decodeURLVariablePairs("useCodepage=false", options, list));
    // The second '=' belongs to the value, which is then not "true".
    EXPECT_FALSE(decodeURLVariablePairs("useCodepage==true", options, list));
    // Looked for only in escaped text when asked.
    options.scanOnlyWhenEscaped = true;
    // This text holds no escape, so the switch goes unseen; in the next one "%41" is enough to
    // have it looked for.
    EXPECT_FALSE(decodeURLVariablePairs("useCodepage=true", options, list));
    EXPECT_TRUE(decodeURLVariablePairs("useCodepage=true&a=%41", options, list));
}

// Well-formed URL-encoded text: names and values of letters, digits, '+',
// ASCII escapes other than %00 and escaped UTF-8 of scalar values.
std::string randomEncodedText(std::mt19937& random)
{
    // Leaves out '%', '&' and '=', which would change how the text splits.
    static constexpr char kPlain[] = "abcxyzABZ019-_.~*!'()+";
    // Gives 0 to n - 1. n must not be 0, or n - 1 would wrap to the largest value.
    auto pick = [&](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random); };
    auto escape = [](std::string& out, uint8_t byte) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    };
    // Up to five characters, and often none, so empty names and empty values occur too.
    auto component = [&](std::string& out) {
        uint32_t length = pick(6);
        for (uint32_t i = 0; i < length; ++i) {
            switch (pick(3)) {
            case 0:
                // sizeof counts the closing zero byte, which must not be picked.
                out += kPlain[pick(sizeof(kPlain) - 1)];
                break;
            case 1:
                // Ranges from 1 to 0x7F, so "%00", whose meaning depends on the version, never
                // appears.
                escape(out, uint8_t(1 + pick(0x7F)));
                break;
            default: {
                // The range is 0x800 short, and values from 0xD800 up are moved past the
                // surrogates, which have no valid UTF-8 form: 0xD800 becomes 0xE000. The largest
                // result is 0x10FFFE.
                uint32_t cp = 0x80 + pick(0x10FFFF - 0x80 - 0x800);
                if (cp >= 0xD800)
                    cp += 0x800;
                std::string utf8;
                if (cp < 0x800) {
                    utf8 = { char(0xC0 | (cp >> 6)), char(0x80 | (cp & 0x3F)) };
                } else if (cp < 0x10000) {
                    // U+20AC gives 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, that is E2 82 AC.
                    utf8 = { char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F)) };
                } else {
                    utf8 = { char(0xF0 | (cp >> 18)), char(0x80 | ((cp >> 12) & 0x3F)),
                        char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F)) };
                }
                for (char byte : utf8)
                    escape(out, uint8_t(byte));
            }
            }
        }
    };
    std::string text;
    uint32_t pairs = pick(5);
    for (uint32_t i = 0; i < pairs; ++i) {
        if (i)
            text += '&';
        component(text);
        // About one pair in four has no '=', which must decode to an empty value. The script
        // passes keep_blank_values for the same reason, as parse_qsl would otherwise drop such
        // pairs.
        if (pick(4) != 0) {
            text += '=';
            component(text);
        }
    }
    return text;
}

TEST(URLVariables, WellFormedTextAgreesWithPythonParseQsl)
{
    if (!qorex::testing::toolAvailable("python3"))
        GTEST_SKIP() << "python3 is not installed";
    // The fixed seed repeats the same inputs, so a failure can be reproduced.
    std::mt19937 random(62);
    std::vector<std::string> inputs;
    for (int i = 0; i < 2000; ++i)
        inputs.push_back(randomEncodedText(random));
    // One line per input: the pairs with a name, as hexadecimal name:value.
    const char* script = "import sys, urllib.parse as u\n"
                         "for line in sys.stdin:\n"
                         "    pairs = u.parse_qsl(line.rstrip('\\n'), keep_blank_values=True)\n"
                         "    print(' '.join(n.encode().hex() + ':' + v.encode().hex() for n, v in pairs if n))\n";
    // Passed through the environment, so the script's quotes and line breaks need no shell
    // escaping. It is removed before the asserts below, so a failing one does not leave it set.
    ASSERT_EQ(setenv("QX_SCRIPT", script, 1), 0);
    auto lines = qorex::testing::runTool("python3 -c \"$QX_SCRIPT\"", inputs);
    unsetenv("QX_SCRIPT");
    ASSERT_TRUE(lines.has_value());
    // The loop pairs input i with line i. Inputs hold line feeds only as "%0A", and an input
    // without named pairs still prints an empty line, so the counts must agree.
    ASSERT_EQ(lines->size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::string ours;
        for (const auto& [name, value] : decodePairs(inputs[i])) {
            if (!ours.empty())
                ours += ' ';
            // Hexadecimal keeps decoded spaces, colons and line feeds from being mistaken for the
            // separators of the line.
            ours += qorex::testing::hexBytes(name) + ":" + qorex::testing::hexBytes(value);
        }
        EXPECT_EQ(ours, (*lines)[i]) << inputs[i];
    }
}

} // namespace
} // namespace coreplayer
