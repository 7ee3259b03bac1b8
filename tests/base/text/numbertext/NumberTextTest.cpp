// The number text rules of the older script engine: numbers and integers to
// text, and the radix and decimal readers.

#include "base/text/numbertext/NumberReading.h"
#include "base/text/numbertext/NumberScanning.h"
#include "base/text/numbertext/NumberWriting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumberToString, TableOfTexts)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        { 0.1, "0.1" },
        { 1.5e-7, "1.5e-7" },
        { 1e15, "1e+15" },
        { 123456.789, "123456.789" },
        { 3000000000.0, "3000000000" },
        { 1.0 / 3, "0.333333333333333" },
        { -0.5, "-0.5" },
        { 123456789012345678.0, "1.23456789012346e+17" },
        // Past the 32-bit range the digit path writes the integer.
        { 2147483648.0, "2147483648" },
        { -2147483648.0, "-2147483648" },
        { 2147483647.0, "2147483647" },
        // The significand rounds up to ten.
        { -9.999999999999999e20, "-1e+21" },
        // The scaling by powers of ten is not exact.
        { 1e300, "9.99999999999999e+299" },
        { 1.7976931348623157e308, "1.79769313486231e+308" },
        // Fixed notation down to an exponent of -5.
        { 1.5e-5, "0.000015" },
        { 1e-5, "0.00001" },
        { 1e-6, "1e-6" },
        { 9007199254740992.0, "9.00719925474099e+15" },
        // Carries into the lead position, in both notations.
        { 0.09999999999999999, "0.1" },
        { 9.999999999999999e-7, "1e-6" },
        { 99999999999999.99, "100000000000000" },
        { 5e15, "5e+15" },
        { 1.25e-300, "1.25e-300" },
        { 5e-324, "4.94065645841247e-324" },
        { -0.0, "0" },
        { 0.0, "0" },
        { -7.0, "-7" },
        { kNaN, "NaN" },
        { kInf, "Infinity" },
        { -kInf, "-Infinity" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::numberToString(c.value), c.text) << c.text;
        uint16_t wide[base::kNumberTextCapacity];
        int length = base::formatNumber16(c.value, wide);
        ASSERT_EQ(size_t(length), std::strlen(c.text));
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide)), std::u16string(c.text, c.text + length));
    }
}

// The 15-digit form of glibc with its exponent unpadded ("1e-06" -> "1e-6").
std::string printf15g(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    std::string out(text);
    size_t e = out.find('e');
    if (e != std::string::npos) {
        size_t digits = e + 2;
        while (digits + 1 < out.size() && out[digits] == '0')
            out.erase(digits, 1);
    }
    return out;
}

// A double whose scaling by the power of ten the formatter uses is exact:
// x * 10^n (or x / 10^-n) for each n it may try has no rounding error.
bool scalesExactly(double x)
{
    int e = int(std::floor(std::log10(std::fabs(x))));
    for (int n = -e - 1; n <= -e + 1; ++n) {
        if (n > 22 || n < -22)
            return false;
        double power = std::pow(10.0, std::abs(n));
        if (n >= 0 ? std::fma(x, power, -(x * power)) != 0 : std::fma(x / power, power, -x) != 0)
            return false;
    }
    return true;
}

// Exact decimal expansions of exactly 16 significant digits end in a tie
// at the 16th digit, which glibc rounds to even and the engine up.
bool tiesAtSixteenDigits(double x)
{
    char text[80];
    std::snprintf(text, sizeof text, "%.60e", std::fabs(x));
    std::string digits(1, text[0]);
    digits += std::string(text + 2, std::strchr(text, 'e'));
    size_t last = digits.find_last_not_of('0');
    return last == 15;
}

