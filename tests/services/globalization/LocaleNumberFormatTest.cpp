// The number format record over ICU's locales: its defaults and settings,
// formatting with digit substitution and the capacity rule, the placement
// shapes, the record's own parser in its three modes and a round trip of
// formatting and parsing across forty locales.

#include "services/globalization/LocaleNumberFormat.h"
#include "services/globalization/LocalePlatform.h"
#include "tests/gc/GCTestSupport.h"
#include "tests/services/globalization/Utf16Texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace services::globalization {
namespace {

using test::utf8;
using test::utf16;

namespace nf = numberformat;

// gtest builds the fixture anew for each test, so settings made in one test cannot reach another.
// The platform is declared after the heap and is therefore destroyed before it.
class LocaleNumberFormatTest : public ::testing::Test {
protected:
    KKgc::test::ScopedHeap m_heap;
    ScopedLocalePlatform m_platform {std::make_shared<IcuLocalePlatform>("en_US")};
};

// An open record, closed at the end of the scope.
struct Format {
    LocaleNumberFormat* record = nullptr;
    LocaleStatus openStatus = status::kNoError;
    Format(int32_t kind, const char* locale)
    {
        // The status of creating the locale object stays local; openStatus holds what open itself
        // reported.
        LocaleStatus s;
        LocaleObject* requested = LocaleObject::create(locale, &s);
        record = LocaleNumberFormat::open(kind, requested, &openStatus);
        LocaleObject::release(requested);
    }
    ~Format() { LocaleNumberFormat::close(record); }
    // Copying is ruled out because both copies would close the same record.
    Format(const Format&) = delete;
    Format& operator=(const Format&) = delete;
    LocaleNumberFormat* operator->() const { return record; }
};



// Formats into a buffer and expects success or a warning. The returned count includes the
// terminator, so an empty result would still be 1, and 0 is left to mean failure.
std::string formatted(LocaleNumberFormat* f, double value, int32_t mode = nf::kShowSymbol)
{
    char16_t buffer[256];
    LocaleStatus s;
    const int32_t n = LocaleNumberFormat::formatDouble(f, value, mode, buffer, 256, &s);
    EXPECT_LE(s, 0);
    return n > 0 ? utf8(std::u16string(buffer, size_t(n - 1))) : "<failed>";
}

// A negative index reads the grouping pattern instead of a symbol. setText uses the same
// convention, which lets one table column address both.
std::string symbol(LocaleNumberFormat* f, int32_t index)
{
    char16_t buffer[128];
    LocaleStatus s;
    const int32_t n = index < 0 ? LocaleNumberFormat::getGroupingPattern(f, buffer, 128, &s)
                                : LocaleNumberFormat::getSymbol(f, index, buffer, 128, &s);
    return n > 0 ? utf8(std::u16string(buffer, size_t(n - 1))) : "<failed>";
}

// Passes the text with its explicit length and returns the status unjudged, because many rows
// expect a refusal.
LocaleStatus setText(LocaleNumberFormat* f, int32_t index, const char* text)
{
    const std::u16string t = utf16(text);
    LocaleStatus s;
    if (index < 0)
        LocaleNumberFormat::setGroupingPattern(f, t.c_str(), int32_t(t.size()), &s);
    else
        LocaleNumberFormat::setSymbol(f, index, t.c_str(), int32_t(t.size()), &s);
    return s;
}

LocaleStatus setAttribute(LocaleNumberFormat* f, int32_t index, int32_t value)
{
    LocaleStatus s;
    LocaleNumberFormat::setAttribute(f, index, value, &s);
    return s;
}

// Drops the status: an attribute that does not exist reads as -1, which no expected default here
// equals.
int32_t attribute(LocaleNumberFormat* f, int32_t index)
{
    LocaleStatus s;
    return LocaleNumberFormat::getAttribute(f, index, &s);
}

TEST_F(LocaleNumberFormatTest, DefaultsComeFromThePlatformFormatter)
{
    Format usd(nf::kCurrencyKind, "en-US");
    ASSERT_NE(usd.record, nullptr);
    EXPECT_EQ(symbol(usd.record, nf::kCurrencyISOCode), "USD");
    EXPECT_EQ(symbol(usd.record, nf::kCurrencySymbol), "$");
    // The pattern lists group sizes from the decimal separator outwards, and the star repeats the
    // last one: groups of three throughout.
    EXPECT_EQ(symbol(usd.record, -1), "3;*");
    EXPECT_EQ(attribute(usd.record, nf::kFractionalDigits), 2);
    EXPECT_EQ(attribute(usd.record, nf::kTrailingZeros), 1);
    // "-$#" and "$#".
    EXPECT_EQ(attribute(usd.record, nf::kNegativeCurrencyFormat), 1);
    EXPECT_EQ(attribute(usd.record, nf::kPositiveCurrencyFormat), 0);
    Format euro(nf::kCurrencyKind, "de-DE");
    // "-# $" and "# $" from the no-break space before the euro sign.
    EXPECT_EQ(attribute(euro.record, nf::kNegativeCurrencyFormat), 8);
    EXPECT_EQ(attribute(euro.record, nf::kPositiveCurrencyFormat), 3);
    Format german(nf::kNumberKind, "de-DE");
    EXPECT_EQ(symbol(german.record, nf::kDecimalSeparator), ",");
    EXPECT_EQ(attribute(german.record, nf::kNegativeNumberFormat), 1);
    Format indian(nf::kNumberKind, "en-IN");
    // The first group has three digits and the following ones two, as in 12,34,567.
    EXPECT_EQ(symbol(indian.record, -1), "3;2;*");
    Format egyptian(nf::kNumberKind, "ar-EG");
    // The digits type is the code point of the digit zero, here the Arabic-Indic one; the other
    // nine follow it.
    EXPECT_EQ(attribute(egyptian.record, nf::kDigitsType), 0x660);
    // Its minus sign carries a bidirectional mark and still reads as "-#".
    EXPECT_EQ(attribute(egyptian.record, nf::kNegativeNumberFormat), 1);
    LocaleStatus s;
    // An unknown attribute gives -1 together with an error status, and an unknown kind below gives
    // a null record.
    EXPECT_EQ(LocaleNumberFormat::getAttribute(german.record, 8, &s), -1);
    EXPECT_EQ(s, status::kIllegalArgument);
    EXPECT_EQ(LocaleNumberFormat::open(3, nullptr, &s), nullptr);
    EXPECT_EQ(s, status::kIllegalArgument);
}

TEST_F(LocaleNumberFormatTest, SettingsAreCheckedAndReachTheFormatter)
{
    // Each row changes one setting and formats one number. Without the star the grouping stops
    // after the sizes listed, so "3" gives 1234,567. A digits type needs ten code points in range:
    // 0x10FFF6 + 9 is 0x10FFFF, the last one there is, while 0x10FFF7 would run past it. A
    // surrogate is refused too. With one fraction digit, 2.25 becomes 2.2, as the tie goes to the
    // even digit.
    const struct {
        const char* locale;
        int32_t index;    // attribute, or symbol + 100, or -1 the grouping pattern
        const char* text; // for symbols and the pattern
        int32_t value;    // for attributes
        LocaleStatus status;
        double number;
        const char* expected;
    } cases[] = {
        {"en-US", -1, "3;2;*", 0, status::kNoError, 1234567, "12,34,567"},
        {"en-US", -1, "3", 0, status::kNoError, 1234567, "1234,567"},
        {"en-US", -1, "2;*", 0, status::kNoError, 1234567, "1,23,45,67"},
        {"en-US", -1, "3;", 0, status::kIllegalArgument, 1234567, "1,234,567"},
        {"en-US", -1, "0", 0, status::kIllegalArgument, 1234567, "1,234,567"},
        {"en-US", -1, "33", 0, status::kIllegalArgument, 1234567, "1,234,567"},
        {"en-US", -1, "3;2;2;2;*;", 0, status::kIllegalArgument, 1234567, "1,234,567"},
        {"en-US", 100 + nf::kDecimalSeparator, "::", 0, status::kNoError, 2.5, "2::5"},
        {"en-US", 100 + nf::kDecimalSeparator, "", 0, status::kIllegalArgument, 2.5, "2.5"},
        {"en-US", 100 + nf::kGroupingSeparator, "", 0, status::kNoError, 1234567, "1234567"},
        {"en-US", 100 + nf::kNegativeSymbol, "~", 0, status::kNoError, -3, "~3"},
        {"en-US", 100 + nf::kNegativeSymbol, "----", 0, status::kIllegalArgument, -3, "-3"},
        {"en-US", nf::kNegativeNumberFormat, nullptr, 0, status::kNoError, -42, "(42)"},
        {"en-US", nf::kNegativeNumberFormat, nullptr, 4, status::kNoError, -42, "42 -"},
        {"en-US", nf::kNegativeNumberFormat, nullptr, 5, status::kInvalidAttrValue, -42, "-42"},
        {"en-IN", nf::kNegativeNumberFormat, nullptr, 0, status::kUnsupported, -42, "-42"},
        {"en-US", nf::kFractionalDigits, nullptr, 1, status::kNoError, 2.25, "2.2"},
        {"en-US", nf::kUseGrouping, nullptr, 0, status::kNoError, 1234567, "1234567"},
        {"en-US", nf::kUseGrouping, nullptr, 2, status::kInvalidAttrValue, 1234567, "1,234,567"},
        {"en-US", nf::kLeadingZero, nullptr, 0, status::kNoError, 0.5, ".5"},
        {"en-US", nf::kDigitsType, nullptr, 0x660, status::kNoError, 1234.5, "\u0661,\u0662\u0663\u0664.\u0665"},
        {"en-US", nf::kDigitsType, nullptr, 0x966, status::kNoError, 10, "\u0967\u0966"},
        {"en-US", nf::kDigitsType, nullptr, 0x104A0, status::kNoError, 10, "\U000104A1\U000104A0"},
        {"en-US", nf::kDigitsType, nullptr, 0x10FFF6, status::kNoError, 93, "\U0010FFFF\U0010FFF9"},
        {"en-US", nf::kDigitsType, nullptr, 0x10FFF7, status::kInvalidAttrValue, 10, "10"},
        {"en-US", nf::kDigitsType, nullptr, 0xD800, status::kInvalidAttrValue, 10, "10"},
        {"en-US", nf::kDigitsType, nullptr, -1, status::kIllegalArgument, 10, "10"},
        {"ar-EG", nf::kDigitsType, nullptr, 0x30, status::kNoError, 12, "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.index) + " " + (c.text ? c.text : "") + " "
                     + std::to_string(c.value));
        // Opened for each row, so the output shows the effect of that row's setting alone.
        Format f(nf::kNumberKind, c.locale);
        ASSERT_NE(f.record, nullptr);
        // Undoes the table's coding: below 0 is the grouping pattern, from 100 on a symbol number
        // plus 100, and in between an attribute. Attribute numbers must stay below 100 for this to
        // work.
        const LocaleStatus s = c.index < 0 ? setText(f.record, -1, c.text)
                               : c.index >= 100 ? setText(f.record, c.index - 100, c.text)
                                                : setAttribute(f.record, c.index, c.value);
        EXPECT_EQ(s, c.status);
        // Runs for refused settings as well; there the expected text is the locale's unchanged
        // output, which proves that nothing was partly applied.
        EXPECT_EQ(formatted(f.record, c.number), c.expected);
    }
}

TEST_F(LocaleNumberFormatTest, TrailingZerosAndCurrencyCodes)
{
    Format f(nf::kNumberKind, "en-US");
    EXPECT_EQ(setAttribute(f.record, nf::kFractionalDigits, 2), status::kNoError);
    // Trailing zeros fill the number up to the fraction digits, so 1 prints as 1.00; switched off,
    // the same two digits are just an upper limit.
    EXPECT_EQ(setAttribute(f.record, nf::kTrailingZeros, 1), status::kNoError);
    EXPECT_EQ(formatted(f.record, 1), "1.00");
    EXPECT_EQ(setAttribute(f.record, nf::kTrailingZeros, 0), status::kNoError);
    EXPECT_EQ(formatted(f.record, 1), "1");

    Format usd(nf::kCurrencyKind, "en-US");
    // The locale's own placement puts a no-break space between the ISO code and the number, but
    // nothing between the dollar sign and the number.
    EXPECT_EQ(formatted(usd.record, 1234.5, nf::kShowISOCode), "USD\u00A01,234.50");
    EXPECT_EQ(formatted(usd.record, 1234.5, nf::kShowSymbol), "$1,234.50");
    EXPECT_EQ(formatted(usd.record, -5, nf::kShowSymbol), "-$5.00");
    // The code has to be three capital letters. Lower case and a short code are both refused, and
    // the old code stays.
    EXPECT_EQ(setText(usd.record, nf::kCurrencyISOCode, "usd"), status::kIllegalArgument);
    EXPECT_EQ(setText(usd.record, nf::kCurrencyISOCode, "US"), status::kIllegalArgument);
    EXPECT_EQ(symbol(usd.record, nf::kCurrencyISOCode), "USD");
    // Code and symbol are stored apart: setting one does not change the other, so a switch of
    // currency takes both calls.
    EXPECT_EQ(setText(usd.record, nf::kCurrencyISOCode, "EUR"), status::kNoError);
    EXPECT_EQ(setText(usd.record, nf::kCurrencySymbol, "\u20AC"), status::kNoError);
    EXPECT_EQ(formatted(usd.record, 7, nf::kShowSymbol), "\u20AC7.00");
    EXPECT_EQ(formatted(usd.record, 7, nf::kShowISOCode), "EUR\u00A07.00");
    // Explicit placements expand to literal affixes.
    EXPECT_EQ(setAttribute(usd.record, nf::kPositiveCurrencyFormat, 3), status::kNoError);
    // 3 is "# $" and 15 is "(# $)". The mode decides whether the symbol or the ISO code takes the
    // place of the $.
    EXPECT_EQ(setAttribute(usd.record, nf::kNegativeCurrencyFormat, 15), status::kNoError);
    // The gap is an ordinary space now, taken from the placement, where the locale's form above
    // used U+00A0.
    EXPECT_EQ(formatted(usd.record, 7, nf::kShowSymbol), "7.00 \u20AC");
    EXPECT_EQ(formatted(usd.record, -7, nf::kShowISOCode), "(7.00 EUR)");
    // 15 and 3 are the highest placements for negative and positive amounts, so these are the
    // first values refused.
    EXPECT_EQ(setAttribute(usd.record, nf::kNegativeCurrencyFormat, 16), status::kInvalidAttrValue);
    EXPECT_EQ(setAttribute(usd.record, nf::kPositiveCurrencyFormat, 4), status::kInvalidAttrValue);
}

TEST_F(LocaleNumberFormatTest, CopiesFollowTheCapacityRule)
{
    Format f(nf::kNumberKind, "en-US");
    LocaleStatus s;
    // A null buffer with capacity 0 asks for the size: "1,234.5" has 7 units, and the terminator
    // makes 8.
    EXPECT_EQ(LocaleNumberFormat::formatDouble(f.record, 1234.5, 0, nullptr, 0, &s), 8);
    char16_t buffer[16];
    // Fills the buffer with a known unit, so a write beyond the stated capacity can be seen
    // afterwards.
    std::fill(std::begin(buffer), std::end(buffer), u'\x5A');
    // A capacity of 7 is short by just the terminator. The text is not cut to fit: the call
    // returns 0 and leaves an empty string.
    EXPECT_EQ(LocaleNumberFormat::formatDouble(f.record, 1234.5, 0, buffer, 7, &s), 0);
    EXPECT_EQ(s, status::kBufferOverflow);
    EXPECT_EQ(buffer[0], 0);
    for (size_t i = 7; i < 16; ++i)
        EXPECT_EQ(buffer[i], u'\x5A');
    // A null buffer is accepted with capacity 0; together with a real capacity it is an argument
    // error.
    EXPECT_EQ(LocaleNumberFormat::formatDouble(f.record, 1234.5, 0, nullptr, 4, &s), 0);
    EXPECT_EQ(s, status::kIllegalArgument);
    // Substituted digits (the platform writes these four units itself):
    // twice the length + 3 is asked for, and one unit to spare is needed
    // besides the terminator.
    ASSERT_EQ(setAttribute(f.record, nf::kDigitsType, 0x104A0), status::kNoError);
    // Both digits are surrogate pairs, so "12" takes 4 units and the size asked for is 2 * 4 + 3 =
    // 11.
    EXPECT_EQ(LocaleNumberFormat::formatDouble(f.record, 12, 0, nullptr, 0, &s), 11);
    EXPECT_EQ(LocaleNumberFormat::formatDouble(f.record, 12, 0, buffer, 5, &s), 0);
    EXPECT_EQ(s, status::kBufferOverflow);
    // 4 units, the terminator and the spare one make 6. The count returned is still 5, without the
    // spare, so it can be smaller than the size the query gave.
    EXPECT_EQ(LocaleNumberFormat::formatDouble(f.record, 12, 0, buffer, 6, &s), 5);
    EXPECT_EQ(s, status::kNoError);
    EXPECT_EQ(utf8(buffer), "\U000104A1\U000104A2");
}

TEST_F(LocaleNumberFormatTest, ShapesOfAffixes)
{
    // A shape keeps the order of sign, currency and number and writes them as -, $ and #. A
    // currency run may hold letters, a dot or an inner space, as in "US $", and still becomes a
    // single $. A no-break space counts as a space, and direction marks leave no trace in the
    // shape.
    const struct {
        const char* before;
        const char* after;
        const char* minus;
        const char* shape;
        const char* lastRun;
    } cases[] = {
        {"USD ", "", "-", "$ #", "USD"},
        {"-$", "", "-", "-$#", "$"},
        {"(", " \u20AC)", "-", "(# $)", "\u20AC"},
        {"", " kr.", "-", "# $", "kr."},
        {"US $", "", "-", "$#", "US $"},
        {"\u202A-", "", "-", "-#", ""},
        {"", "\u00A0\u20AC", "-", "# $", "\u20AC"},
        {"\u061C-", "", "\u061C-", "-#", ""},
        {"- $", "", "-", "- $#", "$"},
        {"$ ", "-", "-", "$ #-", "$"},
        {"", "", "-", "#", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + "#" + c.after);
        const std::u16string text = utf16(std::string(c.before) + "0" + c.after);
        const std::u16string minus = utf16(c.minus);
        // Measured after the conversion to UTF-16, since the offsets count units; the euro sign is
        // three bytes in UTF-8 but one unit here.
        const int32_t start = int32_t(utf16(c.before).size());
        char shape[65];
        // The "0" stands in for the number, so the number's range is one unit long and the rest of
        // the text is affix.
        numberShape(minus.c_str(), text.c_str(), int32_t(text.size()), start, start + 1, shape, sizeof shape);
        EXPECT_STREQ(shape, c.shape);
        int32_t runStart;
        int32_t runEnd;
        char affix[8];
        const std::u16string before = utf16(c.before);
        // The text before the number is tried first. A negative runStart means that it holds no
        // currency, and the text after the number is tried next.
        affixShape(before.c_str(), int32_t(before.size()), minus.c_str(), affix, sizeof affix, &runStart, &runEnd);
        if (runStart < 0) {
            const std::u16string after = utf16(c.after);
            affixShape(after.c_str(), int32_t(after.size()), minus.c_str(), affix, sizeof affix, &runStart, &runEnd);
            // If neither side has a currency run, the offsets are not used and the empty text is
            // compared.
            EXPECT_EQ(runStart < 0 ? "" : utf8(after.substr(size_t(runStart), size_t(runEnd - runStart))), c.lastRun);
        } else {
            EXPECT_EQ(utf8(before.substr(size_t(runStart), size_t(runEnd - runStart))), c.lastRun);
        }
    }
    // The lookup works both ways, from a shape to its number and from a kind and number to its
    // shape. Without a match the value is -1 and the kind None.
    EXPECT_STREQ(numberFormatPatternFor("(# $)").text, "(# $)");
    EXPECT_EQ(numberFormatPatternFor("(# $)").value, 15);
    // Wrapped in a string so that the characters are compared; two plain char pointers would be
    // compared by address.
    EXPECT_EQ(numberFormatPatternFor(PatternKind::NegativeNumber, 0).text, std::string("(#)"));
    EXPECT_EQ(numberFormatPatternFor(PatternKind::PositiveCurrency, 4).value, -1);
    EXPECT_EQ(numberFormatPatternFor("$$#").kind, PatternKind::None);
}

TEST_F(LocaleNumberFormatTest, FoldingTable)
{
    // Digits fold by their distance from the script's zero: 0x0669 - 0x0660 is 9. The row 0x0F2A
    // lies ten places after 0x0F20 and gives ':', the character ten places after '0'. Full-width
    // forms lie 0xFEE0 above ASCII, so 0xFF15 gives '5'. The rows just outside a range, such as
    // 0x065F, 0x104AA and 0xFF5F, come back unchanged.
    const struct {
        uint32_t from;
        uint32_t to;
    } cases[] = {
        {0x00A0, ' '}, {0x202F, ' '}, {0x3000, ' '}, {0x2212, '-'}, {0xFE63, '-'}, {0xFF0D, '-'},
        {0xFB29, '+'}, {0xFE62, '+'}, {0xFF0B, '+'}, {0xFF01, '!'}, {0xFF5E, '~'}, {0xFF15, '5'},
        {0x0669, '9'}, {0x06F0, '0'}, {0x0F2F, '?'}, {0x0F2A, ':'}, {0x104A9, '9'}, {0x104AA, 0x104AA},
        {0x1946, '0'}, {0x194F, '9'}, {'a', 'a'}, {0xFF5F, 0xFF5F}, {0x065F, 0x065F},
    };
    for (const auto& c : cases)
        EXPECT_EQ(foldChar(c.from), c.to) << std::hex << c.from;
}

// One text and what parsing it must give. The offsets count UTF-16 units, with the end one past
// the last unit used; for a row with an error status, value and offsets are not read.
struct ParseRow {
    const char* text;
    int32_t mode;
    LocaleStatus status;
    double value;
    int32_t start;
    int32_t end;
};

void expectParses(LocaleNumberFormat* f, std::initializer_list<ParseRow> rows)
{
    for (const ParseRow& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " mode " + std::to_string(row.mode));
        const std::u16string text = utf16(row.text);
        // The two offsets go in as the range to read and come back as the range that was used, so
        // they are set again for each row.
        int32_t start = 0;
        int32_t end = int32_t(text.size());
        LocaleStatus s;
        const double value = LocaleNumberFormat::parse(f, text.c_str(), &start, &end, row.mode, &s);
        EXPECT_EQ(s, row.status);
        // After an error the value must be 0. The offsets are left unchecked.
        if (row.status > 0) {
            EXPECT_EQ(value, 0);
            continue;
        }
        EXPECT_EQ(value, row.value);
        // Needed for the "-0" row: -0.0 and 0.0 compare equal, so the line above cannot tell them
        // apart.
        EXPECT_EQ(std::signbit(value), std::signbit(row.value));
        EXPECT_EQ(start, row.start);
        EXPECT_EQ(end, row.end);
    }
}

