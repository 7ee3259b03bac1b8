// Range checks that cannot wrap around.

#include "base/RangeCheck.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace base {
namespace {

struct Case {
    uint64_t offset, width, size;
    bool fits;
};

constexpr Case kCases[] = {
    { 0, 4, 4, true },
    { 4, 4, 8, true },
    { 5, 4, 8, false },
    { 0, 4, 3, false },   // shorter than the width: nothing fits
    { 0, 0, 0, true },
    { UINT64_MAX - 1, 4, 8, false },   // offset + width would wrap
    { UINT64_MAX - 4, 4, UINT64_MAX, true },
    { UINT64_MAX - 3, 4, UINT64_MAX, false },
};

TEST(RangeCheck, WidthAtOffsetFitsInSize)
{
    for (auto c : kCases)
        EXPECT_EQ(rangeFits(c.offset, c.width, c.size), c.fits) << c.offset << "+" << c.width << " in " << c.size;
}

} // namespace
} // namespace base