TEST(NumberToString, EqualsGlibcWhereScalingIsExact)
{
    std::mt19937_64 random(20270102);
    int compared = 0;
    while (compared < 100000) {
        // k / 2^j scaled by 10^n: a binary fraction of modest width.
        uint64_t k = (random() >> 24) | 1;
        int j = int(random() % 50);
        int n = int(random() % 20) - 4;
        double x = std::ldexp(double(k), -j) * std::pow(10.0, n);
        if (random() & 1)
            x = -x;
        if (!std::isfinite(x) || x == 0 || !scalesExactly(x) || tiesAtSixteenDigits(x))
            continue;
        std::string expected = printf15g(x);
        // Fixed notation at the exponent -5 is the engine's own.
        if (expected.find("e-5") != std::string::npos)
            continue;
        ASSERT_EQ(base::numberToString(x), expected) << std::hexfloat << x;
        ++compared;
    }
    EXPECT_EQ(compared, 100000);
}

TEST(IntToRadixString, Radixes)
{
    struct Case {
        int32_t value;
        int radix;
        const char* text;
    };
    const Case cases[] = {
        { 0, 2, "0" },
        { 255, 16, "ff" },
        { -255, 2, "-11111111" },
        { 35, 36, "z" },
        { INT32_MIN, 16, "-80000000" },
        { INT32_MIN, 10, "-2147483648" },
        { INT32_MAX, 36, "zik0zj" },
        { -1, 10, "-1" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::intToRadixString(c.value, c.radix), c.text);
        uint16_t wide[base::kIntegerTextCapacity];
        ASSERT_TRUE(base::intToRadixString16(c.value, c.radix, wide));
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide)), std::u16string(c.text, c.text + std::strlen(c.text)));
    }
    uint16_t wide[base::kIntegerTextCapacity];
    for (int radix : { -1, 0, 1, 37 }) {
        EXPECT_EQ(base::intToRadixString(5, radix), "");
        EXPECT_FALSE(base::intToRadixString16(5, radix, wide));
    }
}

std::u16string widen(const char* text)
{
    return std::u16string(text, text + std::strlen(text));
}

TEST(ParseIntRadix, ReadsWrapsAndRefuses)
{
    struct Case {
        const char* text;
        int radix;
        bool strict;
        bool read;
        int32_t value;
    };
    const Case cases[] = {
        { "  -0x1A", 16, true, false, 0 },   // strict fails at the 'x'
        { "  -0x1A", 16, false, true, 0 },   // the '0' alone
        { "12xyz", 10, false, true, 12 },
        { "12xyz", 10, true, false, 0 },
        { "ff", 16, true, true, 255 },
        { "Zz", 36, true, true, 35 * 36 + 35 },
        { "FFFFFFFF", 16, true, true, -1 },   // wraps in 32 bits
        { "100000001", 16, true, true, 1 },
        { "-80000000", 16, true, true, INT32_MIN },
        { "\t\n\r +7", 10, true, true, 7 },
        { "9", 8, true, false, 0 },
        { "", 10, false, false, 0 },
        { "-", 10, false, false, 0 },
        { " ", 10, false, false, 0 },
        { "+-1", 10, false, false, 0 },
        { "7 ", 10, true, false, 0 },
        { "11", 2, true, true, 3 },
        { "11", 1, false, false, 0 },
        { "11", 37, false, false, 0 },
    };
    for (const Case& c : cases) {
        int32_t value = 424242;
        EXPECT_EQ(base::parseIntRadix(c.text, value, c.radix, c.strict), c.read) << '"' << c.text << '"';
        EXPECT_EQ(value, c.read ? c.value : 424242) << '"' << c.text << '"';
        std::u16string wide = widen(c.text);
        int32_t wideValue = 424242;
        EXPECT_EQ(base::parseIntRadix16(reinterpret_cast<const uint16_t*>(wide.c_str()), wideValue, c.radix, c.strict), c.read);
        EXPECT_EQ(wideValue, value);
    }
    // Units above 255 are no digits (a low byte of '1' must not pass).
    const uint16_t wide[] = { '1', 0x131, 0 };
    int32_t value = 0;
    EXPECT_FALSE(base::parseIntRadix16(wide, value, 10, true));
    EXPECT_TRUE(base::parseIntRadix16(wide, value, 10, false));
    EXPECT_EQ(value, 1);
}

