/*
 * Pins the fixed names given for colour space indexes and render kinds, including the fallback
 * text for values outside the named ones.
 */
#include "player/video/script/VideoTextureStates.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer {
namespace {

TEST(VideoTextureStates, ColourSpacesByIndex)
{
    struct Case {
        uint32_t index;
        const char* name;
    };
    // Named indexes are paired with unnamed neighbours: 2 and 18 have names, 1 and 17 do not, and
    // 23 follows the named 22.
    const Case cases[] = { { 0, "Unknown" }, { 1, "Unknown" }, { 2, "BT.601" }, { 3, "BT.709" }, { 8, "RGB" }, { 9, "Unknown" },
                           { 17, "Unknown" }, { 18, "BT.601 full range" }, { 22, "Custom full range" }, { 23, "Unknown" },
                           { UINT32_MAX, "Unknown" } };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(videoTextureColourSpace(c.index)), c.name) << c.index;
}

TEST(VideoTextureStates, RenderStatusByKind)
{
    EXPECT_STREQ(videoTextureRenderStatus(1), "software");
    EXPECT_STREQ(videoTextureRenderStatus(2), "accelerated");
    // The kind is signed, so a negative value must also reach the fallback.
    for (int32_t kind : { 0, 3, -1 })
        EXPECT_STREQ(videoTextureRenderStatus(kind), "unavailable") << kind;
}

} // namespace
} // namespace coreplayer
