// Math.pow over a grid of special bases and exponents, min and max of two
// to four values mixing signed zeros, NaN and infinities, and round, abs,
// floor, ceil and sqrt of edge values, against node, bit for bit. Rules
// under which the results differ on purpose are listed, with the reason, in
// math_natives_differences.txt; each must still excuse a real difference.

#include "vm/core/natives/MathNatives.h"
#include "vm/core/oxmcore/CompatibilityRecord.h"

#include "tests/vm/core/natives/IntendedDifferences.h"
#include "tests/vm/core/natives/NativesTestSupport.h"
#include "tests/vm/core/natives/UnitsHex.h"
#include "tests/vm/core/numbers/ExternalTool.h"
#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/KeptAtoms.h"

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace qorex::test {
namespace {

// Generates a fixed list of operation-and-argument cases, writes each as a text line for a node
// script, and compares node's answers with ours as strings. Case, input line and node's output
// line are paired by index, so the three lists must keep one order. For one case ourAnswers may
// give several results, and each is held against the same node line. Where the strings differ, a
// rule from mathDifferences that is also listed must accept the case, and that rule then counts as
// seen.
struct Case {
    std::string op;
    std::vector<double> args;
};

std::string encode(const Case& c)
{
    std::string line = c.op;
    for (double d : c.args) {
        // One space, sixteen hex digits and the terminator make 18 characters: 1.0 becomes "
        // 3ff0000000000000". Sending the bits keeps the sign of -0.0 and the last bit, which
        // decimal text could lose.
        char text[18];
        std::snprintf(text, sizeof(text), " %016" PRIx64, std::bit_cast<uint64_t>(d));
        line += text;
    }
    return line;
}

bool isOddInteger(double d)
{
    // fmod(-3, 2) is -1, so the test against 0 also catches negative odd numbers. The finite check
    // has to stay: infinity equals its own floor, and fmod of it is NaN, which is != 0, so
    // infinity would count as odd.
    return std::isfinite(d) && d == std::floor(d) && std::fmod(d, 2) != 0;
}

std::vector<std::string> ourAnswers(OxmCore* core, const Case& c)
{
    const std::vector<double>& a = c.args;
    if (c.op == "pow")
        return { bitsOrNan(MathNatives::pow(a[0], a[1])) };
    if (c.op == "min" || c.op == "max") {
        bool min = c.op == "min";
        KeptAtoms kept(core->gc());
        std::vector<Atom> rest;
        // The natives take the first two values as doubles and the others as atoms: min(1, -0,
        // NaN) becomes x = 1, y = -0 and a rest of one atom. With two values the rest is empty and
        // n is 0.
        for (size_t i = 2; i < a.size(); ++i)
            rest.push_back(kept.keep(core->doubleToAtom(a[i])));
        auto n = int32_t(rest.size());
        std::vector<std::string> out = {
            bitsOrNan(min ? MathNatives::min(core, a[0], a[1], rest.data(), n) : MathNatives::max(core, a[0], a[1], rest.data(), n)),
        };
        // The two-argument forms join in with the signed-zero bit set. Without it _min(-0.0, 0.0)
        // gives 0.0, while node gives -0.0.
        if (a.size() == 2) {
            CompatibilityRecord signedZeros;
            signedZeros.low = uint16_t(MathNatives::kSignedZeroMinMax);
            out.push_back(bitsOrNan(min ? MathNatives::_min(a[0], a[1], signedZeros) : MathNatives::_max(a[0], a[1], signedZeros)));
        }
        return out;
    }
    // at() throws for a name not in the table, so a new unary operation in generateCases needs an
    // entry here too.
    static const std::map<std::string, double (*)(double)> kUnary = {
        { "round", MathNatives::round }, { "abs", MathNatives::abs }, { "floor", MathNatives::floor },
        { "ceil", MathNatives::ceil }, { "sqrt", MathNatives::sqrt },
    };
    return { bitsOrNan(kUnary.at(c.op)(a[0])) };
}

using Differences = IntendedDifferences<Case>;

// Both finite and nonzero, of one sign, at most 'ulps' apart.
bool closeBits(const std::string& ours, const std::string& node, uint64_t ulps)
{
    // stoull throws on "nan", so NaN has to be turned away before the parse.
    if (ours == "nan" || node == "nan")
        return false;
    uint64_t a = std::stoull(ours, nullptr, 16), b = std::stoull(node, nullptr, 16);
    double da = std::bit_cast<double>(a), db = std::bit_cast<double>(b);
    // Bit distance alone would mislead here: the largest finite double and infinity are one
    // pattern apart, and so are 0.0 and 5e-324. Neither pair may pass as a rounding difference.
    if (!std::isfinite(da) || !std::isfinite(db) || da == 0 || db == 0 || std::signbit(da) != std::signbit(db))
        return false;
    // Doubles of one sign are ordered like their bit patterns, so the difference counts
    // representable steps: 1.0 and the next double above it give 1. Taking the smaller from the
    // larger keeps the unsigned result from wrapping.
    return (a > b ? a - b : b - a) <= ulps;
}

Differences mathDifferences()
{
    // The order here has no effect: accepts() tries the rules in the order of the text file and
    // credits the first that matches. A broad rule listed early can therefore leave a narrower one
    // unseen, which fails the test.
    return Differences("math_natives_differences.txt", {
        { "pow-minus-infinity-even-negative",
          [](const Case& c, const std::string&, const std::string&) {
              double y = c.args[1];
              return c.op == "pow" && c.args[0] == -INFINITY && fitsInt32(y) && y < 0 && !isOddInteger(y);
          } },
        { "pow-minus-infinity-beyond-32-bits",
          [](const Case& c, const std::string&, const std::string&) {
              double y = c.args[1];
              return c.op == "pow" && c.args[0] == -INFINITY && std::isfinite(y) && !fitsInt32(y);
          } },
        { "pow-minus-zero-odd-beyond-32-bits",
          [](const Case& c, const std::string&, const std::string&) {
              double x = c.args[0], y = c.args[1];
              return c.op == "pow" && x == 0 && std::signbit(x) && isOddInteger(y) && !fitsInt32(y);
          } },
        { "pow-squaring-rounding",
          [](const Case& c, const std::string& ours, const std::string& node) {
              // pow(1.5, 10) can qualify here, pow(1.5, 2.5) cannot, as its exponent is no
              // integer. Up to 16 steps are allowed, but a zero or infinity on one side is still a
              // mismatch.
              return c.op == "pow" && std::isfinite(c.args[0]) && fitsInt32(c.args[1]) && closeBits(ours, node, 16);
          } },
        { "pow-system-library",
          [](const Case& c, const std::string& ours, const std::string& node) {
              double x = c.args[0], y = c.args[1];
              return c.op == "pow" && std::isfinite(x) && x > 0 && std::isfinite(y) && y != std::floor(y)
                  && closeBits(ours, node, 1);
          } },
    });
}

std::vector<Case> generateCases()
{
    std::vector<Case> cases;
    const double bases[] = {
        NAN, 0.0, -0.0, 1, -1, 0.5, -0.5, 1.5, -1.5, 2, -2, -8, 0.25, 1024, 5e-324, -5e-324,
        1.7976931348623157e308, -1.7976931348623157e308, INFINITY, -INFINITY,
    };
    // With base 2, 1023 gives the largest finite power, 1024 overflows, -1074 gives the smallest
    // subnormal and -1075 lies halfway between that and zero. The values around 2^31 fall on both
    // sides of fitsInt32, which the rules above depend on; 2^53 - 1 is odd and 2^53 is even.
    const double exponents[] = {
        NAN, 0.0, -0.0, 1, -1, 2, -2, 3, -3, 0.5, -0.5, 1.5, -1.5, 2.5, 10, -10, 1023, -1074, -1075, 1024,
        2147483647.0, -2147483648.0, 2147483648.0, 2147483649.0, -2147483649.0, 9007199254740991.0,
        9007199254740992.0, 1e300, -1e300, INFINITY, -INFINITY,
    };
    for (double x : bases)
        for (double y : exponents)
            cases.push_back({ "pow", { x, y } });

    const double mixed[] = { 0.0, -0.0, 1, -1, NAN, INFINITY, -INFINITY, 5e-324, -5e-324 };
    // The fixed seed repeats the same cases on each run. The random edges below draw from the same
    // generator, so a change to this loop changes them too.
    std::mt19937_64 random(1217);
    for (int i = 0; i < 6000; ++i) {
        Case c{ i % 2 ? "min" : "max", {} };
        size_t n = 2 + random() % 3;
        while (c.args.size() < n)
            c.args.push_back(mixed[random() % std::size(mixed)]);
        cases.push_back(c);
    }

    std::vector<double> edges = {
        0.49999999999999994, 0.5, -0.5, -0.49999999999999994, -0.5000000000000001, 1.5, -1.5, 2.5, -2.5,
        4503599627370495.5, -4503599627370495.5, 4503599627370497.0, -4503599627370497.0, 9007199254740991.0,
        0.0, -0.0, 5e-324, -5e-324, 1.7976931348623157e308, INFINITY, -INFINITY, NAN, 2, 0.25, -1e-300,
    };
    for (int i = 0; i < 2000; ++i) {
        // Odd rounds take the raw bits as a double, which reaches NaN, subnormals and huge values.
        // Even rounds shift by 10 to 59 and divide by 4, giving quarters of many sizes: a shifted
        // value of -10 becomes -2.5. A shift of at least 10 leaves a magnitude of at most 2^53,
        // which a double holds exactly.
        uint64_t bits = random();
        edges.push_back(i % 2 ? std::bit_cast<double>(bits) : double(int64_t(bits) >> (10 + bits % 50)) / 4);
    }
    for (const char* op : { "round", "abs", "floor", "ceil", "sqrt" })
        for (double x : edges)
            cases.push_back({ op, { x } });
    return cases;
}

using MathDifferential = CoreTest;

TEST_P(MathDifferential, AgreesWithNode)
{
    // A skip also leaves out the check that each listed rule still excuses something.
    if (!::qorex::testing::toolAvailable("node"))
        GTEST_SKIP() << "node is not installed";
    Differences differences = mathDifferences();
    std::vector<Case> cases = generateCases();
    std::vector<std::string> input;
    for (const Case& c : cases)
        input.push_back(encode(c));
    differences.expectAgreementWithNode("math_natives.js", cases, input,
                                        [&](const Case& c) { return ourAnswers(core(), c); });
}

QX_CORE_TEST_MODES(MathDifferential);

} // namespace
} // namespace qorex::test
