// The software plane's 24 frame slots, the frame it shows and the bitmap it
// keeps for the compositor until the next one is asked for.
#include "player/video/plane/SoftwareVideoPlane.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <gtest/gtest.h>

namespace coreplayer {
namespace {

TEST(SoftwareVideoPlane, SlotsHoldFramesAndReuseThemBySize)
{
    SoftwareVideoPlane plane;
    EXPECT_EQ(plane.createFrame(-1, 4, 4), nullptr);
    EXPECT_EQ(plane.createFrame(SoftwareVideoPlane::kFrameSlots, 4, 4), nullptr);
    SoftwareVideoFrame* last = plane.createFrame(23, 4, 4);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(plane.frameCount(), 24);

    SoftwareVideoFrame* first = plane.frame(0, 8, 6);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(plane.frame(0, 8, 6), first) << "same size: the same frame";
    EXPECT_EQ(plane.frame(0, 10, 6), first) << "a new size resizes the slot's frame";
    ASSERT_NE(first->bitmap(), nullptr);
    EXPECT_EQ(first->bitmap()->width(), 10);
    EXPECT_EQ(first->width(), 10);

    plane.deleteFrame(23);
    EXPECT_EQ(plane.frameAt(23), nullptr);
    EXPECT_EQ(plane.frameCount(), 1);
}

TEST(SoftwareVideoPlane, SelectingAFrameResizesThePlaneAndUpdatesItsGeometry)
{
    SoftwareVideoPlane plane;
    SoftwareVideoFrame* a = plane.createFrame(1, 32, 18);
    SoftwareVideoFrame* b = plane.createFrame(2, 32, 18);
    SoftwareVideoFrame stray(plane);
    EXPECT_FALSE(plane.selectFrame(&stray));
    EXPECT_FALSE(plane.selectFrame(nullptr));

    ASSERT_TRUE(plane.selectFrame(a));
    EXPECT_EQ(plane.currentIndex(), 1);
    EXPECT_TRUE(plane.dirty());
    EXPECT_EQ(plane.width(), 32);
    EXPECT_EQ(plane.height(), 18);
    EXPECT_EQ(plane.geometryUpdates(), 1);
    ASSERT_TRUE(plane.selectFrame(b));
    EXPECT_EQ(plane.geometryUpdates(), 1) << "same size: no geometry update";
    EXPECT_EQ(plane.currentBitmap(), b->bitmap());
    EXPECT_FALSE(plane.dirty());
}

TEST(SoftwareVideoPlane, AShownBitmapOutlivesItsFrameUntilTheNextRequest)
{
    SoftwareVideoPlane plane;
    SoftwareVideoFrame* frame = plane.createFrame(0, 16, 16);
    plane.selectFrame(frame);
    render::SBitmapCore* shown = plane.currentBitmap();
    ASSERT_NE(shown, nullptr);

    frame->resize(8, 8);
    EXPECT_NE(frame->bitmap(), shown);
    EXPECT_EQ(plane.shownBitmap(), shown);
    EXPECT_EQ(shown->width(), 16) << "still readable by the compositor";

    render::SBitmapCore* next = plane.currentBitmap();
    EXPECT_EQ(next, frame->bitmap());
    plane.deleteFrame(0);
    EXPECT_EQ(plane.currentBitmap(), nullptr);
}

TEST(SoftwareVideoPlane, KeepsAtMostFourRegions)
{
    SoftwareVideoPlane plane;
    render::SRECT sources[5], destinations[5];
    for (int i = 0; i < 5; ++i) {
        sources[i] = { i, i + 10, 0, 10 };
        destinations[i] = { 0, 20, i, i + 20 };
    }
    plane.setRegions(sources, destinations, 5);
    SoftwareVideoPlane::Region got[SoftwareVideoPlane::kMaxRegions];
    ASSERT_EQ(plane.regions(got), 4);
    EXPECT_EQ(got[3].source, sources[3]);
    EXPECT_EQ(got[3].destination, destinations[3]);
    plane.clearRegions();
    EXPECT_EQ(plane.regions(got), 0);
}

} // namespace
} // namespace coreplayer
