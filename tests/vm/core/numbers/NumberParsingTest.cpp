/*
 * Checks the text-to-number functions of MathUtils against expected doubles fixed in the code.
 * Tables of texts run through the ToNumber path and the integer parser, and single tests cover the
 * lenient and strict flags, 16-bit text, the blank and sign helpers and very long inputs. The
 * small helpers wrap 8-bit text as a pointer with a length and compare results so that NaN and the
 * sign of zero count. Many rows sit on or beside the halfway point between two doubles, where one
 * wrong rounding bit changes the result.
 */
#include "vm/core/numbers/NumberParsing.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

using namespace qorex;

namespace {

// The length travels with the pointer, so a text may hold a NUL byte and needs no terminator.
MathUtils::Latin1Text latin1(std::string_view text)
{
    return { reinterpret_cast<const uint8_t*>(text.data()), text.size() };
}

double toNumber(std::string_view text)
{
    return MathUtils::convertStringToNumber(latin1(text));
}

// NaN is unequal to itself, so it needs its own branch. The sign bits are compared apart because 0
// == -0 holds, and "-0" must give -0.0.
void expectSame(double actual, double expected, std::string_view text)
{
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << text << " gave " << actual;
        return;
    }
    EXPECT_EQ(actual, expected) << text;
    EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << text;
}

// The text is a plain C string and so ends at its first NUL. Inputs with a NUL inside cannot be
// rows here and have their own test.
struct NumberCase { const char* in; double out; };
// A bare "1e" still gives 1, while "1e-" and "1e+" give NaN. 9007199254740993 is 2^53 + 1, a tie
// that goes to the even 2^53, and a 1 far behind the point tips it up to 2^53 + 2. "\xa0" "1" is
// two literals because a hex escape would otherwise take the 1 as another digit.
const NumberCase kToNumberCases[] = {
    { " \t12\n ", 12 }, { "0x1F", 31 }, { "-0x10", -16 }, { "12xyz", NAN }, { "", 0 }, { "   ", 0 },
    { "Infinity", INFINITY }, { "-Infinity", -INFINITY }, { "+Infinity", INFINITY }, { "Infinityx", NAN },
    { "Infinity  ", INFINITY }, { "1e-", NAN }, { "1e+", NAN }, { "1.5e3", 1500 }, { ".5", 0.5 }, { "5.", 5 },
    { ".", NAN }, { "-", NAN }, { "-0", -0.0 }, { "1e", 1 }, { "1.2.3", NAN }, { "0x", NAN },
    { "1e400", INFINITY }, { "1e-400", 0 }, { "0e999999999999", 0 }, { "123456789012345678e400", INFINITY },
    { "0.000000000000000000001", 1e-21 }, { "12345678901234567890", 12345678901234567890.0 },
    { "\xa0" "1", NAN },
    // Correctly rounded beyond the exact cases: the largest double's neighbourhood,
    // a single digit far below one, and a 17-digit halfway case that rounds to even.
    { "1.7976931348623158e308", 1.7976931348623157e308 }, { "1.7976931348623159e308", INFINITY },
    { "0.0000000000000000000000001", 1e-25 }, { "1e23", 1e23 }, { "2.2250738585072011e-308", 2.225073858507201e-308 },
    { "4.9406564584124654e-324", 5e-324 }, { "2.4703282292062328e-324", 5e-324 }, { "2.4703282292062327e-324", 0 },
    { "9007199254740993", 9007199254740992.0 }, { "9007199254740993.0000000000000000000001", 9007199254740994.0 },
};

TEST(NumberParsing, ToNumber)
{
    for (const auto& c : kToNumberCases)
        expectSame(toNumber(c.in), c.out, c.in);
}

TEST(NumberParsing, NulEndsTheDigits)
{
    using namespace std::string_view_literals;
    // The sv suffix counts the NUL and the letters behind it, so the parser receives all of them.
    // Without the NUL, trailing letters make the result NaN, as "12xyz" shows.
    expectSame(toNumber("12\0" "abc"sv), 12, "12\\0abc");
    expectSame(toNumber("1.5e2\0" "x"sv), 150, "1.5e2\\0x");
}

