// Number atoms: the canonical-number edges, boxing, increments and ToInt32.

#include "vm/core/atoms/AtomNumbers.h"

#include "tests/gc/collector/CollectorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace qorex {
namespace {

using KKgc::GCConfig;
using KKgc::test::TestCollector;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

GCConfig modeConfig(uint32_t mode)
{
    GCConfig config;
    config.mode = mode;
    return config;
}

// The parameter is the collector mode, so each TEST_P below runs once per mode in the Modes list.
class AtomNumbers : public ::testing::TestWithParam<uint32_t> {
protected:
    // Held by pointer: the collector's destructor may throw.
    std::unique_ptr<TestCollector> m_collector = std::make_unique<TestCollector>(modeConfig(GetParam()));
    // Must stay declared after m_collector: members are initialized in declaration order, and this
    // one dereferences the pointer.
    TestCollector& gc = *m_collector;
};

// An integer atom holds -268435456 to 268435455, that is -2^28 to 2^28 - 1; a value one step
// outside is boxed as a double. Negative zero is boxed too, because an integer could not keep its
// sign.
TEST_P(AtomNumbers, CanonicalNumberEdges)
{
    struct Case { double value; bool integer; };
    const Case cases[] = {
        { 268435455.0, true }, { 268435456.0, false }, { -268435456.0, true }, { -268435457.0, false },
        { 0.0, true }, { -0.0, false }, { kNaN, false }, { 1.5, false }, { kInf, false }, { -kInf, false },
        { -1.0, true }, { 4294967296.0, false }, { 2147483648.0, false },
    };
    for (const Case& c : cases) {
        Atom a = doubleToAtom(gc.get(), c.value);
        EXPECT_EQ(isIntegerAtom(a), c.integer) << c.value;
        if (!c.integer) {
            ASSERT_TRUE(isDoubleAtom(a)) << c.value;
            // Compared apart from the value because -0.0 == 0.0, so the equality below would not
            // notice a lost sign.
            EXPECT_EQ(std::signbit(boxedDoubleValue(a)), std::signbit(c.value)) << c.value;
            // False for NaN alone, which never equals itself and so needs the isnan check.
            if (c.value == c.value)
                EXPECT_EQ(boxedDoubleValue(a), c.value);
            else
                EXPECT_TRUE(std::isnan(boxedDoubleValue(a)));
        } else {
            EXPECT_EQ(integerAtomValue(a), int32_t(c.value));
        }
    }
    // The integer sits above three tag bits and the tag is 6, so zero is (0 << 3) | 6 = 6.
    EXPECT_EQ(doubleToAtom(gc.get(), 0.0), Atom(6));
}

TEST_P(AtomNumbers, IntAndUintAtoms)
{
    EXPECT_TRUE(isIntegerAtom(uintToAtom(gc.get(), 0x0FFFFFFF)));
    Atom boxed = uintToAtom(gc.get(), 0x10000000);
    ASSERT_TRUE(isDoubleAtom(boxed));
    EXPECT_EQ(boxedDoubleValue(boxed), 268435456.0);
    EXPECT_EQ(intToAtom(gc.get(), -1), Atom(intptr_t(-8)) | 6);   // all ones but the tag's 1
    EXPECT_TRUE(isIntegerAtom(intToAtom(gc.get(), kIntAtomMin)));
    // -268435457 still fits an int32_t, so the subtraction does not overflow; it just leaves the
    // integer atom range.
    Atom below = intToAtom(gc.get(), kIntAtomMin - 1);
    ASSERT_TRUE(isDoubleAtom(below));
    EXPECT_EQ(boxedDoubleValue(below), double(kIntAtomMin - 1));
    EXPECT_TRUE(isDoubleAtom(intToAtom(gc.get(), INT32_MAX)));
}

TEST_P(AtomNumbers, IncrementStaysCanonical)
{
    Atom top = incrementAtom(gc.get(), makeIntegerAtom(kIntAtomMax - 1), 1);
    EXPECT_EQ(top, makeIntegerAtom(kIntAtomMax));
    Atom over = incrementAtom(gc.get(), top, 1);
    ASSERT_TRUE(isDoubleAtom(over));
    EXPECT_EQ(boxedDoubleValue(over), 268435456.0);
    // Coming back into range must give an integer atom again, not a box: 268435456 - 1 =
    // 268435455. Otherwise one number would have two unequal atoms.
    EXPECT_EQ(incrementAtom(gc.get(), over, -1), makeIntegerAtom(kIntAtomMax));
    Atom half = incrementAtom(gc.get(), boxDouble(gc.get(), 0.5), 2);
    EXPECT_EQ(boxedDoubleValue(half), 2.5);
    // boxDouble boxes even a whole number, a form doubleToAtom would not give for 3.0. The result
    // is still made canonical.
    EXPECT_EQ(incrementAtom(gc.get(), boxDouble(gc.get(), 3.0), 1), makeIntegerAtom(4));
}

TEST_P(AtomNumbers, BoxesSurviveCollection)
{
    Atom* roots = static_cast<Atom*>(gc->allocRootMemory(64 * sizeof(Atom)));
    // Each value has a fraction of 0.25, exact in binary, so the later comparison can ask for
    // equality.
    for (int i = 0; i < 64; ++i)
        roots[i] = boxDouble(gc.get(), i + 0.25);
    for (int round = 0; round < 3; ++round) {
        // Dropped boxes give each collection something to reclaim. Were a rooted box freed by
        // mistake, its memory could be reused and read back as -1.0.
        for (int i = 0; i < 200; ++i)
            boxDouble(gc.get(), -1.0);
        gc->collect();
    }
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(boxedDoubleValue(roots[i]), i + 0.25);
    gc->freeRootMemory(roots);
}

INSTANTIATE_TEST_SUITE_P(Modes, AtomNumbers,
                         ::testing::Values(GCConfig::kModeIncremental, GCConfig::kModeGreedy));

// The input is truncated toward zero, reduced modulo 2^32 and read as a signed 32-bit value; NaN
// and the infinities give 0. For example 6442450943 - 4294967296 = 2147483647, and -2147483649 +
// 4294967296 is also 2147483647. The literal 9007199254740993 is not representable and rounds to
// 2^53, a multiple of 2^32, hence 0.
TEST(DoubleToInt32, ModularReduction)
{
    struct Case { double in; int32_t out; };
    const Case cases[] = {
        { 4294967296.5, 0 }, { 2147483648.0, INT32_MIN }, { -2147483649.0, INT32_MAX }, { -1.9, -1 },
        { 1.9, 1 }, { kNaN, 0 }, { kInf, 0 }, { -kInf, 0 }, { -0.0, 0 }, { 2147483647.0, INT32_MAX },
        { -2147483648.0, INT32_MIN }, { 4294967295.0, -1 }, { 1e20, 1661992960 }, { -1e20, -1661992960 },
        { 9007199254740993.0, 0 }, { 6442450943.0, 2147483647 }, { 1.7976931348623157e308, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(doubleToInt32(c.in), c.out) << c.in;
    }
    EXPECT_EQ(doubleToUint32(-1.0), 4294967295u);
    EXPECT_EQ(doubleToUint32(4294967297.0), 1u);
}

TEST(DoubleToBoolean, ZerosAndNaNAreFalse)
{
    EXPECT_FALSE(doubleToBoolean(0.0));
    EXPECT_FALSE(doubleToBoolean(-0.0));
    EXPECT_FALSE(doubleToBoolean(kNaN));
    EXPECT_TRUE(doubleToBoolean(-kInf));
    // The smallest positive double: tiny but not zero, so a test that rounded or converted to an
    // integer first would get it wrong.
    EXPECT_TRUE(doubleToBoolean(5e-324));
}

} // namespace
} // namespace qorex
