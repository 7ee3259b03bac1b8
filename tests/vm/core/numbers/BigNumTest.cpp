/*
 * Checks big integer arithmetic, digit division, rounding to double and the storage limit against
 * identities and results known exactly. Small helpers build operands from powers of two and 64-bit
 * values, and return them by value. Most operations change their receiver and report by a bool
 * whether the result fitted, while addOrSubtract takes two operands and writes a third. The
 * helpers check that bool with EXPECT, so a failure inside one is reported and the test goes on.
 */
#include "vm/core/numbers/BigNum.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace qorex;

namespace {

// Shifts a single bit into place, so the result has exponent + 1 bits. The exponent has to stay
// below the storage size in bits, or the EXPECT here fails.
BigNum powerOfTwo(uint32_t exponent)
{
    BigNum n;
    n.setValue(1);
    EXPECT_TRUE(n.shiftLeft(exponent));
    return n;
}

BigNum sum(const BigNum& a, const BigNum& b)
{
    BigNum n;
    EXPECT_TRUE(n.addOrSubtract(a, b, false));
    return n;
}

// The last argument selects subtraction. The operands may come in either order: the result is the
// larger minus the smaller, with no sign.
BigNum difference(const BigNum& a, const BigNum& b)
{
    BigNum n;
    EXPECT_TRUE(n.addOrSubtract(a, b, true));
    return n;
}

BigNum value(uint64_t v)
{
    BigNum n;
    n.setValue(v);
    return n;
}

TEST(BigNum, ArithmeticIdentities)
{
    BigNum a;
    ASSERT_TRUE(a.setFromDouble(1e300));
    EXPECT_EQ(a.toDouble(), 1e300);
    BigNum b;
    // The factor 65536 only moves the binary exponent, so no rounding is added, and it makes b
    // about 8.1e20. That is more than 64 bits, so b takes three 32-bit words.
    ASSERT_TRUE(b.setFromDouble(12345678901234567.0 * 65536));

    BigNum product = a;
    ASSERT_TRUE(product.multiply(b));
    // 1e300 has 997 bits in 32 words and b has 70 bits in 3. The product has 1067 bits, which fit
    // in 34 words, so the empty 35th must not be counted.
    EXPECT_EQ(product.numWords(), a.numWords() + b.numWords() - 1);   // trimmed
    BigNum total = sum(a, b);
    EXPECT_EQ(BigNum::compare(difference(total, b), a), 0);
    EXPECT_EQ(BigNum::compare(difference(b, total), a), 0);   // larger minus smaller
    EXPECT_EQ(BigNum::compare(a, total), -1);
    EXPECT_EQ(BigNum::compare(total, a), 1);

    BigNum shifted = a;
    ASSERT_TRUE(shifted.shiftLeft(77));
    // 1e300 is a little under 2^997, so 77 more bits pass 2^1024 and both sides are infinity. Only
    // the conversion overflows; the number itself is intact, as shifting back shows.
    EXPECT_EQ(shifted.toDouble(), std::ldexp(1e300, 77) == INFINITY ? INFINITY : std::ldexp(1e300, 77));
    shifted.shiftRight(77);
    EXPECT_EQ(BigNum::compare(shifted, a), 0);
    // Shifting out more bits than the number has leaves a proper zero.
    shifted.shiftRight(5000);
    EXPECT_TRUE(shifted.isZero());

    BigNum tens = value(1);
    for (int i = 0; i < 22; ++i)
        ASSERT_TRUE(tens.multiplyAdd(10, 0));
    // 10^22 is the largest power of ten that a double holds exactly, so the comparison involves no
    // rounding.
    EXPECT_EQ(tens.toDouble(), 1e22);
    BigNum small = value(5);
    // Multiplies first and then adds: 5 * 3 + 7 = 22.
    ASSERT_TRUE(small.multiplyAdd(3, 7));
    EXPECT_EQ(BigNum::compare(small, value(22)), 0);
}

TEST(BigNum, DivideDigit)
{
    struct Case { uint64_t dividend, divisor; int digit; uint64_t remainder; };
    // divideDigit returns a quotient of 0 to 9 and leaves the remainder in the dividend. The
    // larger rows sit just below a quotient of 9. With 9 * 2^32 over 2^32 + 1 the top words alone
    // suggest 9, but nine divisors are 9 too many, so the digit is 8. The row ending in - 1 leaves
    // the largest possible remainder, divisor minus one.
    const Case cases[] = {
        { 95, 10, 9, 5 }, { 9, 10, 0, 9 }, { 10, 10, 1, 0 },
        { 0xFFFFFFFFFFull, 0x1C71C71C72ull, 8, 0xFFFFFFFFFFull - 8 * 0x1C71C71C72ull },
        { 0x100000000ull * 9, 0x100000001ull, 8, 0x100000000ull * 9 - 8 * 0x100000001ull },
        { 0x0FFFFFFFFFFFFFFFull * 9 - 1, 0x0FFFFFFFFFFFFFFFull, 8, 0x0FFFFFFFFFFFFFFFull - 1 },
        { 0xFFFFFFFF00000000ull, 0x1C71C71C71C71C72ull, 8, 0xFFFFFFFF00000000ull - 8 * 0x1C71C71C71C71C72ull },
    };
    for (const auto& c : cases) {
        BigNum r = value(c.dividend);
        EXPECT_EQ(r.divideDigit(value(c.divisor)), c.digit) << c.dividend;
        EXPECT_EQ(BigNum::compare(r, value(c.remainder)), 0) << c.dividend;
    }
    // Many words: (7 * 2^2000 + 5) / 2^2000.
    BigNum r = powerOfTwo(2000);
    // Turns 2^2000 into 7 * 2^2000 + 5, so the digit 7 and the remainder 5 are known without
    // another division.
    ASSERT_TRUE(r.multiplyAdd(7, 5));
    EXPECT_EQ(r.divideDigit(powerOfTwo(2000)), 7);
    EXPECT_EQ(BigNum::compare(r, value(5)), 0);
}

TEST(BigNum, ToDoubleRoundsToNearestEven)
{
    struct Case { uint32_t exponent; uint64_t low; double expected; };
    // Doubles near 2^80 are 2^28 apart, so adding 2^27 is an exact tie and stays on the even
    // value, while one more goes up a full step. Near 2^53 the step is 2: 2^53 + 3 lies between +
    // 2 and + 4 and goes to + 4, whose mantissa is even.
    const Case cases[] = {
        { 53, 1, 9007199254740992.0 },          // tie, even stays
        { 53, 3, 9007199254740996.0 },          // tie, odd goes up
        { 80, uint64_t(1) << 27, std::ldexp(1.0, 80) },                                  // tie
        { 80, (uint64_t(1) << 27) + 1, std::ldexp(1.0, 80) + std::ldexp(1.0, 28) },      // above the tie
        { 200, 1, std::ldexp(1.0, 200) },       // sticky far below
    };
    for (const auto& c : cases) {
        BigNum n = sum(powerOfTwo(c.exponent), value(c.low));
        EXPECT_EQ(n.toDouble(), c.expected) << c.exponent << " + " << c.low;
    }
    // 2^200 + 2^147 + 1: a tie broken by a sticky bit in a low word.
    BigNum n = sum(sum(powerOfTwo(200), powerOfTwo(147)), value(1));
    // The step at 2^200 is 2^148, so 2^147 alone would be a tie and stay. The 1 at the very bottom
    // has to be noticed for the result to go up.
    EXPECT_EQ(n.toDouble(), std::ldexp(1.0, 200) + std::ldexp(1.0, 148));

    // Around the top of the range: 2^1024 - 2^970 is halfway to 2^1024.
    BigNum top = powerOfTwo(1024);
    EXPECT_EQ(top.toDouble(), INFINITY);
    BigNum halfway = difference(top, powerOfTwo(970));
    // The largest double is 2^1024 - 2^971. The tie between it and 2^1024 goes up to infinity, and
    // one less falls back to the largest double.
    EXPECT_EQ(halfway.toDouble(), INFINITY);
    BigNum below = difference(halfway, value(1));
    EXPECT_EQ(below.toDouble(), 1.7976931348623157e308);
}

TEST(BigNum, NeverWritesPastItsStorage)
{
    // Sets the highest bit of the last word, so any growth at all needs a word that is not there.
    BigNum n = powerOfTwo(BigNum::kMaxWords * 32 - 1);
    EXPECT_EQ(n.numWords(), BigNum::kMaxWords);
    EXPECT_FALSE(n.shiftLeft(1));
    EXPECT_FALSE(n.multiplyAdd(2, 0));
    // Built anew, so the next check does not depend on what the refused calls left in n.
    n = powerOfTwo(BigNum::kMaxWords * 32 - 1);
    BigNum sumOut;
    EXPECT_FALSE(sumOut.addOrSubtract(n, n, false));
    BigNum half = powerOfTwo(BigNum::kMaxWords * 16);
    BigNum square = half;
    EXPECT_FALSE(square.multiply(half));   // 66 + 66 words
    BigNum one = value(1);
    // A shift by the whole capacity moves even a single bit just past the end.
    EXPECT_FALSE(one.shiftLeft(BigNum::kMaxWords * 32));
    EXPECT_FALSE(one.setFromDouble(std::ldexp(1.0, 1000)) && one.shiftLeft(4000));
}

} // namespace
