// Number and Boolean natives: the RangeErrors of bad radixes and precisions
// with their arguments, the forms they hand on, and the conversions behind
// Number(x) and Boolean(x).

#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/natives/NumberNatives.h"
#include "vm/core/oxmcore/CompatibilityRecord.h"
#include "vm/core/strings/String.h"

#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/ScriptErrorExpect.h"

#include <bit>
#include <cmath>
#include <string>

namespace qorex::test {
namespace {

using NumberNativesTest = CoreTest;
using Mode = DoubleToStringMode;

TEST_P(NumberNativesTest, BadRadixRaisesRangeError1003)
{
    // 37 and 1 lie just outside the valid 2 to 36. The smallest int is written as a subtraction
    // because 2147483648 does not fit an int: negating it would give a wider type, and the list
    // could not be deduced as int.
    for (int32_t radix : { 37, 1, 0, -1, -2147483647 - 1 }) {
        std::string text = std::to_string(radix);
        expectScriptError(core(), [&] { NumberNatives::_numberToString(core(), 255, radix); }, BuiltinClassId::RangeError,
                          1003, { text });
    }
}

TEST_P(NumberNativesTest, ToStringInRadix)
{
    struct Case { double value; int32_t radix; const char* text; };
    // In radixes other than 10 the fraction is cut off towards zero: -255.9 gives "-ff", where
    // rounding down would give -256, and 0.5 gives "0". Radix 10 keeps the fraction. NaN with
    // radix 37 returns text, though 255 with 37 raises an error, so the value must be looked at
    // before the radix.
    const Case cases[] = {
        { 255, 16, "ff" }, { -255.9, 16, "-ff" }, { 0.5, 2, "0" }, { 0.1, 10, "0.1" }, { 35, 36, "z" },
        { NAN, 2, "NaN" }, { -INFINITY, 36, "-Infinity" }, { NAN, 37, "NaN" },   // non-finite values ignore the radix
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8Of(NumberNatives::_numberToString(core(), c.value, c.radix)), c.text) << c.value << " " << c.radix;
}

TEST_P(NumberNativesTest, BadPrecisionRaisesRangeError1002)
{
    struct Case { int32_t precision; Mode mode; const char* low; const char* high; };
    // Fixed and Exponential take 0 to 20, Precision takes 1 to 21, and the rows sit just outside
    // these ranges. Precision 0 is therefore an error here but valid for the other two modes. The
    // error carries the bad value and both limits as text.
    const Case cases[] = {
        { 21, Mode::Fixed, "0", "20" }, { -1, Mode::Fixed, "0", "20" }, { 0, Mode::Precision, "1", "21" },
        { 22, Mode::Precision, "1", "21" }, { 21, Mode::Exponential, "0", "20" }, { -2147483647 - 1, Mode::Exponential, "0", "20" },
    };
    CompatibilityRecord compatibility;
    for (const Case& c : cases) {
        std::string text = std::to_string(c.precision);
        expectScriptError(core(), [&] { NumberNatives::_convert(core(), 1.5, c.precision, c.mode, compatibility); },
                          BuiltinClassId::RangeError, 1002, { text, c.low, c.high });
    }
}

TEST_P(NumberNativesTest, ConvertAtTheBoundsAndUnderTheFixedBit)
{
    CompatibilityRecord without, with;
    with.low = uint16_t(NumberNatives::kFixedFormCompatibility);
    struct Case { double value; int32_t precision; Mode mode; const CompatibilityRecord& compatibility; const char* text; };
    // The double nearest 1.005 is slightly below it, hence "1.00". Without the bit, 0.4 at 0
    // digits keeps a bare point and 0.0009 at 2 digits gives "0.01"; with it they are "0" and
    // "0.00". Precision 21 counts the leading 1, so 20 zeros follow. 9.5 with no digits stays at 9
    // and is not rounded up to 1e+1.
    const Case cases[] = {
        { 1.005, 2, Mode::Fixed, without, "1.00" },
        { 0.5, 20, Mode::Fixed, without, "0.50000000000000000000" },
        { 0.4, 0, Mode::Fixed, without, "0." },
        { 0.4, 0, Mode::Fixed, with, "0" },
        { 0.0009, 2, Mode::Fixed, without, "0.01" },
        { 0.0009, 2, Mode::Fixed, with, "0.00" },
        { 12345, 2, Mode::Precision, without, "1.2e+4" },
        { 1, 21, Mode::Precision, without, "1.00000000000000000000" },
        { 9.5, 0, Mode::Exponential, without, "9e+0" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8Of(NumberNatives::_convert(core(), c.value, c.precision, c.mode, c.compatibility)), c.text)
            << c.value << " " << c.precision;
}

TEST(NumberNatives, MinValueIsTheSmallestSubnormal)
{
    // Bit pattern 1 is the smallest positive double. Comparing bits keeps it apart from zero even
    // where arithmetic flushes subnormals.
    EXPECT_EQ(std::bit_cast<uint64_t>(NumberNatives::_minValue()), 1u);
}

TEST_P(NumberNativesTest, NumberAndBooleanConversions)
{
    // With a count of 0 the argument pointer is null and must not be read.
    EXPECT_EQ(NumberNatives::construct(core(), nullptr, 0), makeIntegerAtom(0));
    EXPECT_EQ(BooleanNatives::construct(core(), nullptr, 0), kFalseAtom);
    // The spaces are dropped and the hex prefix is honoured: 1 * 16 + 15 is 31. Boolean goes by
    // the length alone, so this text is true and the empty string below is false.
    Atom text[] = { core()->strings().newStringLatin1(" 0x1F ")->toAtom() };
    EXPECT_EQ(NumberNatives::construct(core(), text, 1), makeIntegerAtom(31));
    EXPECT_EQ(BooleanNatives::construct(core(), text, 1), kTrueAtom);
    Atom half[] = { core()->strings().newStringLatin1("0.5")->toAtom() };
    Atom number = NumberNatives::construct(core(), half, 1);
    // 0.5 cannot be an integer atom. ASSERT ends the test here if the atom is no double, because
    // the next line unboxes it as one.
    ASSERT_TRUE(isDoubleAtom(number));
    EXPECT_EQ(boxedDoubleValue(number), 0.5);
    Atom empty[] = { core()->strings().emptyString()->toAtom() };
    EXPECT_EQ(BooleanNatives::construct(core(), empty, 1), kFalseAtom);
    Atom nan[] = { core()->doubleToAtom(NAN) };
    EXPECT_EQ(BooleanNatives::construct(core(), nan, 1), kFalseAtom);
}

QX_CORE_TEST_MODES(NumberNativesTest);

} // namespace
} // namespace qorex::test
