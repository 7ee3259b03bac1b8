// toPrecision against two outside answers over the same cases: the language's
// own steps taken on the exact value of each double (precision_reference.py,
// Python's decimal module), and node's Number.prototype.toPrecision where
// node is installed. Rounding carries above all, and the line between the
// plain and the exponent form (e < -6 or e >= precision, e taken after
// rounding). Every text must be the same.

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

std::vector<Case> cases()
{
    // The carries of the named faults first, then values made to carry (runs
    // of nines at every position), then random doubles of the plain range.
    std::vector<Case> list = { { 99.99, 3 }, { 0.999, 2 }, { 0.000001, 1 }, { 9.5, 1 }, { 99.5, 2 },
                               { 0.96, 1 },  { 999.96, 4 }, { 0.0099999, 3 }, { 9.999e20, 3 }, { -99.99, 3 },
                               { 1e-7, 1 },  { 0.00000099996, 2 }, { 9.9999e-8, 1 }, { 0.00000012, 2 },
                               { 0.0, 3 },   { -0.0, 1 }, { 5e-324, 21 }, { 1.7976931348623157e308, 1 } };
    std::mt19937_64 random(5501);
    for (int i = 0; i < 20000; ++i) {
        int nines = 1 + static_cast<int>(random() % 17);
        double run = 1 - std::pow(10.0, -nines);                     // 0.9, 0.99, ...
        double value = run * std::pow(10.0, static_cast<int>(random() % 34) - 12);
        list.push_back({ random() % 4 == 0 ? -value : value, 1 + static_cast<int>(random() % 21) });
    }
    for (int i = 0; i < 20000; ++i) {
        double value = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 90) - 73);
        list.push_back({ value, 1 + static_cast<int>(random() % 21) });
    }
    return list;
}

// Runs 'command' over every case and compares its lines with ours.
void expectSameTexts(const std::string& command, const char* oracle)
{
    std::vector<Case> all = cases();
    std::vector<std::string> input;
    for (const Case& c : all)
        input.push_back(caseLine(c));
    auto expected = runTool(command, input);
    ASSERT_TRUE(expected.has_value()) << oracle << " failed";
    ASSERT_EQ(expected->size(), all.size());
    int mismatches = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        std::string mine = ours(all[i]);
        if (mine != (*expected)[i] && ++mismatches <= 20)
            ADD_FAILURE() << input[i] << " (" << all[i].value << ".toPrecision(" << all[i].precision << ")): "
                          << oracle << " " << (*expected)[i] << ", ours " << mine;
    }
    EXPECT_EQ(mismatches, 0);
    std::printf("toPrecision vs %s: %zu cases\n", oracle, all.size());
}

TEST(PrecisionDifferential, AgreesWithTheLanguagesStepsOnExactValues)
{
    if (!toolAvailable("python3"))
        GTEST_SKIP() << "python3 is not installed: skipping the toPrecision comparison";
    expectSameTexts("python3 " + testFile("precision_reference.py"), "the exact reference");
}

TEST(PrecisionDifferential, AgreesWithNode)
{
    if (!toolAvailable("node"))
        GTEST_SKIP() << "node is not installed: skipping the toPrecision comparison";
    expectSameTexts("node " + testFile("precision.js"), "node");
}

} // namespace
