// The scaler's rounding and saturation, the bounded byte helpers and the
// growable array.

#include "text/engine/fonts/core/BoundedBytes.h"
#include "text/engine/fonts/math/FixedMath.h"
#include "text/engine/fonts/math/GrowableArray.h"
#include "tests/text/engine/fonts/FontTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace fontengine {
namespace {

// Pins exact integer results, because a changed tie rule or saturation limit may move a value by a
// single unit. Functions taking two 32-bit operands share one table and one loop; those with other
// signatures are called directly. The array tests hand the container the address of an error word
// and read it back, so refused operations are judged by return value, error word and unchanged
// contents together. The order of calls matters there, since each step builds on the elements left
// by the one before.
constexpr int32_t kMax = 0x7FFFFFFF;
// One unit further from zero than kMax, so negative saturation is not simply -kMax.
constexpr int32_t kMin = int32_t(0x80000000);

struct BinaryCase {
    const char* name;
    // A plain function pointer, so a function fits in the table only if it takes and returns
    // 32-bit integers.
    int32_t (*op)(int32_t, int32_t);
    int32_t a, b, expected;
};

const BinaryCase kBinaryCases[] = {
    {"fixedMultiply 0.5*0.5", fixedMultiply, 0x8000, 0x8000, 0x4000},
    {"fixedMultiply saturates", fixedMultiply, kMax, 0x20000, kMax},
    {"fixedMultiply saturates negative", fixedMultiply, kMin, 0x20000, kMin},
    // 1/65536 * 0.5: exactly half a unit, ties go toward +inf.
    {"fixedMultiply tie up", fixedMultiply, 1, 0x8000, 1},
    {"fixedMultiply negative tie up", fixedMultiply, -1, 0x8000, 0},
    {"fixedDivide 1/0", fixedDivide, 1, 0, kMax},
    {"fixedDivide -1/0", fixedDivide, -1, 0, kMin},
    {"fixedDivide 0/0", fixedDivide, 0, 0, kMax},
    {"fixedDivide 1/2", fixedDivide, 0x10000, 0x20000, 0x8000},
    {"fixedDivide 1/3", fixedDivide, 0x10000, 0x30000, 0x5555},
    {"fixedDivide 2/3", fixedDivide, 0x20000, 0x30000, 0xAAAB},
    {"fixedDivide -2/3", fixedDivide, -0x20000, 0x30000, -0xAAAB},
    // 1/2 unit exactly: 1 / 2^17; ties toward +inf for both signs.
    {"fixedDivide tie", fixedDivide, 1, 0x20000, 1},
    {"fixedDivide negative tie", fixedDivide, -1, 0x20000, 0},
    {"fixedDivide overflow", fixedDivide, 0x7FFF0000, 0x100, kMax},
    {"fixedDivide negative overflow", fixedDivide, 0x7FFF0000, -0x100, kMin},
    {"fracMultiply 0.5*0.5", fracMultiply, 0x20000000, 0x20000000, 0x10000000},
    {"fracMultiply frac by fixed", fracMultiply, 0x40000000, 0x30000, 0x30000},
    {"fracDivide 1/2", fracDivide, 0x10000, 0x20000, 0x20000000},
    {"fracDivide by 0", fracDivide, -5, 0, kMin},
    {"fixedMultiply11 halves up", fixedMultiply11, 1, 1024, 1},
    {"fixedMultiply11 negative half", fixedMultiply11, -1, 1024, 0},
    {"fixedMultiply11 saturates", fixedMultiply11, kMax, kMax, kMax},
    {"fixedMultiply11 saturates negative", fixedMultiply11, kMin, kMax, kMin},
    // -3 x 0.5 = -1.5 units rounds toward +inf to -1; 2^42 - 1 still fits.
    {"fixedMultiply11 -3 x 0.5", fixedMultiply11, -3, 1024, -1},
    {"fixedMultiply11 largest product", fixedMultiply11, 0x7FFFFF, 0x80000, 0x7FFFFF00},
    {"fixedDivide11 1/0", fixedDivide11, 1, 0, kMax},
    {"fixedDivide11 -1/0", fixedDivide11, -1, 0, kMin},
    {"fixedDivide11 1/2", fixedDivide11, 2048, 4096, 1024},
    {"fixedDivide11 2/3", fixedDivide11, 4096, 6144, 1365},
    {"fixedDivide11 -2/3", fixedDivide11, -4096, 6144, -1365},
    // 1/4096 is half a unit: ties toward +inf for both signs.
    {"fixedDivide11 tie", fixedDivide11, 1, 4096, 1},
    {"fixedDivide11 negative tie", fixedDivide11, -1, 4096, 0},
    {"fixedDivide11 overflow", fixedDivide11, 0x40000000, 1, kMax},
    {"fixedDivide11 negative overflow", fixedDivide11, 0x40000000, -1, kMin},
    {"multiply2Dot14 1*1", multiply2Dot14, 0x4000, 0x4000, 0x4000},
    {"multiply2Dot14 -0.5*0.5", multiply2Dot14, -0x2000, 0x2000, -0x1000},
    // Both paths of the 26.6 multiply round the same way.
    {"multiply26Dot6 32-bit path", multiply26Dot6, 46340, 46340, 33553056},
    {"multiply26Dot6 64-bit path", multiply26Dot6, 46341, 46341, 33554504},
    {"multiply26Dot6 32-bit negative", multiply26Dot6, -46340, 46340, -33553056},
    {"multiply26Dot6 64-bit negative", multiply26Dot6, -46341, 46341, -33554504},
    {"multiply26Dot6 rounding", multiply26Dot6, 3, 11, 1},
    {"divide26Dot6 1/2", divide26Dot6, 64, 128, 32},
    {"divide26Dot6 truncates", divide26Dot6, -1, 3, -21},
    {"divide26Dot6 saturates", divide26Dot6, 1 << 26, 1, kMax},
    {"divide26Dot6 by 0", divide26Dot6, -1, 0, kMin},
};

TEST(FixedMath, BinaryOperationsRoundAndSaturate)
{
    for (const auto& c : kBinaryCases)
        EXPECT_EQ(c.op(c.a, c.b), c.expected) << c.name;
}

TEST(FixedMath, SquareRootsMultiplyDivideAndMultiplesOfThree)
{
    EXPECT_EQ(fracSquareRoot(0x10000000), 0x20000000);  // sqrt(0.25) = 0.5
    EXPECT_EQ(fracSquareRoot(0x40000000), 0x40000000);
    EXPECT_EQ(fracSquareRoot(2), 46341);                 // sqrt(2 * 2^30) = 46340.95
    // A negative input has no root and yields kMin, a value no real root can take.
    EXPECT_EQ(fracSquareRoot(-1), kMin);
    // Here the fraction is dropped, 113511.68 becoming 113511, whereas fracSquareRoot above rounds
    // 46340.95 up to 46341.
    EXPECT_EQ(squareRoot64(int64_t(3) << 32), 113511);   // 16.16 sqrt(3) rounded down
    EXPECT_EQ(squareRoot64(-4), kMin);
    // The root of 2^63 is about 3.04 billion, more than 32 signed bits hold, so it saturates.
    EXPECT_EQ(squareRoot64(INT64_MAX), kMax);
    EXPECT_EQ(divide64By32(int64_t(5) << 32, 2), kMax);
    // 3.5 goes to 4 and, on the next line, -3.5 goes to -3: ties move toward +inf, not away from
    // zero.
    EXPECT_EQ(divide64By32(7, 2), 4);
    EXPECT_EQ(divide64By32(-7, 2), -3);
    EXPECT_EQ(divide64By32(-7, 0), kMin);
    EXPECT_EQ(multiplyDivide(7, 1, 2), 4);    // halves away from zero
    EXPECT_EQ(multiplyDivide(-7, 1, 2), -4);
    EXPECT_EQ(multiplyDivide(kMax, kMax, 1), kMax);
    // With a zero divisor the sign of the product decides, and a zero product counts as positive.
    EXPECT_EQ(multiplyDivide(3, 0, 0), kMax);
    EXPECT_EQ(multiplyDivide(-3, 1, 0), kMin);
    // The layout engine's multiply-divide differs only on negative ties.
    EXPECT_EQ(multiplyDivideTiesUp(7, 1, 2), 4);
    EXPECT_EQ(multiplyDivideTiesUp(-7, 1, 2), -3);
    EXPECT_EQ(multiplyDivideTiesUp(7, -1, 2), -3);
    // The sign that matters is that of the whole quotient: two negatives make +3.5, which rounds
    // to 4.
    EXPECT_EQ(multiplyDivideTiesUp(-7, 1, -2), 4);
    EXPECT_EQ(multiplyDivideTiesUp(-8, 1, 3), -3);  // -2.67
    EXPECT_EQ(multiplyDivideTiesUp(kMax, kMax, 1), kMax);
    EXPECT_EQ(multiplyDivideTiesUp(kMin, kMax, 1), kMin);
    EXPECT_EQ(multiplyDivideTiesUp(3, 0, 0), kMax);
    EXPECT_EQ(multiplyDivideTiesUp(-3, 1, 0), kMin);
    // Font units to 21.11 pixels: 1000 units at 12 px over 2048 units per em.
    EXPECT_EQ(multiplyDivideTiesUp(1000 << 11, 12 << 11, 2048 << 11), 12000);
    EXPECT_EQ(divide2Dot14(1, 2), 0x2000);
    // Unlike the 32-bit divisions, this one does not saturate: 3 x 0x4000 is 0xC000, which reads
    // back as -1.0.
    EXPECT_EQ(divide2Dot14(3, 1), int16_t(0xC000));  // 3.0 wraps in 2.14

    // The negative inputs matter most: down means toward -inf, so -1 gives -3, where truncating
    // division would give 0.
    struct Three {
        int32_t in, down, up;
    } const threes[] = {{4, 3, 6}, {-4, -6, -3}, {6, 6, 6}, {-6, -6, -6}, {0, 0, 0}, {-1, -3, 0}, {1, 0, 3}};
    for (auto t : threes) {
        EXPECT_EQ(roundDownToMultipleOf3(t.in), t.down) << t.in;
        EXPECT_EQ(roundUpToMultipleOf3(t.in), t.up) << t.in;
    }
}

TEST(FixedMath, MatricesAndPathBox)
{
    // The font matrix (2.30) scaled by a user transform (16.16).
    Matrix2 fontMatrix{kFracOne / 2, 0, kFracOne / 4, kFracOne};
    Matrix2 user{0x20000, 0x10000, 0, 0x30000};
    // The font matrix is the left factor, so d = 0.25 x 1 + 1 x 3 = 3.25, or 0x34000. With the
    // factors swapped, a would be 1.25 instead of 1.
    Matrix2 m = multiplyFracByFixed(fontMatrix, user);
    EXPECT_EQ(m.a, 0x10000);
    EXPECT_EQ(m.b, 0x8000);
    EXPECT_EQ(m.c, 0x8000);
    EXPECT_EQ(m.d, 0x34000);

    Matrix2x3 t{0x10000, 0, 0x50000, 0, 0x10000, -0x20000};
    // The result replaces t, and its translation is transformed as well: tx = 2 x 5 = 10 and ty =
    // 1 x 5 + 1 x -2 = 3.
    multiplyInto(Matrix2{0x20000, 0, 0x10000, 0x10000}, t);
    EXPECT_EQ(t.a, 0x20000);
    EXPECT_EQ(t.tx, 0xA0000);
    EXPECT_EQ(t.c, 0x10000);
    EXPECT_EQ(t.d, 0x10000);
    EXPECT_EQ(t.ty, 0x30000);

    // Within each row the two entries are at most 33 units of 1/65536 apart; in the refused matrix
    // below they are 34 and 65536 apart.
    EXPECT_TRUE(isNearDiagonal({0x10000, 0x10000 - 33, 0, 5}));
    EXPECT_FALSE(isNearDiagonal({0x10000, 0x10000 - 34, 0, 0x10000}));
    EXPECT_TRUE(isUniformScale({0x20000, 0, 0, 0x20000}));
    // Equal entries are not enough: a scale of -2 on both axes is a half turn and is refused.
    EXPECT_FALSE(isUniformScale({-0x20000, 0, 0, -0x20000}));
    EXPECT_TRUE(isIdentity({0x10000, 0, 0, 0x10000}));
    EXPECT_FALSE(isIdentity({0x10000, 1, 0, 0x10000}));

    PathBox box;
    const int32_t square[][2] = {{0, 0}, {10, 0}, {10, 20}, {0, 20}};
    for (int i = 0; i < 4; ++i) {
        box.add(square[i][0], square[i][1]);
        // The index wraps to corner 0 because the area is summed edge by edge and needs a closed
        // contour.
        box.addArea(square[i][0], square[i][1], square[(i + 1) % 4][0], square[(i + 1) % 4][1]);
    }
    EXPECT_EQ(box.xMin, 0);
    EXPECT_EQ(box.yMax, 20);
    EXPECT_EQ(box.area, 400);  // twice the area, counter-clockwise positive
}

TEST(BoundedBytes, CopyCompareAndLength)
{
    // Zeroed so that the three bytes copied next are followed by the terminator EXPECT_STREQ
    // needs.
    char out[4] = {};
    EXPECT_EQ(checkedCopy(out, 4, "abc", 3), 0);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(checkedCopy(nullptr, 4, "abc", 3), -1);
    // A copy that does not fit fails as a whole; the next check shows that not even the first two
    // bytes were written.
    EXPECT_EQ(checkedCopy(out, 2, "xyz", 3), -2);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(boundedCompare("ab", 2, "abc", 3), -1);
    // The comparison is not symmetric: a longer first string equals the second when it begins with
    // it, while a shorter first string, as above, is less.
    EXPECT_EQ(boundedCompare("abcd", 4, "abc", 3), 0);
    EXPECT_GT(boundedCompare("abd", 3, "abc", 3), 0);
    EXPECT_EQ(boundedLength("abc", 10), 3u);
    // The bound ends the count before the terminator is reached.
    EXPECT_EQ(boundedLength("abc", 2), 2u);
    EXPECT_EQ(boundedLength(nullptr, 5), 0u);
    EXPECT_EQ(boundedLength("abc", 0), 0u);
}

TEST(GrowableArray, GrowsByStepAndReportsBadIndexes)
{
    uint32_t error = 0;
    GrowableArray<int32_t> array(systemHeapContext(), &error);
    for (int32_t i = 0; i < 11; ++i)
        ASSERT_TRUE(array.append(i * 10));
    // The eleventh element no longer fits in the first ten places, so the capacity grows to 20.
    EXPECT_EQ(array.capacity(), 20u);
    ASSERT_TRUE(array.insert(0, -1));
    // After the insertion index 5 holds 40; removing it moves 50 down into its place.
    ASSERT_TRUE(array.remove(5));
    EXPECT_EQ(array.count(), 11u);
    EXPECT_EQ(array.at(0), -1);
    EXPECT_EQ(array.at(5), 50);
    EXPECT_EQ(error, 0u);

    // Past the count: kind 2 and a zeroed scratch element, never element 0.
    int32_t& scratch = array.at(11);
    EXPECT_EQ(errorKind(error), 2u);
    EXPECT_EQ(scratch, 0);
    // Writes through the scratch reference must neither reach a real element nor show up in the
    // next bad access, which reads 0 again.
    scratch = 99;
    EXPECT_EQ(array.at(0), -1);
    EXPECT_EQ(array.at(20), 0);

    struct Bad {
        const char* name;
        bool (*op)(GrowableArray<int32_t>&);
        uint32_t code;
    } const bad[] = {
        {"insert past the count", [](GrowableArray<int32_t>& a) { return a.insert(a.count() + 1, 0); },
         errors::kArrayInsertIndex},
        {"remove at the count", [](GrowableArray<int32_t>& a) { return a.remove(a.count()); },
         errors::kArrayRemoveIndex},
    };
    for (const auto& b : bad) {
        // Cleared for each row, so that a code left by an earlier failure cannot satisfy the
        // check.
        error = 0;
        EXPECT_FALSE(b.op(array)) << b.name;
        EXPECT_EQ(error, b.code) << b.name;
        EXPECT_EQ(array.count(), 11u) << b.name;
    }
    // Reserving below the count cuts it.
    error = 0;
    // The call returns true although it drops elements; only the error word tells the caller that
    // data was lost.
    EXPECT_TRUE(array.reserve(4));
    EXPECT_EQ(errorKind(error), 2u);
    EXPECT_EQ(array.count(), 4u);
    EXPECT_EQ(array.at(3), 20);
}

TEST(GrowableArray, SetCountKeepsWhatWasWrittenWithinTheCapacity)
{
    uint32_t error = 0;
    GrowableArray<int32_t> array(systemHeapContext(), &error);
    ASSERT_TRUE(array.reserve(8));
    ASSERT_TRUE(array.append(7));
    // Elements 1 to 7 are written beyond the count of 1 but inside the reserved 8; setCount then
    // takes them in without clearing them.
    for (int32_t i = 1; i < 8; ++i)
        array.data()[i] = i * 3;
    ASSERT_TRUE(array.setCount(8));
    EXPECT_EQ(array.count(), 8u);
    EXPECT_EQ(array.at(0), 7);
    EXPECT_EQ(array.at(7), 21);
    // Past the capacity: refused, the count and elements as they were.
    EXPECT_FALSE(array.setCount(9));
    EXPECT_EQ(array.count(), 8u);
    EXPECT_EQ(array.at(7), 21);
    ASSERT_TRUE(array.setCount(2));
    EXPECT_EQ(array.count(), 2u);
    EXPECT_EQ(array.at(1), 3);
    // The refused setCount(9) is reported by its return value alone and leaves the error word
    // untouched.
    EXPECT_EQ(error, 0u);
}

TEST(GrowableArray, FailedGrowthLeavesTheArrayAsItWas)
{
    testing::FailingContext failing;
    uint32_t error = 0;
    {
        // The inner scope destroys the array before the live allocations are counted below.
        GrowableArray<int16_t> array(failing.get(), &error);
        for (int16_t i = 0; i < 10; ++i)
            ASSERT_TRUE(array.append(i));
        // Set only once the ten places are full, so that the next request, the one made by the
        // eleventh append, is the one refused.
        failing.failAt = failing.calls;
        EXPECT_FALSE(array.append(10));
        EXPECT_EQ(error, errors::kArrayNoMemory);
        EXPECT_EQ(array.count(), 10u);
        EXPECT_EQ(array.at(9), 9);
    }
    // Zero shows that the block kept after the failed growth was still released.
    EXPECT_EQ(failing.live, 0);
}

} // namespace
} // namespace fontengine
