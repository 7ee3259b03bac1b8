// toPrecision against node's Number.prototype.toPrecision, rounding carries
// above all. Node writes values below 1e-6 in exponent form where this
// runtime keeps the plain "0.000..." layout; those are compared for their
// digits only. Everything else must be the same text.

#include "tests/vm/core/numbers/ExternalTool.h"
#include "vm/core/numbers/NumberFormatting.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace qorex;
using namespace qorex::testing;

namespace {

struct Case {
    double value;
    int precision;
};

std::string caseLine(const Case& c)
{
    uint64_t bits;
    std::memcpy(&bits, &c.value, sizeof bits);
    char line[48];
    std::snprintf(line, sizeof line, "%016" PRIx64 " %d", bits, c.precision);
    return line;
}

std::string ours(const Case& c)
{
    return std::string(MathUtils::convertDoubleToString(c.value, DoubleToStringMode::Precision, c.precision).view());
}

// The significant digits of a text, without sign, point, exponent or the
// zeros that lead them.
std::string significantDigits(const std::string& text)
{
    std::string digits;
    for (char c : text.substr(0, text.find('e')))
        if (c >= '0' && c <= '9' && !(digits.empty() && c == '0'))
            digits += c;
    return digits;
}

std::vector<Case> cases()
{
    // The carries of the named faults first, then values made to carry (runs
    // of nines at every position), then random doubles of the plain range.
    std::vector<Case> list = { { 99.99, 3 }, { 0.999, 2 }, { 0.000001, 1 }, { 9.5, 1 }, { 99.5, 2 },
                               { 0.96, 1 },  { 999.96, 4 }, { 0.0099999, 3 }, { 9.999e20, 3 }, { -99.99, 3 } };
    std::mt19937_64 random(5501);
    for (int i = 0; i < 20000; ++i) {
        int nines = 1 + static_cast<int>(random() % 17);
        double run = 1 - std::pow(10.0, -nines);                     // 0.9, 0.99, ...
        double value = run * std::pow(10.0, static_cast<int>(random() % 28) - 6);
        list.push_back({ random() % 4 == 0 ? -value : value, 1 + static_cast<int>(random() % 21) });
    }
    for (int i = 0; i < 20000; ++i) {
        double value = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 90) - 73);
        list.push_back({ value, 1 + static_cast<int>(random() % 21) });
    }
    return list;
}

TEST(PrecisionDifferential, AgreesWithNode)
{
    if (!toolAvailable("node"))
        GTEST_SKIP() << "node is not installed: skipping the toPrecision comparison";
    std::vector<Case> all = cases();
    std::vector<std::string> input;
    for (const Case& c : all)
        input.push_back(caseLine(c));
    auto expected = runTool("node " + testFile("precision.js"), input);
    ASSERT_TRUE(expected.has_value()) << "node failed";
    ASSERT_EQ(expected->size(), all.size());
    int mismatches = 0, digitOnly = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        std::string mine = ours(all[i]);
        const std::string& node = (*expected)[i];
        bool smallExponentForm = node.find("e-") != std::string::npos;
        bool same = smallExponentForm ? significantDigits(mine) == significantDigits(node)
                                          && mine.find('e') == std::string::npos
                                      : mine == node;
        digitOnly += smallExponentForm;
        if (!same && ++mismatches <= 20)
            ADD_FAILURE() << input[i] << " (" << all[i].value << ".toPrecision(" << all[i].precision << ")): node "
                          << node << ", ours " << mine;
    }
    EXPECT_EQ(mismatches, 0);
    std::printf("toPrecision vs node: %zu cases, %d below 1e-6 compared by digits\n", all.size(), digitOnly);
}

} // namespace
