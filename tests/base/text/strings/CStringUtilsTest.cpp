/*
 * Pins the results of low-level helpers for zero-terminated byte and 16-bit texts: hex digits,
 * prefixes, comparison, number parsing, search and duplication. Many checks are about edges, since
 * null, empty and out-of-range input have fixed results that callers can tell apart. Searches and
 * prefix tests return pointers into the text they were given, while the duplicating helpers return
 * new blocks that the tests release with VMPI_free.
 */
#include "base/text/strings/CStringUtils.h"

#include "base/vmpi/VMPIAlloc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using namespace base;

namespace {

// Owns a VMPI_alloc text for the length of a test.
struct AllocText {
    char* text;
    // The destructor frees the block, so a test must not free the same text itself.
    ~AllocText() { VMPI_free(text); }
};

} // namespace

TEST(CStringUtils, HexDigits)
{
    // The low four bits pick the digit: 0x3c gives 'C'.
    EXPECT_EQ(hexDigitUpper(0x3c), 'C');
    EXPECT_EQ(hexDigitUpper(9), '9');
    EXPECT_EQ(hexDigitValue('f'), 15);
    EXPECT_EQ(hexDigitValue(0x100 + 'a'), 10);   // only the low byte counts
    EXPECT_EQ(hexDigitValue('g'), -1);
    EXPECT_TRUE(isHexDigit('D'));
    EXPECT_FALSE(isHexDigit('/'));

    uint8_t out = 0x77;
    // The result counts the digits accepted before the first bad one, and the output is written
    // when both are good. So '4','G' gives 1 and leaves 0x77, while '4','f' gives 2 and stores 4 *
    // 16 + 15 = 0x4f.
    EXPECT_EQ(hexPairToByte('4', 'G', &out), 1);
    EXPECT_EQ(out, 0x77);
    EXPECT_EQ(hexPairToByte('G', '4', &out), 0);
    EXPECT_EQ(out, 0x77);
    EXPECT_EQ(hexPairToByte('4', 'f', &out), 2);
    EXPECT_EQ(out, 0x4f);
}

TEST(CStringUtils, PrefixTests)
{
    const char* header = "Content-Type: x";
    // A match returns the position just past the prefix, here 13 characters on, so the caller can
    // go on parsing from there.
    EXPECT_EQ(strstartsWithNoCase(header, "content-type:"), header + 13);
    EXPECT_EQ(strstartsWith(header, "content-type:"), nullptr);
    EXPECT_EQ(strstartsWith(header, "Content"), header + 7);
    // An empty prefix matches and returns the text itself, which differs from the null of a failed
    // match.
    EXPECT_EQ(strstartsWithNoCase(header, ""), header);
    EXPECT_EQ(strstartsWithNoCase("ab", "abc"), nullptr);
    EXPECT_EQ(strstartsWithNoCase(nullptr, "a"), nullptr);
    EXPECT_EQ(strstartsWithNoCase(header, nullptr), nullptr);

    const uint16_t wide[] = { 'X', 'm', 'L', 'n', 's', 0 };
    EXPECT_EQ(wideStartsWithNoCase(wide, "xml"), wide + 3);
    EXPECT_EQ(wideStartsWith(wide, "xml"), nullptr);
    EXPECT_EQ(wideStartsWith(wide, "XmL"), wide + 3);
    // A unit whose low byte is a letter is no letter.
    const uint16_t high[] = { 0x141, 0 };
    // 0x141 has the low byte 0x41, 'A', so a comparison narrowed to bytes would wrongly match.
    EXPECT_EQ(wideStartsWithNoCase(high, "a"), nullptr);
}

TEST(CStringUtils, SkipLeadingSlashes)
{
    struct Case { const char* in; const char* out; };
    // At most two slashes are dropped, so "///x" keeps its third.
    const Case cases[] = { { "/x", "x" }, { "//x", "x" }, { "///x", "/x" }, { "x", "x" }, { "", "" } };
    for (auto c : cases)
        EXPECT_STREQ(skipLeadingSlashes(c.in), c.out) << c.in;
    EXPECT_EQ(skipLeadingSlashes(nullptr), nullptr);
}

