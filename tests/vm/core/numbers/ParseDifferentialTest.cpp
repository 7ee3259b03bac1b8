// Decimal parsing against glibc strtod (correctly rounded) where the parse is
// exact: fewer than 16 digits with a power of ten up to 22 either way, and 16
// or more digits scaled by 10^0 to 10^22.

#include "vm/core/numbers/NumberParsing.h"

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

} // namespace
