/*
 * Checks the text made from doubles and 32-bit integers, mostly with tables that pair an input
 * with the exact expected characters. The quick shortest form is also compared, over random
 * values, with the full conversion and with digits taken straight from DigitGenerator. For that
 * comparison both sides are brought to one shape: digits without outer zeros, plus a decimal
 * exponent. Integers are written into a buffer that the test supplies.
 */
#include "vm/core/numbers/NumberFormatting.h"

#include "vm/core/numbers/DigitGenerator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>

using namespace qorex;
using qorex::MathUtils::convertDoubleToString;

namespace {

// Copies the characters while the temporary result still exists; a returned view would outlive it.
std::string shortest(double value)
{
    return std::string(convertDoubleToString(value, DoubleToStringMode::Shortest, 15).view());
}

struct ShortestCase { double in; const char* out; };
// The rows stand in pairs on either side of a change of form: 1e20 is plain and 1e21 has an
// exponent, 1e-6 is plain and 1e-7 is not. Negative zero loses its sign. The values around
// 2147483647 lie on both sides of the int32_t range.
const ShortestCase kShortestCases[] = {
    { 0.1, "0.1" }, { 1e21, "1e+21" }, { 1e20, "100000000000000000000" }, { 1e-6, "0.000001" },
    { 1e-7, "1e-7" }, { 123.456, "123.456" }, { -0.0, "0" }, { 9007199254740994.0, "9007199254740994" },
    { NAN, "NaN" }, { INFINITY, "Infinity" }, { -INFINITY, "-Infinity" }, { -2147483648.0, "-2147483648" },
    { 2147483647.0, "2147483647" }, { 2147483648.0, "2147483648" }, { -1.5, "-1.5" },
    { 1.7976931348623157e308, "1.7976931348623157e+308" }, { 1.5e-7, "1.5e-7" }, { 0.000123, "0.000123" },
    { 123456789012345680000.0, "123456789012345680000" }, { 2.2250738585072014e-308, "2.2250738585072014e-308" },
    // Subnormals carry the digits of a full 53-bit mantissa, not the shortest form.
    { 4.9406564584124654e-324, "4.9406564584124654e-324" },
};

TEST(NumberFormatting, ShortestForm)
{
    for (const auto& c : kShortestCases)
        EXPECT_EQ(shortest(c.in), c.out) << c.out;
}

// The digits and decimal exponent (value = 0.digits * 10^K) of a shortest form.
std::string digitsOfText(std::string text)
{
    if (text[0] == '-')
        text.erase(0, 1);
    int exponent = 0;
    // The exponent is taken off first, so the rest is plain digits with at most one point.
    if (size_t e = text.find('e'); e != std::string::npos) {
        exponent = std::atoi(text.c_str() + e + 1);
        text.resize(e);
    }
    size_t point = text.find('.');
    int integerDigits = int(point == std::string::npos ? text.size() : point);
    if (point != std::string::npos)
        text.erase(point, 1);
    // Leading zeros lower the exponent. "0.00123" has one integer digit and becomes "000123" with
    // three zeros in front, so K = 0 + 1 - 3 = -2, and 0.123 * 10^-2 is the value again. There has
    // to be a nonzero digit, so zero must not be passed in.
    size_t first = text.find_first_not_of('0');
    std::string digits = text.substr(first);
    digits.erase(digits.find_last_not_of('0') + 1);
    return digits + " K=" + std::to_string(exponent + integerDigits - int(first));
}

std::string digitsOfGenerator(double value)
{
    // The sign is dropped, as digitsOfText drops it from the text.
    DigitGenerator g(std::fabs(value), false, 0);
    std::string digits;
    while (!g.finished())
        digits += char('0' + g.nextDigit());
    // Trailing zeros are removed on both sides, since a plain text such as "100" pads with zeros
    // that are not digits of the shortest form.
    digits.erase(digits.find_last_not_of('0') + 1);
    return digits + " K=" + std::to_string(g.decimalExponent());
}

// The quick shortest form has the generator's digits wherever it answers:
// random doubles of every normal exponent, and short decimals (the forms
// it exists for). Subnormals and non-finite values are left to the generator.
TEST(NumberFormatting, QuickShortestFormHasTheGeneratorsDigits)
{
    std::mt19937_64 random(20261219);
    char quick[MathUtils::kShortestQuickBytes];
    int answered = 0;
    // A length of 0 means that the quick form declined, which is allowed and ends the check. An
    // ASSERT failing in here leaves only this lambda, so the loop below goes on.
    auto check = [&](double value) {
        size_t n = MathUtils::formatShortestQuick(value, quick);
        if (n == 0)
            return;
        ++answered;
        std::string text(quick, n);
        ASSERT_EQ(text, shortest(value));
        // Integers up to 2147483647 in size are compared as text only. This also keeps zero away
        // from digitsOfText, which needs a nonzero digit.
        if (value != std::floor(value) || std::fabs(value) > 2147483647.0) {
            ASSERT_EQ(digitsOfText(text), digitsOfGenerator(value)) << text;
        }
    };
    // Each round tries up to two values: random bits, which spread over all exponents, and a
    // decimal text read back by strtod.
    for (int i = 0; i < 200000; ++i) {
        uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value))
            check(value);
        // A decimal of 1-15 digits at a random scale.
        char text[48];
        int digits = 1 + int(random() % 15);
        uint64_t mantissa = random() % uint64_t(std::pow(10.0, digits));
        // Gives forms such as "-123e-5", with scales from -40 to 39 and the sign changing each
        // round.
        std::snprintf(text, sizeof text, "%s%llue%d", i & 1 ? "-" : "", (unsigned long long)mantissa,
                      int(random() % 80) - 40);
        check(std::strtod(text, nullptr));
    }
    // Without this, a quick form that declined everything would pass. More than half of the at
    // most 400000 values have to be answered.
    EXPECT_GT(answered, 200000);
    struct Case { double in; bool answers; };
    // Subnormals, the smallest normal double and non-finite values must be declined, and so must
    // one ordinary value, 126531783340591.12.
    const Case kEdges[] = {{NAN, false}, {INFINITY, false}, {4.9406564584124654e-324, false},
                           {2.2250738585072009e-308, false}, {2.2250738585072014e-308, false},
                           {126531783340591.12, false}, {0.1, true}, {1e21, true}, {1e-7, true}, {-2147483648.0, true}};
    for (auto c : kEdges)
        EXPECT_EQ(MathUtils::formatShortestQuick(c.in, quick) != 0, c.answers) << c.in;
}