TEST(CStringUtils, CaseInsensitiveComparison)
{
    EXPECT_EQ(stricmpASCII("ABC", "abc"), 0);
    // Folding decides the sign: 'c' sorts before 'd', while the raw bytes 'a' and 'A' would give
    // the opposite order.
    EXPECT_LT(stricmpASCII("abc", "ABD"), 0);
    EXPECT_GT(stricmpASCII("abc", "AB"), 0);
    EXPECT_NE(stricmpASCII("\xC9", "\xE9"), 0);   // bytes above 0x7F never fold
    // The unequal third characters lie beyond the count of 2.
    EXPECT_EQ(strnicmpASCII("abX", "ABy", 2), 0);
    EXPECT_EQ(strnicmpASCII("a", "b", 0), 0);

    struct Case { const char* a; const char* b; bool caseSensitive; bool equal; };
    // Null equals nothing here, not even another null, whatever the case option.
    const Case cases[] = {
        { "UTF-8", "utf-8", false, true }, { "UTF-8", "utf-8", true, false }, { "x", "x", true, true },
        { nullptr, nullptr, false, false }, { "x", nullptr, true, false },
    };
    for (auto c : cases)
        EXPECT_EQ(strequalsCaseOpt(c.a, c.b, c.caseSensitive), c.equal) << (c.a ? c.a : "null");
    EXPECT_TRUE(strequalsNoCase("Gb2312", "GB2312"));
    EXPECT_FALSE(strequalsNoCase(nullptr, "x"));
    // Views compare every byte, an embedded zero too, and fold ASCII only.
    EXPECT_TRUE(equalsNoCaseASCII("Content-Type", "content-TYPE"));
    EXPECT_FALSE(equalsNoCaseASCII("Content-Type", "Content-Typ"));
    // The explicit length of 3 keeps the byte after the zero in the view; views built from the
    // bare literals would both end at "a" and be equal.
    EXPECT_FALSE(equalsNoCaseASCII(std::string_view("a\0b", 3), std::string_view("a\0c", 3)));
    EXPECT_FALSE(equalsNoCaseASCII("\xC9", "\xE9"));
}

TEST(CStringUtils, DecimalParsing)
{
    struct Case { const char* in; int32_t out; };
    // A minus sign may come first, then digits up to the first other character; a leading space or
    // plus gives 0. One past INT_MAX comes out as INT_MIN, not clamped to INT_MAX.
    const Case cases[] = {
        { "-42xyz", -42 }, { " 5", 0 }, { "+5", 0 }, { "", 0 }, { "-", 0 }, { "007", 7 },
        { "2147483647", INT_MAX }, { "2147483648", INT_MIN }, { "-2147483648", INT_MIN },
    };
    for (auto c : cases)
        EXPECT_EQ(strToInt(c.in), c.out) << c.in;
    EXPECT_EQ(strToInt(nullptr), 0);
    const uint16_t wide[] = { '-', '1', '2', 0x661, 0 };   // an Arabic-Indic digit is no digit
    EXPECT_EQ(wideToInt(wide), -12);
    EXPECT_EQ(wideToInt(nullptr), 0);
}

TEST(CStringUtils, Search)
{
    const char* path = "a/b/c";
    EXPECT_EQ(strchrSimple(path, '/'), path + 1);
    // Unlike the standard strchr, a search for zero does not find the terminator.
    EXPECT_EQ(strchrSimple(path, 0), nullptr);
    EXPECT_EQ(strchrSimple(nullptr, 'a'), nullptr);
    EXPECT_EQ(strIndexOfChar(path, 'c'), 4);
    EXPECT_EQ(strIndexOfChar(path, 'z'), -1);
    EXPECT_EQ(strrchrSimple(path, '/'), path + 3);
    EXPECT_EQ(strrchrSimple("", 'a'), nullptr);
    EXPECT_EQ(strrchrSimple(path, 'z'), nullptr);

    const char* text = "Hello World";
    EXPECT_EQ(strstrSimple(text, "World"), text + 6);
    EXPECT_EQ(strstrSimple(text, "world"), nullptr);
    EXPECT_EQ(strstrSimple(text, ""), text);
    // A null needle counts as an empty one and matches at the start, whereas a null text gives
    // null.
    EXPECT_EQ(strstrSimple(text, nullptr), text);
    EXPECT_EQ(stristrASCII(text, "WORLD"), text + 6);
    EXPECT_EQ(stristrASCII(text, "worlds"), nullptr);
    EXPECT_EQ(stristrASCII(nullptr, "x"), nullptr);
}

TEST(CStringUtils, Duplication)
{
    AllocText copy { strdupAlloc("abc") };
    EXPECT_STREQ(copy.text, "abc");
    EXPECT_EQ(strdupAlloc(nullptr), nullptr);

    AllocText prefix { strndupAlloc("abcdef", 3) };
    EXPECT_STREQ(prefix.text, "abc");
    // A count of zero still allocates an empty text, so this result needs freeing too.
    AllocText empty { strndupAlloc("abc", 0) };
    EXPECT_STREQ(empty.text, "");
    EXPECT_EQ(strndupAlloc(nullptr, 3), nullptr);
    // Every negative count is refused, not turned into a huge allocation.
    for (ptrdiff_t n : { -1, -2, -1000, INT_MIN })
        EXPECT_EQ(strndupAlloc("abc", n), nullptr) << n;

    AllocText joined { strconcatAlloc("ab", "cd") };
    EXPECT_STREQ(joined.text, "abcd");
    // A null part makes the whole result null; it is not treated as empty.
    EXPECT_EQ(strconcatAlloc("ab", nullptr), nullptr);
    EXPECT_EQ(strconcatAlloc(nullptr, "ab"), nullptr);
}