TEST(NumberParsing, StrictAndLenientDecimal)
{
    // Each successful call below must store a value other than the one already here (-1, 3.25, 1,
    // 0), so an output left unwritten is noticed.
    double value = -1;
    EXPECT_TRUE(MathUtils::convertStringToDouble(latin1("3.25abc"), value, false));
    EXPECT_EQ(value, 3.25);
    EXPECT_FALSE(MathUtils::convertStringToDouble(latin1("3.25abc"), value, true));
    // With the flag false the leading blank is skipped, and the "e" without digits is dropped
    // along with the rest.
    EXPECT_TRUE(MathUtils::convertStringToDouble(latin1(" 1ex"), value, false));
    EXPECT_EQ(value, 1);
    // Blanks are 0 for ToNumber but no number for parseFloat.
    EXPECT_TRUE(MathUtils::convertStringToDouble(latin1("  "), value, true));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(MathUtils::convertStringToDouble(latin1("  "), value, false));
    EXPECT_FALSE(MathUtils::convertStringToDouble(latin1("Infinityx"), value, false));
}

TEST(NumberParsing, SixteenBitText)
{
    // U+3000, U+2028 and U+205F count as blanks at either end. U+00A0 and U+FEFF below do not, so
    // a digit behind them gives NaN.
    std::u16string text = u"\u3000\u2028-1.25e2\u205F";
    EXPECT_EQ(MathUtils::convertStringToNumber(MathUtils::Utf16Text(text.data(), text.size())), -125);
    std::u16string nbsp = u"\u00A01";
    EXPECT_TRUE(std::isnan(MathUtils::convertStringToNumber(MathUtils::Utf16Text(nbsp.data(), nbsp.size()))));
    std::u16string bom = u"\uFEFF1";
    EXPECT_TRUE(std::isnan(MathUtils::convertStringToNumber(MathUtils::Utf16Text(bom.data(), bom.size()))));
    std::u16string hex = u"0x7fFF";
    // Radix 0 lets the 0x prefix choose 16, and both letter cases are digits.
    EXPECT_EQ(MathUtils::parseIntDigits(MathUtils::Utf16Text(hex.data(), hex.size()), 0, true), 32767);
    // A unit whose low byte is a digit is not a digit.
    std::u16string wide = u"1\u0132";
    // The low byte of U+0132 is 0x32, the code of '2', so a parser that narrowed its units would
    // return 12.
    EXPECT_EQ(MathUtils::parseIntDigits(MathUtils::Utf16Text(wide.data(), wide.size()), 10, false), 1);
}

struct IntCase { const char* in; int radix; bool strict; double out; };
// A digit outside the radix ends the number: "12" in radix 2 gives 1, but "2" has no digit at all
// and gives NaN. "Z1" in radix 36 is 35 * 36 + 1 = 1261. Radix 1 and 37 are out of range and give
// NaN. Strict rejects "12a" yet accepts the trailing blank of "12 ".
const IntCase kParseIntCases[] = {
    { "0x", 16, false, NAN }, { "0x10", 16, false, 16 }, { "0x10", 0, false, 16 }, { "0x10", 10, false, 0 },
    { "  -ff", 16, false, -255 }, { "z", 36, false, 35 }, { "Z1", 36, false, 1261 }, { "12", 2, false, 1 },
    { "2", 2, false, NAN }, { "12", 1, false, NAN }, { "12", 37, false, NAN }, { "12 ", 0, true, 12 },
    { "12a", 10, true, NAN }, { "12a", 10, false, 12 }, { "", 10, false, NAN }, { "-", 10, false, NAN },
    // 2^53 + 1 and 2^53 + 3 in binary: ties to even on the bit past the 53rd.
    { "100000000000000000000000000000000000000000000000000001", 2, false, 9007199254740992.0 },
    { "100000000000000000000000000000000000000000000000000011", 2, false, 9007199254740996.0 },
    { "20000000000001", 16, false, 9007199254740992.0 },
    { "20000000000003", 16, false, 9007199254740996.0 },
};

TEST(NumberParsing, ParseIntDigits)
{
    for (const auto& c : kParseIntCases)
        expectSame(MathUtils::parseIntDigits(latin1(c.in), c.radix, c.strict), c.out, c.in);
}

