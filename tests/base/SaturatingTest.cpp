/*
 * Runs tables of doubles through the saturating conversions. The common rule is that fractions are
 * cut toward zero, values beyond the target range stop at its nearer end, and NaN becomes 0.
 */
#include "base/Saturating.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace base;

namespace {
struct Int32Case { double in; int32_t out; };
// The cut comes before the limit matters: 2147483647.9 still yields INT32_MAX by truncation, while
// 2147483648.0 is the first whole value that must be limited.
constexpr Int32Case kInt32Cases[] = {
    { NAN, 0 }, { -0.0, 0 }, { 0.9999, 0 }, { -0.9999, 0 }, { 1.5, 1 }, { -1.5, -1 },
    { 2147483647.0, INT32_MAX }, { 2147483647.9, INT32_MAX }, { 2147483648.0, INT32_MAX },
    { -2147483648.0, INT32_MIN }, { -2147483649.0, INT32_MIN }, { 1e10, INT32_MAX },
    { -1e10, INT32_MIN }, { INFINITY, INT32_MAX }, { -INFINITY, INT32_MIN },
};

struct UInt32Case { double in; uint32_t out; };
constexpr UInt32Case kUInt32Cases[] = {
    { NAN, 0 }, { -1.0, 0 }, { -0.5, 0 }, { 4294967295.0, UINT32_MAX }, { 4294967296.0, UINT32_MAX },
    { 3.99, 3 }, { INFINITY, UINT32_MAX }, { -INFINITY, 0 },
};

struct Int64Case { double in; int64_t out; };
// Some literals are not the doubles they seem: 9223372036854775807.0 rounds to 2^63, already one
// too large, and 9007199254740993.0 rounds to 2^53, hence the result ending in 2.
constexpr Int64Case kInt64Cases[] = {
    { NAN, 0 }, { 9223372036854775807.0, INT64_MAX }, { 9.3e18, INT64_MAX },
    { -9223372036854775808.0, INT64_MIN }, { -1e19, INT64_MIN },
    { 9007199254740993.0, 9007199254740992LL }, { -123456789012.75, -123456789012LL },
};
}

TEST(SaturatingConversion, ToInt32)
{
    for (auto c : kInt32Cases)
        EXPECT_EQ(saturatingToInt32(c.in), c.out) << c.in;
}

TEST(SaturatingConversion, ToUInt32)
{
    for (auto c : kUInt32Cases)
        EXPECT_EQ(saturatingToUInt32(c.in), c.out) << c.in;
}

TEST(SaturatingConversion, ToInt64)
{
    for (auto c : kInt64Cases)
        EXPECT_EQ(saturatingToInt64(c.in), c.out) << c.in;
    // This double is exactly 2^64, one past the largest result.
    EXPECT_EQ(saturatingToUInt64(1.8446744073709552e19), UINT64_MAX);
    EXPECT_EQ(saturatingToUInt64(-3.0), 0u);
}

TEST(SaturatingConversion, NarrowTypes)
{
    EXPECT_EQ(saturatingCast<int8_t>(200.0), 127);
    EXPECT_EQ(saturatingCast<int8_t>(-200.0), -128);
    EXPECT_EQ(saturatingCast<uint16_t>(65535.9), 65535);
    EXPECT_EQ(saturatingCast<uint16_t>(70000.0), 65535);
}

static_assert(saturatingToInt32(-2.5) == -2, "usable in constant expressions");