TEST_F(LocaleNumberFormatTest, ParserRowsInEachMode)
{
    Format f(nf::kNumberKind, "en-US");
    // In whole-number mode the blanks around the number belong to the range, so the first row ends
    // at 11. In find mode the range starts at the number or its sign. A grouping separator counts
    // only if a digit follows: "1,,234" ends at 1 and "1,234," at 5. In the last row the temporary
    // string lives until the call ends, so its pointer stays valid while the rows are read.
    expectParses(f.record, {
        {"  -1,234.5 ", nf::kWholeNumber, status::kNoError, -1234.5, 0, 11},
        {"1,234.5x", nf::kWholeNumber, status::kNoError, 1234.5, 0, 7},
        {"xyz 12.5 uvw", nf::kFindNumber, status::kNoError, 12.5, 4, 8},
        {"x-7", nf::kFindNumber, status::kNoError, -7, 1, 3},
        {"- 7", nf::kFindNumber, status::kNoError, -7, 0, 3},
        {"1,,234", nf::kFindNumber, status::kNoError, 1, 0, 1},
        {"1,234,", nf::kFindNumber, status::kNoError, 1234, 0, 5},
        {".5", nf::kFindNumber, status::kNoError, 0.5, 0, 2},
        {"5.", nf::kFindNumber, status::kNoError, 5, 0, 2},
        {".", nf::kFindNumber, status::kParseError, 0, 0, 0},
        {"no digits", nf::kFindNumber, status::kParseError, 0, 0, 0},
        {"-0", nf::kFindNumber, status::kNoError, -0.0, 0, 2},
        {"\uFF11\uFF12\uFF13", nf::kWholeNumber, status::kNoError, 123, 0, 3},
        {"\u0661\u0662\u0663", nf::kWholeNumber, status::kNoError, 123, 0, 3},
        {"\u22127", nf::kWholeNumber, status::kNoError, -7, 0, 2},
        {"\U000104A4\U000104A2", nf::kWholeNumber, status::kNoError, 42, 0, 4},
        // Signs are no part of a currency amount's number.
        {"-5", nf::kCurrencyAmount, status::kNoError, 5, 1, 2},
        {"7-", nf::kFindNumber, status::kNoError, 7, 0, 1},
        // Hundreds of fraction digits keep the value finite.
        {("0." + std::string(400, '0') + "1").c_str(), nf::kWholeNumber, status::kNoError, 0, 0, 403},
    });
    LocaleStatus s;
    int32_t start = 0;
    int32_t end = 0;
    // An empty range is an argument error, at the start of the text or, as below, at its end; it
    // is not reported as text without a number.
    EXPECT_EQ(LocaleNumberFormat::parse(f.record, u"1", &start, &end, 0, &s), 0);
    EXPECT_EQ(s, status::kIllegalArgument);
    start = 3;
    end = 3;
    LocaleNumberFormat::parse(f.record, u"123", &start, &end, 0, &s);
    EXPECT_EQ(s, status::kIllegalArgument);
    // An end of -1 means up to the terminator, and the call replaces it with the real offset.
    end = -1;
    start = 0;
    EXPECT_EQ(LocaleNumberFormat::parse(f.record, u"42", &start, &end, 1, &s), 42);
    EXPECT_EQ(end, 2);

    // The negative placement decides which signs count. With "(#)" both parentheses are needed:
    // "(42" is a positive 42 at 1 to 3, and the minus in "-42" is skipped as foreign text.
    ASSERT_EQ(setAttribute(f.record, nf::kNegativeNumberFormat, 0), status::kNoError);
    expectParses(f.record, {
        {"(42)", nf::kWholeNumber, status::kNoError, -42, 0, 4},
        {"(42", nf::kWholeNumber, status::kNoError, 42, 1, 3},
        {"(42", nf::kFindNumber, status::kNoError, 42, 1, 3},
        {"42)", nf::kFindNumber, status::kNoError, 42, 0, 2},
        {"-42", nf::kFindNumber, status::kNoError, 42, 1, 3},
    });
    // Now the minus follows the number, with or without a blank between them, and a leading one no
    // longer makes the value negative.
    ASSERT_EQ(setAttribute(f.record, nf::kNegativeNumberFormat, 3), status::kNoError);
    expectParses(f.record, {
        {"42-", nf::kFindNumber, status::kNoError, -42, 0, 3},
        {"42 -", nf::kFindNumber, status::kNoError, -42, 0, 4},
        {"-42", nf::kFindNumber, status::kNoError, 42, 1, 3},
    });
    // A digits type of the script's own reads its ten code points.
    ASSERT_EQ(setAttribute(f.record, nf::kDigitsType, 0xE000), status::kNoError);
    expectParses(f.record, {
        {"\uE001\uE009", nf::kWholeNumber, status::kNoError, 19, 0, 2},
    });
}

