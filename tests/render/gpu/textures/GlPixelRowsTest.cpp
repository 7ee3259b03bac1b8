// GL pixel rows to store rows and back.

#include "render/gpu/textures/GlPixelRows.h"

#include <gtest/gtest.h>

#include <vector>

namespace render {
namespace {

TEST(GlPixelRows, FlipsRowsAndExchangesRedAndBlueWithEitherStride)
{
    // Two rows of two pixels, GL order (bottom row first, red first), rows
    // packed; the store rows are 12 bytes apart, the last 4 of each a gap
    // that must stay as it was.
    const std::vector<uint8_t> gl {1, 2, 3, 4, 5, 6, 7, 8, /* top */ 11, 12, 13, 14, 15, 16, 17, 18};
    std::vector<uint8_t> store(24, 0xEE);
    flipRowsExchangingRedBlue(gl.data(), 8, store.data(), 12, 2, 2);
    EXPECT_EQ(store, (std::vector<uint8_t> {13, 12, 11, 14, 17, 16, 15, 18, 0xEE, 0xEE, 0xEE, 0xEE, 3, 2, 1, 4, 7, 6, 5, 8,
                         0xEE, 0xEE, 0xEE, 0xEE}));

    // And back: the same turn gives GL's rows again.
    std::vector<uint8_t> back(16, 0);
    flipRowsExchangingRedBlue(store.data(), 12, back.data(), 8, 2, 2);
    EXPECT_EQ(back, gl);
}

} // namespace
} // namespace render