struct FixedCase { double in; DoubleToStringMode mode; int precision; bool compat; const char* out; };
constexpr auto kFixed = DoubleToStringMode::Fixed;
constexpr auto kPrecision = DoubleToStringMode::Precision;
constexpr auto kExponential = DoubleToStringMode::Exponential;
const FixedCase kFixedCases[] = {
    { 1.005, kFixed, 2, false, "1.00" },
    { 2.5, kFixed, 0, false, "3" },
    { 0.4, kFixed, 0, false, "0." },
    { 0.6, kFixed, 0, false, "1." },
    { 0.0009, kFixed, 2, false, "0.01" },
    { 0.05, kFixed, 1, false, "0.1" },
    { 0.4, kFixed, 0, true, "0" },
    { 0.6, kFixed, 0, true, "0" },
    { 0.0009, kFixed, 2, true, "0.00" },
    { 0.05, kFixed, 1, true, "0.0" },
    { 0.96, kFixed, 1, true, "1.0" },
    { 9.996, kFixed, 2, false, "10.00" },
    { -1.25, kFixed, 1, false, "-1.3" },
    { -0.0001, kFixed, 2, false, "-0.00" },
    { 0.0, kFixed, 2, false, "0.00" },
    { 1e20, kFixed, 2, false, "100000000000000000000.00" },
    { 0.00000000012, kPrecision, 2, false, "1.2e-10" },     // the exponent form below 1e-6
    { 1e-7, kPrecision, 1, false, "1e-7" },
    { 0.00000099996, kPrecision, 2, false, "0.0000010" },   // rounded up to 1e-6: plain again
    { 9.9999e-8, kPrecision, 1, false, "1e-7" },
    { 12345, kPrecision, 2, false, "1.2e+4" },
    { 9.5, kPrecision, 1, false, "1e+1" },
    { 99.5, kPrecision, 2, false, "1.0e+2" },
    { 9.96e5, kPrecision, 2, false, "1.0e+6" },
    { 123.456, kPrecision, 4, false, "123.5" },
    { 99.99, kPrecision, 3, false, "100" },            // a carry into a new digit keeps the precision
    { 0.999, kPrecision, 2, false, "1.0" },
    { 0.000001, kPrecision, 1, false, "0.000001" },
    { 0.96, kPrecision, 1, false, "1" },
    { 0.0, kPrecision, 3, false, "0.00" },
    { 1e21, kPrecision, 21, false, "1.00000000000000000000e+21" },
    { 9.5, kExponential, 0, false, "9e+0" },
    { 1.25, kExponential, 1, false, "1.2e+0" },
    { 0.0, kExponential, 2, false, "0.00e+0" },
    { 1e-7, kExponential, 2, false, "9.99e-8" },   // 9.99999999999999954748e-8, truncated
    { -123456, kExponential, 3, false, "-1.234e+5" },
    { 5e-324, kExponential, 20, false, "4.94065645841246544176e-324" },
};

TEST(NumberFormatting, FixedPrecisionAndExponentialForms)
{
    for (const auto& c : kFixedCases) {
        auto text = convertDoubleToString(c.in, c.mode, c.precision, c.compat);
        EXPECT_EQ(text.view(), c.out) << c.in << " mode " << int(c.mode) << " precision " << c.precision;
    }
}

