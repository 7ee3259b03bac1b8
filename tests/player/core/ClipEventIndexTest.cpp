/*
 * Checks that clip event indices 0 to 16 and 18 are accepted, and 17, 19 and UINT32_MAX refused.
 */
#include "player/core/legacy/ClipEventIndex.h"

#include <gtest/gtest.h>

namespace coreplayer {
namespace {

TEST(ClipEventIndex, AcceptsUpTo16And18)
{
    for (uint32_t index = 0; index <= 19; ++index)
        EXPECT_EQ(isClipEventIndex(index), index != 17 && index != 19) << index;
    EXPECT_FALSE(isClipEventIndex(UINT32_MAX));
}

} // namespace
} // namespace coreplayer
