// The ring of frames a plane receives decoded pictures into: acquiring
// after the frame shown now, growing from 2 to 24 slots, refusing a 25th
// until one is released, presenting, purging and resizing.
#include "player/video/plane/SoftwareVideoPlane.h"

#include <gtest/gtest.h>

#include <set>

namespace coreplayer {
namespace {

TEST(RingVideoPlane, GrowsToTwentyFourFramesAndRefusesATwentyFifthUntilOneIsReleased)
{
    SoftwareVideoPlane plane;
    EXPECT_EQ(plane.ringSize(), 2);
    // A set drops duplicates, so a frame handed out twice would leave fewer than 24 entries.
    std::set<RingFrame*> taken;
    RingFrame* frames[RingVideoPlane::kFrameSlots] = {};
    for (int32_t i = 0; i < RingVideoPlane::kFrameSlots; ++i) {
        frames[i] = plane.acquireFrame(8, 4);
        ASSERT_NE(frames[i], nullptr) << i;
        // The i-th acquire fills slot i, which is why frames[9] can be checked as slot 9 below.
        EXPECT_TRUE(plane.inUse(i));
        taken.insert(frames[i]);
    }
    EXPECT_EQ(taken.size(), size_t(RingVideoPlane::kFrameSlots)) << "every acquire a different frame";
    EXPECT_EQ(plane.ringSize(), 24);
    EXPECT_EQ(plane.acquireFrame(8, 4), nullptr) << "all 24 in use";

    plane.releaseFrame(frames[9]);
    EXPECT_FALSE(plane.inUse(9));
    // Slot 9 is the only free one, so the search has to come round to it wherever it starts.
    EXPECT_EQ(plane.acquireFrame(8, 4), frames[9]) << "the released frame, reused at its size";
    EXPECT_EQ(plane.acquireFrame(8, 4), nullptr);

    plane.releaseFrame(frames[3]);
    // 16 x 2 has as many pixels as 8 x 4, so the width and height must be compared, not just the
    // area.
    RingFrame* resized = plane.acquireFrame(16, 2);
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(resized->width(), 16);
    EXPECT_EQ(resized->height(), 2);
}

TEST(RingVideoPlane, AcquiringStartsAfterTheCurrentFrame)
{
    SoftwareVideoPlane plane;
    RingFrame* a = plane.acquireFrame(8, 4);
    RingFrame* b = plane.acquireFrame(8, 4);
    // Makes slot 0 current. Once both frames are released, either could be taken, so the result
    // depends only on where the search starts.
    ASSERT_TRUE(plane.presentFrame(a));
    plane.releaseFrame(a);
    plane.releaseFrame(b);
    EXPECT_EQ(plane.ringFrame(-1), b) << "the frame after the current";
    EXPECT_EQ(plane.acquireFrame(8, 4), b);
    ASSERT_TRUE(plane.presentFrame(b));
    // Slot 1 is current in a ring of two, so the next index wraps from 2 to 0.
    EXPECT_EQ(plane.ringFrame(-1), a) << "0 after the last";
    EXPECT_EQ(plane.acquireFrame(8, 4), a);
    // Valid indices end at 23.
    EXPECT_EQ(plane.ringFrame(24), nullptr);
}

TEST(RingVideoPlane, PresentingAdoptsTheFrameSizePurgingAndResizing)
{
    SoftwareVideoPlane plane;
    SoftwareVideoPlane other;
    // This frame belongs to the other plane's ring, so presenting it here must fail and leave the
    // plane without a frame.
    RingFrame* stray = other.acquireFrame(4, 4);
    EXPECT_FALSE(plane.presentFrame(stray));
    EXPECT_FALSE(plane.hasFrame());

    RingFrame* a = plane.acquireFrame(32, 18);
    RingFrame* b = plane.acquireFrame(32, 18);
    ASSERT_TRUE(plane.presentFrame(a));
    EXPECT_TRUE(plane.hasFrame());
    EXPECT_EQ(plane.currentIndex(), 0);
    EXPECT_EQ(plane.sourceWidth(), 32);
    EXPECT_EQ(plane.sourceHeight(), 18);
    EXPECT_EQ(plane.geometryUpdates(), 1);
    ASSERT_TRUE(plane.presentFrame(b));
    EXPECT_EQ(plane.geometryUpdates(), 1) << "same size";

    // Frees slot 0 while b, the current frame, stays acquired, so the purge meets one slot of each
    // kind.
    plane.releaseFrame(a);
    plane.purgeFreeFrames();
    EXPECT_EQ(plane.ringFrame(0), nullptr) << "released: destroyed";
    EXPECT_EQ(plane.ringFrame(1), b) << "in use: kept";

    plane.resizeFrames(10, 6);
    EXPECT_EQ(plane.currentIndex(), -1);
    EXPECT_EQ(plane.sourceWidth(), 10);
    // Resizing gives every slot a frame, including slot 0, which the purge had emptied.
    for (int32_t i = 0; i < plane.ringSize(); ++i) {
        ASSERT_NE(plane.ringFrame(i), nullptr) << i;
        EXPECT_EQ(plane.ringFrame(i)->width(), 10) << i;
        EXPECT_EQ(plane.ringFrame(i)->height(), 6) << i;
    }
}

} // namespace
} // namespace coreplayer