// The smallest value's 21 digits end in 7 here but in 6 in the exponential row of kFixedCases,
// because toPrecision rounds the next digit, a 5, up and toExponential drops it.
TEST(NumberFormatting, LongestFormsFitTheBuffer)
{
    // 309 integer digits with 20 places; the smallest value's 21 digits are
    // written in the exponent form.
    EXPECT_EQ(convertDoubleToString(-5e-324, kPrecision, 21).view(), "-4.94065645841246544177e-324");
    auto huge = convertDoubleToString(1.7976931348623157e308, kFixed, 20);
    // The largest double has 309 integer digits; the point and 20 places make 330 characters.
    EXPECT_EQ(huge.length(), 309 + 1 + 20u);
    EXPECT_EQ(huge.view().substr(0, 17), "17976931348623157");
    EXPECT_EQ(huge.view().substr(309), ".00000000000000000000");
}

struct RadixCase { double in; int radix; const char* out; };
// The fraction is dropped, never converted: 0.5 in base 2 is "0". What is left decides the sign,
// so -255.9 gives "-ff" but -0.9 gives "0" without a minus.
const RadixCase kRadixCases[] = {
    { 255, 16, "ff" }, { 0.5, 2, "0" }, { -255.9, 16, "-ff" }, { -0.9, 10, "0" }, { 35, 36, "z" },
    { 1e21, 10, "1000000000000000000000" }, { 4294967295.0, 2, "11111111111111111111111111111111" },
    { 9007199254740991.0, 3, "1121202011211211122211100012101111" }, { NAN, 8, "NaN" },
};

TEST(NumberFormatting, DoublesInARadix)
{
    for (const auto& c : kRadixCases) {
        auto text = MathUtils::convertDoubleToStringRadix(c.in, c.radix);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->view(), c.out) << c.in << " radix " << c.radix;
    }
    // The bases run from 2 to 36; outside them there is no text at all, not an empty one.
    EXPECT_FALSE(MathUtils::convertDoubleToStringRadix(1, 1).has_value());
    EXPECT_FALSE(MathUtils::convertDoubleToStringRadix(1, 37).has_value());
    auto largest = MathUtils::convertDoubleToStringRadix(-1.7976931348623157e308, 2);
    ASSERT_TRUE(largest.has_value());
    // 1024 binary digits and the minus sign, the longest result that a double can need.
    EXPECT_EQ(largest->length(), 1025u);
    EXPECT_EQ(largest->view().substr(0, 3), "-11");
}

struct IntegerCase { int32_t in; int radix; bool isUnsigned; const char* out; };
// The flag reads the same 32 bits as unsigned, so -1 is "ffffffff". INT32_MIN in signed form needs
// the magnitude 2147483648, which no int32_t holds, so it cannot be reached by negating the value
// as a signed int.
const IntegerCase kIntegerCases[] = {
    { 0, 10, false, "0" }, { -1, 10, false, "-1" }, { -1, 16, true, "ffffffff" },
    { INT32_MIN, 10, false, "-2147483648" }, { INT32_MIN, 16, false, "-80000000" },
    { INT32_MIN, 16, true, "80000000" }, { INT32_MAX, 2, false, "1111111111111111111111111111111" },
    { 123456, 36, false, "2n9c" },
};

TEST(NumberFormatting, IntegersInARadix)
{
    for (const auto& c : kIntegerCases) {
        char buffer[40];
        // Goes in as the size of the buffer and comes back as the length of the text without its
        // NUL.
        int32_t length = sizeof buffer;
        char* start = MathUtils::convertIntegerToString(c.in, buffer, length, c.radix, c.isUnsigned);
        ASSERT_NE(start, nullptr) << c.out;
        EXPECT_EQ(std::string(start, size_t(length)), c.out);
        EXPECT_EQ(start[length], '\0');
        EXPECT_EQ(start + length, buffer + sizeof buffer - 1);   // written backward from the end
    }
}

TEST(NumberFormatting, IntegerBufferTooSmallOrBadRadix)
{
    char buffer[12];
    // An exact fit: eleven characters for "-2147483648" and the NUL.
    int32_t length = 12;
    EXPECT_NE(MathUtils::convertIntegerToString(INT32_MIN, buffer, length, 10, false), nullptr);
    length = 11;   // no room for the NUL after "-2147483648"
    EXPECT_EQ(MathUtils::convertIntegerToString(INT32_MIN, buffer, length, 10, false), nullptr);
    // "-12" and its NUL need four bytes, one more than is offered.
    length = 3;
    EXPECT_EQ(MathUtils::convertIntegerToString(-12, buffer, length, 10, false), nullptr);
    // Set again before each call, because the call takes length by reference and may change it.
    // With enough room offered, only the base can be the reason for the null result.
    length = 12;
    EXPECT_EQ(MathUtils::convertIntegerToString(5, buffer, length, 37, false), nullptr);
    length = 12;
    EXPECT_EQ(MathUtils::convertIntegerToString(5, buffer, length, 1, false), nullptr);
}

} // namespace