TEST_F(LocaleNumberFormatTest, FrenchGroupingTypedAsAnOrdinarySpace)
{
    Format f(nf::kNumberKind, "fr-FR");
    EXPECT_EQ(symbol(f.record, nf::kGroupingSeparator), "\u202F");
    // The ordinary space and U+00A0 are taken for the locale's U+202F, so typed text parses like
    // formatted text. The full stop is neither separator in French, which ends "1.5" after the 1.
    expectParses(f.record, {
        {"1 234,5", nf::kWholeNumber, status::kNoError, 1234.5, 0, 7},
        {"1\u00A0234,5", nf::kWholeNumber, status::kNoError, 1234.5, 0, 7},
        {"1\u202F234,5", nf::kWholeNumber, status::kNoError, 1234.5, 0, 7},
        {"1.5", nf::kFindNumber, status::kNoError, 1, 0, 1},
    });
}

TEST_F(LocaleNumberFormatTest, CurrencyAmountsMatchThePlacements)
{
    Format f(nf::kCurrencyKind, "en-US");
    // The text has to fit one of the record's placements. With the defaults "-$#" and "$#",
    // parentheses and a code after the number are errors. Symbol and ISO code are both accepted,
    // and an amount with no currency parses with an empty one. A failure gives 0 and an empty
    // currency text.
    const struct {
        const char* text;
        LocaleStatus status;
        double value;
        const char* currency;
    } cases[] = {
        {"$1,234.56", status::kNoError, 1234.56, "$"},
        {"-$5.00", status::kNoError, -5, "$"},
        {"USD 5", status::kNoError, 5, "USD"},
        {"  USD\u00A05  ", status::kNoError, 5, "USD"},
        {"5", status::kNoError, 5, ""},
        {"($5.00)", status::kParseError, 0, ""},
        {"5 USD", status::kParseError, 0, ""},
        {"$", status::kParseError, 0, ""},
        {"   ", status::kParseError, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::u16string text = utf16(c.text);
        // Sized for the currency text alone; the amount comes back as the return value.
        char16_t currency[16];
        LocaleStatus s;
        const double value = LocaleNumberFormat::parseCurrency(f.record, text.c_str(), int32_t(text.size()), currency, 16, &s);
        EXPECT_EQ(s, c.status);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(utf8(currency), c.currency);
    }
    char16_t small[2];
    LocaleStatus s;
    // "USD" needs four units with its terminator. The amount is not returned when the currency
    // does not fit.
    EXPECT_EQ(LocaleNumberFormat::parseCurrency(f.record, u"USD 5", 5, small, 2, &s), 0);
    EXPECT_EQ(s, status::kBufferOverflow);
    // Even an empty currency needs room for its terminator, so a capacity of 0 is refused before
    // the amount matters.
    EXPECT_EQ(LocaleNumberFormat::parseCurrency(f.record, u"5", 1, small, 0, &s), 0);
    EXPECT_EQ(s, status::kIllegalArgument);
    // A placement the formatter was given: "(# $)" for negative amounts.
    ASSERT_EQ(setAttribute(f.record, nf::kNegativeCurrencyFormat, 15), status::kNoError);
    char16_t currency[16];
    EXPECT_EQ(LocaleNumberFormat::parseCurrency(f.record, u"(5 EUR)", 7, currency, 16, &s), -5);
    EXPECT_EQ(s, status::kNoError);
    EXPECT_EQ(utf8(currency), "EUR");
}

// Formatting then parsing gives the value rounded to the fraction digits.
TEST_F(LocaleNumberFormatTest, RoundTripAcrossFortyLocales)
{
    const char* const locales[] = {"en-US", "en-GB", "en-IN", "de-DE", "de-CH", "fr-FR", "fr-CA", "es-ES",
                                   "es-MX", "it-IT", "pt-BR", "pt-PT", "nl-NL", "sv-SE", "nb-NO", "da-DK",
                                   "fi-FI", "pl-PL", "cs-CZ", "ru-RU", "uk-UA", "tr-TR", "el-GR", "he-IL",
                                   "ar-EG", "fa-IR", "hi-IN", "bn-BD", "th-TH", "ja-JP", "zh-Hans-CN", "zh-Hant-TW",
                                   "ko-KR", "vi-VN", "id-ID", "ms-MY", "hu-HU", "ro-RO", "bg-BG", "my-MM"};
    constexpr int32_t kPerLocale = 250;
    // A fixed seed makes each run use the same numbers, so a failure can be repeated. It must not
    // be 0, because the shifts and XORs below would then yield 0 forever.
    uint64_t seed = 0x9E3779B97F4A7C15u;
    auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    int32_t checked = 0;
    for (const char* locale : locales) {
        SCOPED_TRACE(locale);
        Format f(nf::kNumberKind, locale);
        ASSERT_NE(f.record, nullptr);
        // Read from the record, since the number of fraction digits belongs to the locale's
        // settings and decides how far x is rounded.
        const int32_t digits = attribute(f.record, nf::kFractionalDigits);
        const double scale = std::pow(10.0, digits);
        for (int32_t i = 0; i < kPerLocale; ++i) {
            // Dropping 11 bits leaves 53, which a double holds exactly. Dividing by 2^53 gives a
            // value from 0 up to but not including 1, and the rest stretches it to -1e9 up to 1e9.
            // A draw of 0 gives -1e9.
            const double x = (double(next() >> 11) / double(1ull << 53) * 2 - 1) * 1e9;
            char16_t text[128];
            LocaleStatus s;
            const int32_t n = LocaleNumberFormat::formatDouble(f.record, x, nf::kShowSymbol, text, 128, &s);
            ASSERT_GT(n, 0);
            int32_t start = 0;
            // The count includes the terminator, which is not part of the text to parse.
            int32_t end = n - 1;
            const double parsed = LocaleNumberFormat::parse(f.record, text, &start, &end, nf::kWholeNumber, &s);
            ASSERT_LE(s, 0) << utf8(text);
            ASSERT_EQ(start, 0) << utf8(text);
            // The parser must use the whole text. A grouping separator, sign or mark it did not
            // know would end the number early and show up here even if the value were close.
            ASSERT_EQ(end, n - 1) << utf8(text);
            // Rounds to the digits that were printed, because the parser cannot bring back what
            // formatting dropped.
            const double expected = std::round(x * scale) / scale;
            // The allowance grows with x, as the last bits may differ after scaling and dividing.
            // The tiny constant keeps the bound above zero if x is 0.
            ASSERT_LE(std::fabs(parsed - expected), 1e-12 * std::fabs(x) + 1e-300) << utf8(text) << " " << x;
            ++checked;
        }
    }
    // 40 locales with 250 numbers each. Adding a locale or changing kPerLocale means changing this
    // total as well.
    EXPECT_EQ(checked, 10000);
}

} // namespace
} // namespace services::globalization
