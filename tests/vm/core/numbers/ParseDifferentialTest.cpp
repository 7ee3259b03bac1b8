// Decimal parsing against glibc strtod, which rounds correctly: first where
// the parse is exact (fewer than 16 digits with a power of ten up to 22 either
// way, 16 or more digits scaled by 10^0 to 10^22), then over every range,
// the halfway points between doubles included.

#include "vm/core/numbers/NumberFormatting.h"
#include "vm/core/numbers/NumberParsing.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>

using namespace qorex;

namespace {

std::string randomDigits(std::mt19937_64& random, size_t count)
{
    std::string digits;
    for (size_t i = 0; i < count; ++i)
        digits += static_cast<char>('0' + random() % 10);
    return digits;
}

// 'count' digits, 'afterPoint' of them behind a '.', and an exponent chosen
// so that exponent - afterPoint = 'scale'.
std::string decimalText(std::mt19937_64& random, size_t count, int scale)
{
    std::string digits = randomDigits(random, count);
    size_t afterPoint = random() % (count + 1);
    if (random() % 4 == 0)
        afterPoint = 0;
    std::string text = random() % 3 == 0 ? "-" : (random() % 5 == 0 ? "+" : "");
    text += digits.substr(0, count - afterPoint);
    if (afterPoint > 0 || random() % 6 == 0)
        text += "." + digits.substr(count - afterPoint);
    long exponent = scale + static_cast<long>(afterPoint);
    if (exponent != 0 || random() % 4 == 0) {
        text += random() % 2 ? 'e' : 'E';
        if (exponent >= 0 && random() % 2)
            text += '+';
        text += std::to_string(exponent);
    }
    return text;
}

bool sameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(ParseDifferential, AgreesWithStrtodWhereExact)
{
    std::mt19937_64 random(1216);
    int mismatches = 0;
    for (int i = 0; i < 100000; ++i) {
        std::string text;
        if (i % 2 == 0) {
            text = decimalText(random, 1 + random() % 15, static_cast<int>(random() % 45) - 22);
        } else {
            size_t count = 16 + (i % 10 == 1 ? random() % 400 : random() % 40);
            text = decimalText(random, count, static_cast<int>(random() % 23));
        }
        double expected = std::strtod(text.c_str(), nullptr);
        double ours = MathUtils::convertStringToNumber({ reinterpret_cast<const uint8_t*>(text.data()), text.size() });
        std::u16string wide(text.begin(), text.end());
        double oursWide = MathUtils::convertStringToNumber({ wide.data(), wide.size() });
        if ((!sameDouble(ours, expected) || !sameDouble(oursWide, expected)) && ++mismatches <= 20)
            ADD_FAILURE() << text << ": strtod " << expected << ", ours " << ours << " / " << oursWide;
    }
    EXPECT_EQ(mismatches, 0);
}

// The exact decimal expansion of the point halfway between a positive finite
// double and the next one up (an 80-bit long double holds it exactly for
// normal doubles), cut to 'digits' significant digits; 'nudge' -1 or +1
// moves the last digit, 0 keeps the cut.
std::string halfwayText(double value, int digits, int nudge)
{
    long double halfway = (static_cast<long double>(value) + std::nextafter(value, INFINITY)) / 2;
    char text[128];
    std::snprintf(text, sizeof text, "%.*Le", digits - 1, halfway);
    std::string out(text);
    size_t e = out.find('e');
    size_t last = e - 1;
    if (nudge > 0 && out[last] < '9')
        ++out[last];
    else if (nudge < 0 && out[last] > '0')
        --out[last];
    return out;
}

std::string randomText(std::mt19937_64& random)
{
    switch (random() % 10) {
    case 0: case 1: case 2:   // short texts over the whole exponent range, subnormals and overflow included
        return decimalText(random, 1 + random() % 20, static_cast<int>(random() % 680) - 350);
    case 3: case 4:           // 16 to 40 digits
        return decimalText(random, 16 + random() % 25, static_cast<int>(random() % 680) - 370);
    case 5:                   // long texts: the sticky digit and huge quotients
        return decimalText(random, 40 + random() % 900, static_cast<int>(random() % 1200) - 1000);
    case 6:                   // typical data: up to 17 digits near one
        return decimalText(random, 1 + random() % 17, static_cast<int>(random() % 40) - 30);
    default: {                // halfway points, cut and nudged
        uint64_t bits = random() & 0x7FEFFFFFFFFFFFFFull;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (value < DBL_MIN)
            value = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 60) - 30);
        return halfwayText(value, 17 + static_cast<int>(random() % 50), static_cast<int>(random() % 3) - 1);
    }
    }
}

TEST(ParseDifferential, AgreesWithStrtodEverywhere)
{
    std::mt19937_64 random(2162);
    int mismatches = 0;
    constexpr int kTexts = 1000000;
    for (int i = 0; i < kTexts; ++i) {
        std::string text = randomText(random);
        double expected = std::strtod(text.c_str(), nullptr);
        double ours = MathUtils::convertStringToNumber({ reinterpret_cast<const uint8_t*>(text.data()), text.size() });
        if (!sameDouble(ours, expected) && ++mismatches <= 20)
            ADD_FAILURE() << text << ": strtod " << expected << ", ours " << ours;
    }
    EXPECT_EQ(mismatches, 0) << "of " << kTexts;
}

// The shortest text of a double reads back to the same double, through the
// form JSON writes (exponent forms included).
TEST(ParseDifferential, ShortestTextsReadBack)
{
    std::mt19937_64 random(3301);
    int mismatches = 0;
    for (int i = 0; i < 200000; ++i) {
        uint64_t bits = random() & 0x7FEFFFFFFFFFFFFFull;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        auto text = MathUtils::convertDoubleToString(value, DoubleToStringMode::Shortest, 15);
        std::string_view view = text.view();
        double back = MathUtils::convertStringToNumber({ reinterpret_cast<const uint8_t*>(view.data()), view.size() });
        if (!sameDouble(back, value) && ++mismatches <= 20)
            ADD_FAILURE() << view << " read back as " << back;
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
