// The shortest form against node's Number-to-String for 10^5 random doubles.
// Every difference must be one of the intended classes listed, with examples,
// in shortest_form_differences.txt.

#include "tests/vm/core/numbers/ExternalTool.h"
#include "vm/core/numbers/BigNum.h"
#include "vm/core/numbers/NumberFormatting.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

using namespace qorex;
using namespace qorex::testing;

namespace {

// Copies the bit pattern unchanged, so NaN and infinity can come out and callers that draw random
// bits must filter them.
double fromBits(uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint64_t toBits(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The zero-padded, fixed-width form in which values are sent to node. Sixteen digits and the
// terminator fill the buffer exactly.
std::string hexBits(double value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, toBits(value));
    return text;
}

// Copies the characters into a string because the temporary result that the view comes from ends
// with this statement.
std::string shortest(double value)
{
    return std::string(MathUtils::convertDoubleToString(value, DoubleToStringMode::Shortest, 15).view());
}

// Significant digits and the exponent of the first one.
struct Decimal {
    // Holds neither leading nor trailing zeros, and is empty for zero.
    std::string digits;
    int exponent = 0;
};

// Reduces plain and exponent forms to one shape, so that "1500" and "1.5e3" both become digits
// "15" with exponent 3. The sign is dropped.
Decimal decimalOf(const std::string& text)
{
    Decimal d;
    // Without an 'e' the position is npos, and substr then takes the whole text.
    size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    int exponent = e == std::string::npos ? 0 : std::atoi(text.c_str() + e + 1);
    if (!mantissa.empty() && mantissa[0] == '-')
        mantissa.erase(0, 1);
    size_t point = mantissa.find('.');
    int integerDigits = static_cast<int>(point == std::string::npos ? mantissa.size() : point);
    if (point != std::string::npos)
        mantissa.erase(point, 1);
    size_t first = mantissa.find_first_not_of('0');
    if (first == std::string::npos)
        return d;
    d.digits = mantissa.substr(first);
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
    // For "0.00123" the mantissa becomes "000123" with one integer digit and three leading zeros,
    // so the exponent is 0 + 1 - 1 - 3 = -3.
    d.exponent = exponent + integerDigits - 1 - static_cast<int>(first);
    return d;
}

enum class Difference { None, Tie, Subnormal, Unexplained };

// Builds the integer from the left, n = n * 10 + digit. A call that returns false fails the
// running test.
BigNum bigFromDigits(const std::string& digits)
{
    BigNum n;
    for (char c : digits)
        EXPECT_TRUE(n.multiplyAdd(10, static_cast<uint32_t>(c - '0')));
    return n;
}

void scaleByTen(BigNum& n, int times)
{
    for (int i = 0; i < times; ++i)
        EXPECT_TRUE(n.multiplyAdd(10, 0));
}

// Exactly: is |value| the midpoint of 'lower' and the next decimal of its length?
bool isExactMidpoint(double value, const Decimal& lower)
{
    // midpoint = (digits * 10 + 5) * 10^q; |value| = m * 2^e.
    BigNum midpoint = bigFromDigits(lower.digits + "5");
    // Digits "12" with exponent 3 stand for 1200. The midpoint to 1300 is 1250 = 125 * 10^1, and q
    // = 3 - 2 = 1.
    int q = lower.exponent - static_cast<int>(lower.digits.size());
    int e = 0;
    // frexp gives a fraction from 0.5 up to 1, and a double has at most 53 significant bits, so
    // the fraction times 2^53 is a whole number. Lowering e by 53 keeps the value the same.
    double fraction = std::frexp(std::fabs(value), &e);
    e -= 53;
    BigNum exact;
    exact.setValue(static_cast<uint64_t>(std::ldexp(fraction, 53)));
    // Both sides must stay integers, so a negative power of ten or two is not divided out but
    // multiplied into the other side. That leaves the comparison unchanged and exact.
    scaleByTen(q >= 0 ? midpoint : exact, q >= 0 ? q : -q);
    EXPECT_TRUE((e >= 0 ? exact : midpoint).shiftLeft(static_cast<uint32_t>(e >= 0 ? e : -e)));
    return BigNum::compare(midpoint, exact) == 0;
}

// Tie: the value is exactly halfway between two candidates of the same length;
// node takes the even last digit, this code the upper one. Subnormal: the
// digits carry a 53-bit mantissa's precision. Every form must read back.
Difference classify(double value, const std::string& ours, const std::string& node)
{
    if (ours == node)
        return Difference::None;
    // Comes before the accepted classes, so a text of ours that reads back as another double is
    // never excused as a tie or a subnormal.
    if (std::strtod(ours.c_str(), nullptr) != value)
        return Difference::Unexplained;
    // 2^-1022 is the smallest normal double, and everything below it is accepted here without a
    // look at the digits.
    if (std::fabs(value) < 0x1p-1022)
        return Difference::Subnormal;
    Decimal a = decimalOf(ours);
    Decimal b = decimalOf(node);
    // The empty check must come first because back() needs a character. The midpoint is taken
    // upwards from node's decimal, so node has to hold the lower, even candidate.
    if (b.digits.empty() || (b.digits.back() - '0') % 2 != 0 || !isExactMidpoint(value, b))
        return Difference::Unexplained;
    // Ours must be node's digits plus one in the last place.
    std::string bumped = b.digits;
    int i = static_cast<int>(bumped.size()) - 1;
    while (i >= 0 && bumped[i] == '9')
        bumped[i--] = '0';
    int exponent = b.exponent;
    if (i < 0) {
        bumped.insert(bumped.begin(), '1');
        ++exponent;
    } else {
        ++bumped[i];
    }
    bumped.erase(bumped.find_last_not_of('0') + 1);
    // If node gives digits "12" with exponent 3 for an exact 1250, ours must be "13" with exponent
    // 3.
    return bumped == a.digits && exponent == a.exponent ? Difference::Tie : Difference::Unexplained;
}

std::vector<double> randomDoubles(size_t count)
{
    // The fixed seed makes each run draw the same bits, so a reported mismatch can be repeated.
    std::mt19937_64 random(20261216);
    std::vector<double> values;
    values.reserve(count);
    while (values.size() < count) {
        double value;
        switch (random() % 4) {
        case 0: {   // a few decimal digits at a moderate exponent: ties live here
            // Up to 17 digits, scaled by 10^-30 to 10^30.
            uint64_t digits = random() % 100000000000000000ull;
            int exponent = static_cast<int>(random() % 61) - 30;
            value = static_cast<double>(digits) * std::pow(10.0, exponent);
            break;
        }
        case 1:   // around the integers and the layout switches
            // The shift leaves 53 bits, which a double holds exactly, and ldexp then scales them
            // by 2^-80 to 2^59.
            value = std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 140) - 80);
            break;
        // Half of the draws take raw bits. They are the only source of negative values and
        // subnormals, and can also give NaN or infinity.
        default:
            value = fromBits(random());
            break;
        }
        // Rejected draws are not counted, so the loop goes on until exactly 'count' finite values
        // are there.
        if (std::isfinite(value))
            values.push_back(value);
    }
    return values;
}