TEST(ParseDecimalNumber, ReadsSaturatesAndRefuses)
{
    struct Case {
        const char* text;
        bool strict;
        bool read;
        double value;
    };
    const Case cases[] = {
        { "12xyz", false, true, 12 },
        { "12xyz", true, false, 0 },
        { "0x1F", true, false, 0 },   // stops at the 'x'
        { "017", true, true, 17 },
        { "1.5e3", true, true, 1500 },
        { "1.5E+3", true, true, 1500 },
        { ".5", true, true, 0.5 },
        { "5.", true, true, 5 },
        { "-1e-2", true, true, -0.01 },
        { " \t+3", true, true, 3 },
        { "1e", false, true, 1 },
        { "1e", true, false, 0 },
        { "1e+", true, false, 0 },
        { "1e99999999999999999999", true, true, kInf },   // the exponent saturates
        { "1e-99999999999999999999", true, true, 0 },
        { "0e99999", true, true, 0 },   // zero digits add nothing, no NaN
        { "-0", true, true, -0.0 },
        { "", false, false, 0 },
        { ".", false, false, 0 },
        { "e5", false, false, 0 },
        { "-", false, false, 0 },
        { "1 ", true, false, 0 },
    };
    for (const Case& c : cases) {
        double value = 4242;
        EXPECT_EQ(base::parseDecimalNumber(c.text, value, c.strict), c.read) << '"' << c.text << '"';
        if (c.read) {
            EXPECT_EQ(value, c.value) << '"' << c.text << '"';
            EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << '"' << c.text << '"';
        } else {
            EXPECT_EQ(value, 4242) << '"' << c.text << '"';
        }
    }
    // Every digit is summed through the scaling: 0.1 is 1 / 10.
    double value = 0;
    ASSERT_TRUE(base::parseDecimalNumber("0.1", value, true));
    EXPECT_EQ(value, base::scaleByPowerOfTen(1, -1));
    std::string longText(400, '0');
    longText += "1.25";
    ASSERT_TRUE(base::parseDecimalNumber(longText.c_str(), value, true));
    EXPECT_EQ(value, 1.25);
}

TEST(ScaleByPowerOfTen, SquaredPowersByBits)
{
    EXPECT_EQ(base::scaleByPowerOfTen(3, 0), 3);
    EXPECT_EQ(base::scaleByPowerOfTen(1, 22), 1e22);
    EXPECT_EQ(base::scaleByPowerOfTen(7, -1), 0.7);
    // 10^300 as 10^4 * 10^8 * 10^32 * 10^256 with squared powers, lowest first.
    double power = 10, expected = 1;
    for (int bits = 300; bits; bits >>= 1, power *= power) {
        if (bits & 1)
            expected *= power;
    }
    EXPECT_EQ(base::scaleByPowerOfTen(1, 300), expected);
    EXPECT_EQ(base::scaleByPowerOfTen(1, 400), kInf);
    EXPECT_EQ(base::scaleByPowerOfTen(1, -400), 0);
    EXPECT_EQ(base::scaleByPowerOfTen(1, INT32_MIN), 0);
}

TEST(NumberScanning, BlanksSignsAndDigits)
{
    EXPECT_STREQ(base::skipWhiteSpace("\t\n\r 5 "), "5 ");
    EXPECT_STREQ(base::skipWhiteSpace("\v5"), "\v5");   // vertical tab is no blank
    bool negative = false;
    EXPECT_STREQ(base::readSign("-+1", negative), "+1");
    EXPECT_TRUE(negative);
    EXPECT_STREQ(base::readSign("+1", negative), "1");
    EXPECT_FALSE(negative);
    EXPECT_STREQ(base::readSign("1", negative), "1");
    const int values[] = { base::digitValue36('0'), base::digitValue36('9'), base::digitValue36('a'),
        base::digitValue36('Z'), base::digitValue36('/'), base::digitValue36('['), base::digitValue36(0x141) };
    const int expected[] = { 0, 9, 10, 35, -1, -1, -1 };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(values[i], expected[i]) << i;
    EXPECT_EQ(base::hexCharValue('F'), 15);
    EXPECT_EQ(base::hexCharValue('g'), -1);
    const char* text = "a.b,c.d";
    EXPECT_EQ(base::lastOfTwoChars('.', ',', text), text + 5);
    EXPECT_EQ(base::lastOfTwoChars('x', 'y', text), nullptr);
}

} // namespace
