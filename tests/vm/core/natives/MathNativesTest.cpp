// Math natives: round at the edges of the double format, min and max with
// signed zeros and NaN, the two-argument forms under compatibility bit 0x400,
// and Math used as a function or constructor.

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/natives/MathNatives.h"
#include "vm/core/oxmcore/CompatibilityRecord.h"
#include "vm/core/strings/String.h"

#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/ScriptErrorExpect.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace qorex::test {
namespace {

// Same value, same sign of zero, or both NaN.
::testing::AssertionResult sameDouble(double actual, double expected)
{
    // Comparing with == would take 0.0 and -0.0 as equal and NaN as unequal to itself. The bit
    // patterns tell the zeros apart, and the second half accepts two NaNs whatever their sign or
    // payload.
    if (std::bit_cast<uint64_t>(actual) == std::bit_cast<uint64_t>(expected) || (std::isnan(actual) && std::isnan(expected)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual << (std::signbit(actual) ? " (negative)" : "") << ", expected "
                                         << expected << (std::signbit(expected) ? " (negative)" : "");
}

TEST(MathNatives, RoundIsExactAtEveryMagnitude)
{
    struct Case { double in, out; };
    // Halves go towards positive infinity, so 2.5 gives 3 but -2.5 gives -2. Inputs from -0.5 up
    // to -0.0 must give -0.0: floor(-0.2 + 0.5) would be +0.0, which sameDouble rejects.
    const Case cases[] = {
        { 0.49999999999999994, 0 },   // x + 0.5 rounds up to 1
        { 0.5, 1 }, { 1.5, 2 }, { 2.5, 3 }, { -2.5, -2 }, { -1.5, -1 }, { -1.5000000000000002, -2 },
        { -0.5, -0.0 }, { -0.2, -0.0 }, { -0.0, -0.0 }, { 0.0, 0.0 }, { -0.5000000000000001, -1 },
        { 4503599627370495.5, 4503599627370496 },         // 2^52 - 0.5
        { 4503599627370497.0, 4503599627370497 },         // 2^52 + 1: x + 0.5 rounds to even
        { 9007199254740991.0, 9007199254740991 },         // 2^53 - 1
        { -4503599627370497.0, -4503599627370497 },
        { 1.7976931348623157e308, 1.7976931348623157e308 },
        { INFINITY, INFINITY }, { -INFINITY, -INFINITY }, { NAN, NAN },
    };
    for (const Case& c : cases)
        EXPECT_TRUE(sameDouble(MathNatives::round(c.in), c.out)) << "round(" << c.in << ")";
}

TEST(MathNatives, AbsClearsTheSign)
{
    // -0.0 < 0 is false, so an abs that negates on that test would hand -0.0 back unchanged.
    EXPECT_TRUE(sameDouble(MathNatives::abs(-0.0), 0.0));
    EXPECT_TRUE(sameDouble(MathNatives::abs(-INFINITY), INFINITY));
    // The result needs to be NaN; its sign bit is not checked.
    EXPECT_TRUE(std::isnan(MathNatives::abs(-NAN)));
}

using MathNativesTest = CoreTest;

TEST_P(MathNativesTest, MinAndMaxOverTheRest)
{
    const double nan = NAN;
    struct Case {
        double x, y;
        std::vector<Atom> rest;
        double min, max;
    };
    // Atoms in the rest are converted to numbers: the string "-7" takes part as -7, and undefined
    // becomes NaN, which makes both results NaN even though a 0 follows it. The last two rows put
    // the deciding zero in the rest, so the sign has to be compared there as well as between x and
    // y.
    const Case cases[] = {
        { 0.0, -0.0, {}, -0.0, 0.0 },
        { -0.0, 0.0, {}, -0.0, 0.0 },
        { INFINITY, INFINITY, {}, INFINITY, INFINITY },        // min() with the declared defaults
        { -INFINITY, -INFINITY, {}, -INFINITY, -INFINITY },    // max()
        { 3, 1, { makeIntegerAtom(2), core()->strings().newStringLatin1("-7")->toAtom() }, -7, 3 },
        { 1, 2, { kUndefinedAtom, makeIntegerAtom(0) }, nan, nan },
        { nan, 1, {}, nan, nan },
        { 1, nan, {}, nan, nan },
        { 0.0, 0.0, { core()->doubleToAtom(-0.0) }, -0.0, 0.0 },
        { -0.0, -0.0, { makeIntegerAtom(0) }, -0.0, 0.0 },
    };
    for (const Case& c : cases) {
        // For an empty rest data() may be null, so the natives have to go by the count of 0.
        auto n = int32_t(c.rest.size());
        EXPECT_TRUE(sameDouble(MathNatives::min(core(), c.x, c.y, c.rest.data(), n), c.min)) << c.x << ", " << c.y;
        EXPECT_TRUE(sameDouble(MathNatives::max(core(), c.x, c.y, c.rest.data(), n), c.max)) << c.x << ", " << c.y;
    }
}

TEST(MathNatives, TwoArgumentFormsHonourTheSignedZeroBit)
{
    CompatibilityRecord without, with;
    with.low = uint16_t(MathNatives::kSignedZeroMinMax);
    struct Case {
        double x, y;
        // A reference, so both records must outlive the table.
        const CompatibilityRecord& compatibility;
        double min, max;
    };
    // Without the bit, two zeros compare equal and the second argument is the result: (-0.0, 0.0)
    // gives 0.0 for min and max alike, and (0.0, -0.0) gives -0.0 for both. With the bit, min is
    // -0.0 and max is 0.0 in either order. The bit leaves NaN alone: one NaN on either side still
    // makes the result NaN.
    const Case cases[] = {
        { -0.0, 0.0, without, 0.0, 0.0 },
        { -0.0, 0.0, with, -0.0, 0.0 },
        { 0.0, -0.0, without, -0.0, -0.0 },
        { 0.0, -0.0, with, -0.0, 0.0 },
        { NAN, 1, with, NAN, NAN },
        { 1, NAN, with, NAN, NAN },
        { 1, 2, without, 1, 2 },
        { -INFINITY, INFINITY, without, -INFINITY, INFINITY },
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(sameDouble(MathNatives::_min(c.x, c.y, c.compatibility), c.min)) << c.x << ", " << c.y;
        EXPECT_TRUE(sameDouble(MathNatives::_max(c.x, c.y, c.compatibility), c.max)) << c.x << ", " << c.y;
    }
}

TEST_P(MathNativesTest, MathIsNeitherFunctionNorConstructor)
{
    // The two uses have their own error numbers, 1075 for a call and 1076 for construction, so one
    // shared error would fail here.
    expectScriptError(core(), [&] { MathNatives::call(core()); }, BuiltinClassId::TypeError, 1075);
    expectScriptError(core(), [&] { MathNatives::construct(core()); }, BuiltinClassId::TypeError, 1076);
}

QX_CORE_TEST_MODES(MathNativesTest);

} // namespace
} // namespace qorex::test
