// toFixed, toPrecision and toExponential against the exact decimal expansion
// (Python's decimal module) under the same layout and rounding rules. Every
// difference must be of the class listed, with examples, in
// fixed_forms_differences.txt.

#include "tests/vm/core/numbers/ExternalTool.h"
#include "vm/core/numbers/NumberFormatting.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

using namespace qorex;
using namespace qorex::testing;

namespace {

// One formatting call. Mode is the number of a DoubleToStringMode: 1 for toFixed, 2 for
// toPrecision, 3 for toExponential. Precision counts places after the point in modes 1 and 3 and
// significant digits in mode 2, where it starts at 1.
struct Case {
    double value;
    int mode;
    int precision;
    bool compat;
};

// Draws again until the value is finite and, for toFixed, below 1e21. The loop is needed because
// the raw bit patterns include NaN, infinities and huge numbers.
double randomValue(std::mt19937_64& random, int mode)
{
    while (true) {
        double value;
        switch (random() % 3) {
        case 0: {   // short decimals: halfway cases such as 1.005 and 2.5
            // An integer below a million over a power of ten, so 1005 / 10^3 gives 1.005.
            auto digits = static_cast<double>(random() % 1000000);
            value = digits / std::pow(10.0, static_cast<int>(random() % 12));
            break;
        }
        case 1:
            // The shift leaves 53 bits, which a double holds exactly; the scale then runs from
            // 2^-120 to 2^39.
            value = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 160) - 120);
            break;
        default: {
            uint64_t bits = random();
            std::memcpy(&value, &bits, sizeof value);
            break;
        }
        }
        if (random() % 2)
            value = -value;
        // toFixed takes this path only below 1e21.
        if (std::isfinite(value) && (mode != 1 || std::fabs(value) < 1e21))
            return value;
    }
}

// The value crosses as its bit pattern, so no decimal conversion on the way can alter it. 2.5 with
// toFixed(0) becomes "4004000000000000 1 0 0".
std::string caseLine(const Case& c)
{
    uint64_t bits;
    std::memcpy(&bits, &c.value, sizeof bits);
    char line[64];
    std::snprintf(line, sizeof line, "%016" PRIx64 " %d %d %d", bits, c.mode, c.precision, c.compat ? 1 : 0);
    return line;
}

std::string format(const Case& c)
{
    auto text = MathUtils::convertDoubleToString(c.value, static_cast<DoubleToStringMode>(c.mode), c.precision,
                                                 c.compat);
    return std::string(text.view());
}

// The finished-generator class: toFixed of an integer of 2^53 or more whose
// text follows the exact one up to a point, then holds only zeros, and still
// reads back to the value.
bool isFinishedGeneratorPadding(const Case& c, const std::string& ours, const std::string& exact)
{
    if (c.mode != 1 || std::fabs(c.value) < 0x1p53 || ours.size() != exact.size())
        return false;
    if (std::strtod(ours.c_str(), nullptr) != c.value)
        return false;
    // Finds the first position where the texts part. In a shortened example, exact 12345 and ours
    // 12400 part at index 2. That digit may differ because of rounding, but after it only zeros
    // and the point may follow.
    size_t first = 0;
    while (first < ours.size() && ours[first] == exact[first])
        ++first;
    // Without a point this is npos, which is above any index, so a text with no places passes the
    // position test below.
    size_t point = exact.find('.');
    return first < point && ours.find_first_not_of("0.", first + 1) == std::string::npos;
}

struct ListedDifference {
    Case c;
    std::string exact, ours;
};