TEST(NumberParsing, SeventyBinaryDigitsRoundToEven)
{
    // 1, then 52 zeros, then 1 (the rounding bit), then 16 zeros: an exact tie.
    std::string tie = "1" + std::string(52, '0') + "1" + std::string(16, '0');
    // The top bit of 70 digits is 2^69, so the 53rd bit is worth 2^17 and the rounding bit 2^16.
    // The 53rd bit is 0, already even, and the tie rounds down.
    EXPECT_EQ(MathUtils::parseIntDigits(latin1(tie), 2, false), std::ldexp(1.0, 69));
    // The same with a sticky bit far down rounds up.
    std::string above = "1" + std::string(52, '0') + "1" + std::string(15, '0') + "1";
    EXPECT_EQ(MathUtils::parseIntDigits(latin1(above), 2, false), std::ldexp(1.0, 69) + std::ldexp(1.0, 17));
    // Odd 53rd bit and a bare tie rounds up to even.
    std::string odd = "1" + std::string(51, '0') + "11" + std::string(16, '0');
    EXPECT_EQ(MathUtils::parseIntDigits(latin1(odd), 2, false), std::ldexp(1.0, 69) + std::ldexp(1.0, 18));
}

TEST(NumberParsing, SkipSpacesAndSign)
{
    auto text = latin1(" \v\f\r-7");
    // Both helpers return an index into the text: the blanks fill 0 to 3, the '-' is at 4 and the
    // digit at 5.
    EXPECT_EQ(MathUtils::skipSpaces(text, 0), 4u);
    bool negative = false;
    EXPECT_EQ(MathUtils::handleSign(text, 4, negative), 5u);
    EXPECT_TRUE(negative);
    // With no sign the index stays put, but the flag is still written, which clears the true left
    // by the call before.
    EXPECT_EQ(MathUtils::handleSign(text, 5, negative), 5u);
    EXPECT_FALSE(negative);
    EXPECT_EQ(MathUtils::skipSpaces(text, text.size()), text.size());
}

// Long numeric texts (Number(text), JSON, URL variables): digits past a cap
// fold into a sticky digit, so the BigNum stays inside its storage (checked
// under ASan) and the value comes out right.
TEST(NumberParsing, LongDigitStringsStayInBounds)
{
    std::string integer(5000, '7');
    EXPECT_EQ(toNumber(integer), INFINITY);
    // The exponent leaves 10 of the 5000 digits before the point, so overflow may be decided only
    // after digit count and exponent are combined.
    EXPECT_NEAR(toNumber(integer + "e-4990"), 7777777777.777778, 1e-5);

    std::string fraction = "0." + std::string(5000, '3');
    EXPECT_DOUBLE_EQ(toNumber(fraction), 1.0 / 3);
    EXPECT_NEAR(toNumber("1." + std::string(4000, '0') + "1"), 1.0, 1e-15);

    std::string zeros = "0." + std::string(4000, '0') + "123";
    EXPECT_EQ(toNumber(zeros), 0);   // 1.23e-4001 underflows
    EXPECT_EQ(toNumber(std::string(5000, '0')), 0);
    // Leading zeros must not use up the digit cap, or the 1.5 behind them would be lost.
    EXPECT_EQ(toNumber(std::string(5000, '0') + "1.5"), 1.5);

    // The largest double in full: 309 digits, all kept and exact; one digit more overflows.
    std::string largest = "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171540458953514382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368";
    EXPECT_EQ(toNumber(largest), 1.7976931348623157e308);
    EXPECT_EQ(toNumber(largest + "0"), INFINITY);
    EXPECT_EQ(toNumber(largest + "0e-1"), 1.7976931348623157e308);

    // 2^-1074 written out in full (751 significant digits) still reads back.
    EXPECT_EQ(toNumber("4.940656458412465441765687928682213723650598026143247644255856825006755072702087518652998363616359923797965646954457177309266567103559397963987747960107818781263007131903114045278458171678489821036887186360569987307230500063874091535649843873124733972731696151400317153853980741262385655911710266585566867681870395603106249319452715914924553293054565444011274801297099995419319894090804165633245247571478690147267801593552386115501348035264934720193790268107107491703332226844753335720832431936092382893458368060106011506169809753078342277318329247904982524730776375927247874656084778203734469699533647017972677717585125660551199131504891101451037862738167250955837389733598993664809941164205702637090279242767544565229087538682506419718265533447265625e-324"),
        4.9406564584124654e-324);
}

} // namespace
