// Doubles in radix 2-36 against node's Number.prototype.toString(radix), for
// integral values where both are exact: below 2^53 in every radix, and any
// magnitude in the power-of-two radixes.

#include "tests/vm/core/numbers/ExternalTool.h"
#include "vm/core/numbers/NumberFormatting.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

using namespace qorex;
using namespace qorex::testing;

namespace {

struct Case {
    double value;
    int radix;
};

std::vector<Case> randomCases(size_t count)
{
    std::mt19937_64 random(3602);
    std::vector<Case> cases;
    while (cases.size() < count) {
        double value;
        int radix;
        if (cases.size() % 2 == 0) {
            value = static_cast<double>(random() >> (11 + random() % 53));
            radix = 2 + static_cast<int>(random() % 35);
        } else {
            uint64_t bits = random();
            std::memcpy(&value, &bits, sizeof value);
            value = std::floor(value);
            radix = 1 << (1 + random() % 5);
        }
        if (!std::isfinite(value))
            continue;
        if (random() % 2)
            value = -value;
        cases.push_back({ value, radix });
    }
    return cases;
}

TEST(RadixDifferential, AgreesWithNodeForIntegralValues)
{
    if (!toolAvailable("node"))
        GTEST_SKIP() << "node is not installed: skipping the radix differential test against it";
    auto cases = randomCases(20000);
    std::vector<std::string> input;
    for (const auto& c : cases) {
        uint64_t bits;
        std::memcpy(&bits, &c.value, sizeof bits);
        char line[40];
        std::snprintf(line, sizeof line, "%016" PRIx64 " %d", bits, c.radix);
        input.push_back(line);
    }
    auto node = runTool("node " + testFile("radix.js"), input);
    ASSERT_TRUE(node.has_value()) << "node failed";
    ASSERT_EQ(node->size(), cases.size());
    int mismatches = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        auto ours = MathUtils::convertDoubleToStringRadix(cases[i].value, cases[i].radix);
        ASSERT_TRUE(ours.has_value());
        // node writes -0 as "0" like this code; a zero has no sign here either.
        if (ours->view() != (*node)[i] && ++mismatches <= 20)
            ADD_FAILURE() << input[i] << ": node " << (*node)[i] << ", ours " << ours->view();
    }
    EXPECT_EQ(mismatches, 0);
}

// Values far above 2^53 in other radixes are approximate, but every digit
// stays a digit of the radix.
TEST(RadixDifferential, LargeValuesGiveOnlyRadixDigits)
{
    for (int radix = 3; radix <= 36; ++radix) {
        for (double value : { 1.7976931348623157e308, 1e21, 0x1p53 * 3 + 8, 123456789012345678901.0 }) {
            auto text = MathUtils::convertDoubleToStringRadix(value, radix);
            ASSERT_TRUE(text.has_value());
            for (char c : text->view()) {
                int digit = c <= '9' ? c - '0' : c - 'a' + 10;
                ASSERT_TRUE(digit >= 0 && digit < radix) << value << " radix " << radix << ": " << text->view();
            }
        }
    }
}

} // namespace