// Reads rows of value bits, mode, precision, compat, exact text and our text, separated by blanks.
// Empty lines and those starting with '#' are skipped. A file that cannot be opened gives an empty
// list, which the test reading it rejects.
std::vector<ListedDifference> listedDifferences()
{
    std::vector<ListedDifference> list;
    std::ifstream in(testFile("fixed_forms_differences.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string bits;
        int compat = 0;
        ListedDifference d;
        fields >> bits >> d.c.mode >> d.c.precision >> compat >> d.exact >> d.ours;
        uint64_t pattern = std::strtoull(bits.c_str(), nullptr, 16);
        std::memcpy(&d.c.value, &pattern, sizeof pattern);
        d.c.compat = compat != 0;
        list.push_back(d);
    }
    return list;
}

std::vector<Case> randomCases(size_t count)
{
    // The seed is fixed, so a reported case comes up again on the next run.
    std::mt19937_64 random(7041);
    std::vector<Case> cases;
    for (size_t i = 0; i < count; ++i) {
        int mode = 1 + static_cast<int>(i % 3);
        // toPrecision needs at least one digit, so it draws 1 to 21 where the others draw 0 to 20.
        int precision = mode == 2 ? 1 + static_cast<int>(random() % 21) : static_cast<int>(random() % 21);
        bool compat = mode == 1 && random() % 2;
        cases.push_back({ randomValue(random, mode), mode, precision, compat });
    }
    // Zero, and the extremes of the range.
    for (int mode = 1; mode <= 3; ++mode) {
        for (double value : { 0.0, -0.0, 5e-324, 1.7976931348623157e308, 0.5, 0.05, 9.5 }) {
            if (mode == 1 && value > 1e21)
                continue;
            // Each extreme is tried with the most digits and then with the fewest. Only toFixed
            // also gets compat in the second form.
            cases.push_back({ value, mode, mode == 2 ? 21 : 20, false });
            cases.push_back({ value, mode, mode == 2 ? 1 : 0, mode == 1 });
        }
    }
    return cases;
}

TEST(FixedFormsDifferential, ListedDifferencesHold)
{
    auto list = listedDifferences();
    ASSERT_FALSE(list.empty());
    std::vector<std::string> input;
    for (const auto& d : list) {
        // Our side of the list is checked first and needs no tool: the text has to match the row,
        // and the difference has to be of the padding class. The exact column is checked again
        // only where python3 is present.
        EXPECT_EQ(format(d.c), d.ours) << caseLine(d.c);
        EXPECT_TRUE(isFinishedGeneratorPadding(d.c, d.ours, d.exact)) << caseLine(d.c);
        input.push_back(caseLine(d.c));
    }
    if (!toolAvailable("python3"))
        GTEST_SKIP() << "python3 is not installed: the listed exact expansions are not re-checked";
    auto exact = runTool("python3 " + testFile("fixed_forms.py"), input);
    ASSERT_TRUE(exact.has_value());
    // The answers are matched to the rows by position, so the counts have to agree before the loop
    // indexes them.
    ASSERT_EQ(exact->size(), list.size());
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ((*exact)[i], list[i].exact) << input[i];
}

TEST(FixedFormsDifferential, AgreesWithExactExpansion)
{
    if (!toolAvailable("python3"))
        GTEST_SKIP() << "python3 is not installed: skipping the differential test against its decimal module";
    auto cases = randomCases(30000);
    std::vector<std::string> input;
    for (const auto& c : cases)
        input.push_back(caseLine(c));
    auto expected = runTool("python3 " + testFile("fixed_forms.py"), input);
    ASSERT_TRUE(expected.has_value()) << "python3 failed";
    ASSERT_EQ(expected->size(), cases.size());
    // Each case ends in one of three ways: equal text, a padding of the known class, which is
    // counted, or an unexplained difference, which fails the test.
    int padded = 0, unexplained = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string ours = format(cases[i]);
        const std::string& exact = (*expected)[i];
        if (ours == exact)
            continue;
        if (isFinishedGeneratorPadding(cases[i], ours, exact)) {
            ++padded;
            continue;
        }
        // Only the first 20 are printed in full, but the count goes on, so the final check shows
        // the true total.
        if (++unexplained <= 20)
            ADD_FAILURE() << input[i] << " (" << cases[i].value << "): exact " << exact << ", ours " << ours;
    }
    EXPECT_EQ(unexplained, 0);
    std::printf("fixed forms vs exact expansion: %zu cases, %d finished-generator paddings as listed\n",
                cases.size(), padded);
}

} // namespace
