// The page packer: the smallest fitting free rectangle wins, splits keep
// the larger leftover whole, narrow strips are given up, and the used
// bounds grow with every rectangle.

#include "render/gpu/atlas/RectPacker.h"

#include <gtest/gtest.h>

namespace render::gpu {
namespace {

std::string text(const PackedRect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x"
        + std::to_string(r.height);
}

std::string freeList(const RectPacker& p)
{
    std::string out;
    for (const PackedRect& r : p.freeRects())
        out += (out.empty() ? "" : " | ") + text(r);
    return out;
}

TEST(RectPacker, AllocationsSplitAndShrinkTheFreeList)
{
    RectPacker p;
    p.reset(512, 512);
    struct Step {
        int32_t w, h;
        const char* placed;   // null: none fits
        const char* free;
    };
    const Step steps[] = {
        // The tall leftover is cut across the page; the strip beside it
        // is the second piece.
        {100, 50, "0,0 100x50", "0,50 512x462 | 100,0 412x50"},
        // The strip is the smallest that fits.
        {400, 40, "100,0 400x40", "0,50 512x462 | 100,40 412x10 | 500,0 12x40"},
        // A 7-pixel strip beside it is not kept.
        {505, 100, "0,50 505x100", "0,150 512x362 | 100,40 412x10 | 500,0 12x40"},
        {513, 1, nullptr, "0,150 512x362 | 100,40 412x10 | 500,0 12x40"},
        {12, 40, "500,0 12x40", "0,150 512x362 | 100,40 412x10"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        std::optional<PackedRect> r = p.allocate(s.w, s.h);
        if (s.placed) {
            ASSERT_TRUE(r);
            EXPECT_EQ(text(*r), s.placed);
        } else {
            EXPECT_FALSE(r);
        }
        EXPECT_EQ(freeList(p), s.free);
    }
    EXPECT_EQ(p.usedXmax(), 512);
    EXPECT_EQ(p.usedYmax(), 150);
    EXPECT_EQ(p.usedWidth(), 512);
    // Only free rectangles ending strictly inside the used bounds stay:
    // here none.
    p.dropFreeOutsideUsed();
    EXPECT_EQ(freeList(p), "");
    EXPECT_FALSE(p.allocate(0, 4));
}

} // namespace
} // namespace render::gpu