// The fields stand in the order of the columns in the file, node's text before ours, while
// classify takes ours first.
struct ListedDifference {
    std::string bits, node, ours;
};

std::vector<ListedDifference> listedDifferences()
{
    std::vector<ListedDifference> list;
    std::ifstream in(testFile("shortest_form_differences.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // Splits at blanks and reads three fields, so anything after the third is ignored.
        std::istringstream fields(line);
        ListedDifference d;
        fields >> d.bits >> d.node >> d.ours;
        list.push_back(d);
    }
    return list;
}

TEST(ShortestFormDifferential, ListedDifferencesHold)
{
    auto list = listedDifferences();
    // A file that cannot be opened yields no lines, and without this check the loop below would
    // pass with nothing tested.
    ASSERT_FALSE(list.empty());
    std::vector<std::string> input;
    for (const auto& d : list) {
        double value = fromBits(std::strtoull(d.bits.c_str(), nullptr, 16));
        EXPECT_EQ(shortest(value), d.ours) << d.bits;
        EXPECT_NE(classify(value, d.ours, d.node), Difference::Unexplained) << d.bits;
        input.push_back(d.bits);
    }
    // Placed after the loop so that our own output and the classes are checked even where node is
    // not installed.
    if (!toolAvailable("node"))
        GTEST_SKIP() << "node is not installed: the listed outputs of node are not re-checked";
    auto node = runTool("node " + testFile("shortest_form.js"), input);
    ASSERT_TRUE(node.has_value());
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(node->size(), list.size());
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ((*node)[i], list[i].node) << list[i].bits;
}

TEST(ShortestFormDifferential, AgreesWithNodeForRandomDoubles)
{
    if (!toolAvailable("node"))
        GTEST_SKIP() << "node is not installed: skipping the differential test against it";
    auto values = randomDoubles(100000);
    std::vector<std::string> input;
    input.reserve(values.size());
    for (double value : values)
        input.push_back(hexBits(value));
    auto node = runTool("node " + testFile("shortest_form.js"), input);
    ASSERT_TRUE(node.has_value()) << "node failed";
    ASSERT_EQ(node->size(), values.size());

    // Ties and subnormals are only counted and printed, and only an unexplained difference fails
    // the test.
    int ties = 0, subnormals = 0, unexplained = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        std::string ours = shortest(values[i]);
        switch (classify(values[i], ours, (*node)[i])) {
        case Difference::None: break;
        case Difference::Tie: ++ties; break;
        case Difference::Subnormal: ++subnormals; break;
        case Difference::Unexplained:
            // Prints the first 20 but keeps counting, so the final check reports the full number.
            if (++unexplained <= 20)
                ADD_FAILURE() << input[i] << ": node " << (*node)[i] << ", ours " << ours;
            break;
        }
    }
    EXPECT_EQ(unexplained, 0);
    std::printf("shortest form vs node: %zu values, %d ties, %d subnormals differ as listed\n", values.size(), ties,
                subnormals);
}

} // namespace
